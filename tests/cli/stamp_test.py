"""Stamping as kelo-pack and Debian's tools meet it: a stamp survives strip and objcopy, one too
large or of a refused kelo.json is never written, and a damaged one stops the app at start with the
configuration error, as a bad kelo.json in a source build does.

usage: stamp_test.py KELO_CONFIG KELO_TEMPLATE (then unittest's own arguments)"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.realpath(os.path.join(HERE, "..", ".."))
KELO_CONFIG, TEMPLATE = sys.argv[1:3] if len(sys.argv) > 2 else ("", "")
DAMAGED = "Failed to parse kelo config: the configuration stamped into this program is damaged: "


def section(program, name=b".kelo_stamp"):
    """(offset, size) of a section in a 64-bit ELF file."""
    with open(program, "rb") as f:
        data = f.read()
    table, = struct.unpack_from("<Q", data, 0x28)
    count, names_index = struct.unpack_from("<HH", data, 0x3C)
    headers = [struct.unpack_from("<IIQQQQ", data, table + 64 * i) for i in range(count)]
    names = data[headers[names_index][4]:]
    for at, _, _, _, offset, size in headers:
        if names[at:names.index(b"\0", at)] == name:
            return offset, size
    raise AssertionError("no %s in %s" % (name, program))


class Stamp(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kelo-stamp-test-")
        self.addCleanup(shutil.rmtree, self.work)
        self.config = os.path.join(ROOT, "kelo.json")
        self.manifest = os.path.join(ROOT, "kelo.manifest.json")

    def stamp(self, out, *extra, config=None):
        return subprocess.run([KELO_CONFIG, "stamp", TEMPLATE, out, "--config", config or self.config,
                               "--manifest", self.manifest, *extra], capture_output=True, text=True)

    def stamped(self, program, entry="kelo.json"):
        return subprocess.run([KELO_CONFIG, "stamped", program, entry], capture_output=True, text=True)

    def start(self, program):
        # The inputs are read before anything of the desktop: no display is needed to be refused.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        return subprocess.run([program], capture_output=True, text=True, env=env, timeout=60)

    def test_the_stamp_survives_what_packaging_does_to_a_program(self):
        app = os.path.join(self.work, "app")
        self.assertEqual(self.stamp(app, "--front-end", os.path.join(ROOT, "dist")).returncode, 0)
        with open(self.config) as f:
            config = f.read()
        # As dh_strip does it: the debug part kept apart, the program stripped and linked to it.
        steps = [["strip", "--strip-all", app],
                 ["objcopy", "--only-keep-debug", app, app + ".debug"],
                 ["strip", "--remove-section=.comment", "--remove-section=.note", "--strip-unneeded", app],
                 ["objcopy", "--add-gnu-debuglink", app + ".debug", app]]
        for step in steps:
            subprocess.run(step, check=True, cwd=self.work)
            self.assertEqual(self.stamped(app).stdout, config, step)
        self.assertEqual(self.stamped(app, "front-end/index.html").returncode, 0)
        # Stamped again, nothing of the first stamp is left.
        again = os.path.join(self.work, "again")
        other = os.path.join(ROOT, "tests", "e2e", "configs", "basic.json")
        restamp = subprocess.run([KELO_CONFIG, "stamp", app, again, "--config", other,
                                  "--manifest", self.manifest], capture_output=True, text=True)
        self.assertEqual(restamp.returncode, 0, restamp.stderr)
        offset, size = section(again)
        with open(again, "rb") as f:
            f.seek(offset)
            body = f.read(size)
        self.assertFalse(b"front-end/" in body, "the first stamp's front-end files are left")

    def test_a_stamp_is_refused_before_anything_is_written(self):
        big = os.path.join(self.work, "big.js")
        with open(big, "w") as f:
            f.write("// " + "x" * (2 << 20) + "\n")
        out = os.path.join(self.work, "app")
        cases = [
            (["--inject", big], "kelo-config: the app's files take "),
            (["--inject", os.path.join(self.work, "none.js")], "kelo-config: cannot read "),
            (["--inject", self.config], "kelo-config: only .js and .css files can be injected"),
        ]
        for extra, message in cases:
            with self.subTest(extra):
                result = self.stamp(out, *extra)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
        refused = self.stamp(out, config=os.path.join(HERE, "bad_zoom.json"))
        checked = subprocess.run([KELO_CONFIG, "check", os.path.join(HERE, "bad_zoom.json")],
                                 capture_output=True, text=True)
        self.assertEqual((refused.returncode, refused.stderr), (1, checked.stderr))
        foreign = subprocess.run([KELO_CONFIG, "stamp", KELO_CONFIG, out, "--config", self.config, "--manifest",
                                  self.manifest], capture_output=True, text=True)
        self.assertIn("has no section .kelo_stamp", foreign.stderr)
        self.assertEqual(os.listdir(self.work), ["big.js"])

    def test_the_app_refuses_a_damaged_stamp_with_the_configuration_error(self):
        good = os.path.join(self.work, "good")
        self.assertEqual(self.stamp(good).returncode, 0)
        offset, size = section(good)
        with open(good, "rb") as f:
            program = bytearray(f.read())
        cases = [
            ("a payload byte", offset + 40, 0x01, "its checksum does not match"),
            ("the length", offset + 19, 0x10, "its header's checksum does not match"),
            ("the mark", offset, 0xFF, "it does not start with the stamp's mark"),
        ]
        for name, at, flip, why in cases:
            with self.subTest(name):
                damaged = os.path.join(self.work, "damaged")
                copy = bytearray(program)
                copy[at] ^= flip
                with open(damaged, "wb") as f:
                    f.write(copy)
                os.chmod(damaged, 0o755)
                result = self.start(damaged)
                self.assertEqual((result.returncode, result.stderr), (1, DAMAGED + why + "\n"))
                self.assertIn(why, self.stamped(damaged).stderr)
        # A kelo.json the app refuses, stamped unchecked: the same line as at the start of a source build.
        bad = os.path.join(self.work, "bad")
        self.assertEqual(self.stamp(bad, "--unchecked", config=os.path.join(HERE, "bad_zoom.json")).returncode, 0)
        checked = subprocess.run([KELO_CONFIG, "check", os.path.join(HERE, "bad_zoom.json")],
                                 capture_output=True, text=True)
        result = self.start(bad)
        self.assertEqual((result.returncode, result.stderr), (1, checked.stderr))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
