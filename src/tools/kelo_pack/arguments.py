"""The command line."""

import argparse
import os
import sys

from .names import DEFAULT_ID_PREFIX
from .refusal import check_text

# Flags for the settings people change most: (flag, where in kelo.json, JSON type, help).
# A place "a.b" is member b of object a; "window." is the first window entry.
SETTINGS = [
    ("--width", "window.width", "number", "window width in pixels"),
    ("--height", "window.height", "number", "window height in pixels"),
    ("--title", "window.title", "string", "a fixed window title (default: the page's title)"),
    ("--hide-on-close", "window.hide_on_close", "bool", "closing the window hides it"),
    ("--fullscreen", "window.fullscreen", "bool", "start in fullscreen"),
    ("--maximize", "window.maximize", "bool", "start maximized"),
    ("--always-on-top", "window.always_on_top", "bool", "keep the window above others"),
    ("--dark-mode", "window.dark_mode", "bool", "dark window theme"),
    ("--incognito", "window.incognito", "bool", "keep no cookies or site data"),
    ("--start-to-tray", "window.start_to_tray", "bool", "start hidden in the tray"),
    ("--new-window", "window.new_window", "bool", "links asking for a new window open one in the app"),
    ("--enable-find", "window.enable_find", "bool", "find in page with Ctrl+F"),
    ("--internal-url-regex", "window.internal_url_regex", "string", "addresses that stay in the app"),
    ("--activation-shortcut", "window.activation_shortcut", "string", "global shortcut, e.g. CmdOrCtrl+Shift+K"),
    ("--zoom", "window.zoom", "number", "page zoom in percent"),
    ("--user-agent", "user_agent.linux", "string", "the web view's user agent"),
    ("--tray", "system_tray.linux", "bool", "an icon in the panel's tray"),
    ("--multi-window", "multi_window", "bool", "offer New Window"),
    ("--multi-instance", "multi_instance", "bool", "every launch is a separate instance"),
    ("--download-dir", "download_dir", "string", "download folder (~/... or absolute)"),
    ("--proxy-url", "proxy_url", "string", "proxy for the web view"),
    ("--launch-at-login", "launch_at_login", "bool", "start the app when the user logs in"),
]
TITLE_BARS = {"standard": (False, False), "transparent": (False, True), "hidden": (True, False)}


class Parser(argparse.ArgumentParser):
    def error(self, message):
        # A bad flag is bad input like any other: status 1.
        self.print_usage(sys.stderr)
        print("kelo-pack: %s" % message, file=sys.stderr)
        sys.exit(1)


def parse_arguments(argv):
    parser = Parser(
        prog="kelo-pack", description="Wraps a site into a desktop app: kelo-pack https://chat.example.com "
                                      "--name Chat --install",
        epilog="Any other kelo.json setting: --config FILE (a whole kelo.json; the flags above override it).")
    parser.add_argument("url", nargs="?", help="the site's address (http or https); default: --config's")
    identity = parser.add_argument_group("the app")
    identity.add_argument("--name", help="the app's name, as menus show it (required)")
    identity.add_argument("--id", help="its identifier, e.g. org.example.Chat (default: %s<name>)" %
                          DEFAULT_ID_PREFIX)
    identity.add_argument("--version", default="1.0.0", dest="app_version", help="its version (default 1.0.0)")
    identity.add_argument("--summary", help="one line for launchers and software centres")
    identity.add_argument("--icon", help="a PNG or SVG (default: the site's own icon)")
    settings = parser.add_argument_group("settings")
    settings.add_argument("--config", help="a kelo.json to start from")
    settings.add_argument("--title-bar", choices=sorted(TITLE_BARS), help="standard, transparent or hidden")
    settings.add_argument("--inject", action="append", default=[], metavar="FILE",
                          help="a .js or .css file for every page (repeatable)")
    for flag, _, kind, text in SETTINGS:
        if kind == "bool":
            settings.add_argument(flag, action=argparse.BooleanOptionalAction, default=None, help=text)
        else:
            settings.add_argument(flag, help=text)
    output = parser.add_argument_group("what to make")
    choice = output.add_mutually_exclusive_group(required=True)
    choice.add_argument("--install", action="store_true", help="install it for this user (~/.local)")
    choice.add_argument("--deb", action="store_true", help="make a Debian package of it")
    choice.add_argument("--uninstall", metavar="ID", help="remove the app with this identifier that --install "
                                                          "put in place (its data stays)")
    output.add_argument("--output", default=".", help="where --deb puts the package (default: here)")
    output.add_argument("--maintainer", help='for --deb: who answers for the package, "Name <mail>" '
                                             '(default: as Debian\'s tools find one: $DEBFULLNAME <$DEBEMAIL>, '
                                             '$NAME <$EMAIL>, else your account\'s name and user@host)')
    output.add_argument("--build-dir", default=os.environ.get("KELO_PACK_BUILD_DIR"),
                        help="not used: apps are stamped, nothing is built (accepted for older scripts)")
    output.add_argument("--quiet", action="store_true", help="say nothing but errors")
    args = parser.parse_args(argv)
    if not args.uninstall and args.name is None:
        parser.error("the following arguments are required: --name")
    return args


# Flags whose values are only paths of files to read or places to write, never text in the app's files.
PATH_FLAGS = {"icon", "config", "inject", "output", "build_dir"}


def check_flag_texts(args):
    for dest, value in vars(args).items():
        if isinstance(value, str) and dest not in PATH_FLAGS:
            check_text({"url": "the address", "app_version": "--version"}.get(dest, "--" + dest.replace("_", "-")),
                       value)
