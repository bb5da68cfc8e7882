"""kelo.json and the manifest as text, with the app's own verdict on them."""

import json
import os
import re
import subprocess
import tempfile

from .refusal import refuse

JSON_NUMBER = re.compile(r"-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?\Z")


class Raw:
    """A JSON value as text, written as it is; `flag` names the flag it came from."""

    def __init__(self, text, flag=None):
        self.text, self.flag = text, flag


def load_json_keeping_numbers(text):
    # Numbers stay as written, so the app's parser judges them and not Python's.
    return json.loads(text, parse_int=Raw, parse_float=Raw, parse_constant=Raw)


def write_json(value, lines, flags, indent=0):
    """`value` as indented JSON appended to `lines` (the first line's start is already there);
    `flags` maps a line number to the flag whose value is on it."""
    pad = "  " * (indent + 1)
    if isinstance(value, Raw):
        if value.flag:
            flags[len(lines)] = value.flag
        lines[-1] += value.text
    elif isinstance(value, dict) and value:
        lines[-1] += "{"
        for i, (key, member) in enumerate(value.items()):
            lines.append(pad + json.dumps(key) + ": ")
            write_json(member, lines, flags, indent + 1)
            if i < len(value) - 1:
                lines[-1] += ","
        lines.append("  " * indent + "}")
    elif isinstance(value, list) and value:
        lines[-1] += "["
        for i, member in enumerate(value):
            lines.append(pad)
            write_json(member, lines, flags, indent + 1)
            if i < len(value) - 1:
                lines[-1] += ","
        lines.append("  " * indent + "]")
    else:
        lines[-1] += json.dumps(value)


def document_text(document):
    lines, flags = [""], {}
    write_json(document, lines, flags)
    return "\n".join(lines) + "\n", flags


def flag_value(kind, text, flag):
    """A flag's value as JSON: a number as written when it is one (the app's parser then says what
    is wrong with it), else as a string, which the parser refuses for a number key."""
    if kind == "bool":
        return Raw("true" if text else "false", flag)
    if kind == "number" and JSON_NUMBER.match(text):
        return Raw(text, flag)
    return Raw(json.dumps(text), flag)


def set_place(document, place, value):
    names = place.split(".")
    target = document["windows"][0] if names[0] == "window" else document
    names = names[1:] if names[0] == "window" else names
    for name in names[:-1]:
        if not isinstance(target.get(name), dict):
            target[name] = {}
        target = target[name]
    target[names[-1]] = value


def check(kelo_config, command, text, name, flags=None):
    """The app's own verdict on a document; refused with its line and column."""
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        f.write(text)
    try:
        result = subprocess.run([kelo_config, command, f.name], capture_output=True, text=True)
    finally:
        os.unlink(f.name)
    if result.returncode == 0:
        return
    message = result.stderr.strip()
    where = re.search(r" at line (\d+) column (\d+)$", message)
    if where and flags is not None:
        line = int(where.group(1))
        shown = text.splitlines()[line - 1].strip() if line <= len(text.splitlines()) else ""
        source = " (from %s)" % flags[line] if line in flags else ""
        refuse("the %s made from your flags is refused:\n%s\n  line %d: %s%s" % (name, message, line, shown, source))
    refuse("the %s is refused:\n%s" % (name, message))


def text_of(value):
    """A string member as text, whether the document or a flag gave it."""
    if isinstance(value, Raw):
        value = json.loads(value.text)
    return value if isinstance(value, str) else ""
