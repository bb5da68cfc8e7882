"""The app's identifier, its package name and the site's address, checked."""

import re
import urllib.parse

from .refusal import check_text, refuse

DEFAULT_ID_PREFIX = "org.kelo."


def identifier_for(name):
    words = re.findall(r"[a-z0-9]+", name.lower())
    if not words:
        refuse("the name %r gives an empty identifier: it needs a letter or a digit (or give --id)" % name)
    element = "_".join(words)
    return DEFAULT_ID_PREFIX + ("_" + element if element[0].isdigit() else element)


def check_identifier(identifier):
    # Also the bus name of its single instance, the launcher entry's and the program's name.
    elements = identifier.split(".")
    if (len(identifier) > 255 or len(elements) < 2 or
            not all(re.fullmatch(r"[A-Za-z_-][A-Za-z0-9_-]*", e) for e in elements)):
        refuse("%r is not an application identifier: two or more dot-separated parts of letters, digits, "
               "_ and -, none starting with a digit (for example org.example.Chat)" % identifier)


def package_name(identifier):
    name = identifier.lower().replace("_", "-")
    if not re.fullmatch(r"[a-z0-9][a-z0-9+.-]+", name):
        refuse("the identifier %r cannot name a Debian package" % identifier)
    return name


def check_site(url):
    check_text("the address", url)
    if " " in url:
        refuse("%r is not an address" % url)
    parts = urllib.parse.urlsplit(url)
    if parts.scheme not in ("http", "https"):
        refuse("%r is not an http or https address" % url)
    if not parts.hostname:
        refuse("%r names no host" % url)
    return parts
