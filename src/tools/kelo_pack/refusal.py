"""Bad input and the text checks every value passes before it reaches the app's files."""

import unicodedata


class Refusal(Exception):
    """Bad input: the message is for the user, and the exit status is 1."""


def refuse(message):
    raise Refusal(message)


def text_fault(text):
    """Why `text` cannot go into the app's files (JSON, XML, a desktop entry, a package's control
    file), or None."""
    for c in text:
        code = ord(c)
        # Bytes that are not UTF-8 reach Python as lone surrogates (U+DC80..U+DCFF).
        if 0xDC80 <= code <= 0xDCFF:
            return "is not valid UTF-8 (byte 0x%02X)" % (code - 0xDC00)
        if 0xD800 <= code <= 0xDFFF:
            return "holds U+%04X, a lone surrogate" % code
        if 0xFDD0 <= code <= 0xFDEF or code & 0xFFFE == 0xFFFE:
            return "holds U+%04X, which is not a character" % code
        if unicodedata.category(c) == "Cc":
            return "holds the control character U+%04X" % code
    return None


def check_text(what, text):
    fault = text_fault(text)
    if fault:
        refuse("%s %s" % (what, fault))
