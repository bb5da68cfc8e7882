"""Fails when an include runs back up the layers: util < app < lib < platform.

Each folder of src/ may include its own layer and the ones below it, never one above."""

import pathlib
import re
import sys

LAYERS = ["util", "app", "lib", "platform"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(source_root):
    root = pathlib.Path(source_root)
    wrong = []
    for rank, layer in enumerate(LAYERS):
        for path in sorted((root / layer).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
                top = included.split("/", 1)[0]
                if top in LAYERS and LAYERS.index(top) > rank:
                    wrong.append("%s includes %s" % (path.relative_to(root), included))
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
