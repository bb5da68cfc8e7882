"""The app's icon at every hicolor size: the user's, the site's, or a letter."""

import hashlib
import http.client
import os
import re
import shutil
import tempfile

from .probe import ICON_LIMIT, TooLate, site_icon_candidates
from .refusal import refuse
from .tools import run

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)


def image_kind(data):
    """What the image is by its first bytes; None for anything else (its name and type may lie)."""
    if data.startswith(b"\x89PNG\r\n\x1a\n"):
        return "png"
    if data[:4] == b"\x00\x00\x01\x00":
        return "ico"
    if data.startswith(b"\xff\xd8\xff"):
        return "jpeg"
    if data[:6] in (b"GIF87a", b"GIF89a"):
        return "gif"
    if data[:4] == b"RIFF" and data[8:12] == b"WEBP":
        return "webp"
    if data.startswith(b"BM"):
        return "bmp"
    head = data[:4096].lstrip(b"\xef\xbb\xbf \t\r\n").lower()
    if (head.startswith(b"<svg") or head.startswith(b"<?xml") or head.startswith(b"<!--")) and b"<svg" in head:
        return "svg"
    return None


def letter_icon(name, identifier):
    letter = next((c for c in name if c.isalnum()), "?").upper()
    hue = int(hashlib.sha256(identifier.encode()).hexdigest()[:4], 16) % 360
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">'
            '<rect x="32" y="32" width="448" height="448" rx="96" fill="hsl(%d, 55%%, 45%%)"/>'
            '<text x="256" y="256" dy="0.35em" text-anchor="middle" font-family="DejaVu Sans, sans-serif" '
            'font-weight="bold" font-size="288" fill="#ffffff">%s</text></svg>\n'
            % (hue, letter.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;"))).encode()


def render_icon(data, kind, folder):
    """The image in `folder` as <size>x<size>.png at every hicolor size (and icon.svg when it is
    one); False, with `folder` left empty, when the tools cannot read it. A site's image is
    outside input: the tools are told its format and given a minute."""
    drawn = tempfile.mkdtemp(dir=folder)
    source = os.path.join(drawn, "source." + kind)
    with open(source, "wb") as f:
        f.write(data)
    try:
        # The format is named, never guessed by the tool from what the file says it is.
        frame = largest_frame(source) if kind == "ico" else 0
        steps = []
        for size in ICON_SIZES:
            box = "%dx%d" % (size, size)
            if kind == "svg":
                fitted = os.path.join(drawn, "fitted-%d.png" % size)
                run(["rsvg-convert", "-w", str(size), "-h", str(size), "-a", "-o", fitted, source],
                    "drawing the icon", timeout=60)
                fitted = "png:" + fitted
            else:
                fitted = "%s:%s[%d]" % (kind, source, frame)
            steps += ["(", fitted, "-resize", box, "-extent", box, "-write", "png32:" + os.path.join(drawn, box + ".png"),
                      "+delete", ")"]
        # Every size in one run: starting the tool costs more than drawing.
        run(["convert", "-background", "none", "-gravity", "center", *steps, "xc:none", "null:"], "drawing the icon",
            timeout=60)
        if kind == "svg":
            os.replace(source, os.path.join(drawn, "icon.svg"))
        for name in os.listdir(drawn):
            if name == "icon.svg" or re.fullmatch(r"\d+x\d+\.png", name):
                os.replace(os.path.join(drawn, name), os.path.join(folder, name))
        return True
    except RuntimeError:
        return False
    finally:
        shutil.rmtree(drawn, ignore_errors=True)


def largest_frame(ico):
    sizes = run(["identify", "-format", "%w\n", "ico:" + ico], "reading the icon", timeout=60).split()
    return max(range(len(sizes)), key=lambda i: int(sizes[i])) if sizes else 0


def make_icons(args, identifier, probe, folder, say):
    """Fills `folder` with the icon at every size; the list of its files, relative to `folder`'s parent."""
    os.makedirs(folder)
    if args.icon:
        with open(args.icon, "rb") as f:
            data = f.read(ICON_LIMIT + 1)
        kind = image_kind(data)
        if kind not in ("png", "svg") or len(data) > ICON_LIMIT:
            refuse("--icon %s is not a PNG or SVG image" % args.icon)
        if not render_icon(data, kind, folder):
            refuse("--icon %s cannot be read as a %s image" % (args.icon, kind.upper()))
        say("icon: %s" % args.icon)
    else:
        hint = "\n(give --icon FILE to pack it without asking the site)"
        try:
            candidates = site_icon_candidates(args.url, probe, say)
        except OSError as error:  # URLError among them
            refuse("cannot reach %s for its icon: %s%s" % (args.url, getattr(error, "reason", error), hint))
        except TooLate as late:
            refuse("cannot read %s for its icon: %s%s" % (args.url, late, hint))
        found = None
        for url in candidates:
            try:
                data = probe.fetch(url, ICON_LIMIT)[0]
            except (ValueError, OSError, http.client.HTTPException):
                continue
            except TooLate as late:
                say("%s: %s" % (url, late))
                if late.whole:
                    break
                continue
            kind = image_kind(data)
            if kind and render_icon(data, kind, folder):
                found = url
                break
        if found:
            say("icon: %s" % (found if not found.startswith("data:") else "the page's inline icon"))
        else:
            say("icon: none of the site's came; a letter icon stands in")
            if not render_icon(letter_icon(args.name, identifier), "svg", folder):
                raise RuntimeError("the letter icon could not be drawn")
    return sorted(os.path.join(os.path.basename(folder), name) for name in os.listdir(folder))
