"""kelo-pack: wraps a site into a Kelo app in one command and installs it for the current user
(--install) or makes a Debian package of it (--deb).

It writes a kelo.json and a manifest from the defaults and the flags, checks both with the app's
own parser (kelo-config), renders the app's icon to every hicolor size, and stamps those inputs
into a copy of the prebuilt Kelo program: no compiler is needed. Whatever fails, nothing is left
half-made or half-installed."""

import json
import os
import re
import shutil
import sys
import tempfile
import urllib.parse

from .arguments import TITLE_BARS, SETTINGS, check_flag_texts, parse_arguments
from .configuration import Raw, check, document_text, flag_value, load_json_keeping_numbers, set_place, text_of
from .debian import debian_package, default_maintainer
from .icons import make_icons
from .install import install_staged, installing, uninstall, user_dir
from .names import check_identifier, check_site, identifier_for, package_name
from .probe import FETCH_SECONDS, PROBE_SECONDS, Probe, seconds_from_environment
from .refusal import Refusal, check_text, refuse
from .stamping import stage_app
from .tools import DEB_TOOLS, TOOLS, Kelo, check_tools

def print_path(path):
    # A path is bytes: written as they are, whatever the locale makes of them.
    sys.stdout.buffer.write(os.fsencode(path) + b"\n")
    sys.stdout.flush()


def pack(args):
    say = (lambda text: None) if args.quiet else (lambda text: print("kelo-pack: " + text, file=sys.stderr))
    # What can be judged without the site comes first, and fast.
    check_tools(dict(TOOLS, **DEB_TOOLS) if args.deb else TOOLS)
    deadlines = seconds_from_environment(FETCH_SECONDS), seconds_from_environment(PROBE_SECONDS)
    if args.url is not None:
        check_site(args.url)
    name = args.name.strip()
    if not name:
        refuse("--name must be a name on one line")
    identifier = args.id or identifier_for(name)
    check_identifier(identifier)
    if args.summary is not None and not args.summary.strip():
        refuse("--summary must be one line of text")
    for file in args.inject:
        if not re.search(r"\.(js|css)\Z", file) or not os.path.isfile(file):
            refuse("--inject %s: only existing .js and .css files can be injected" % file)
    if args.icon and not os.path.isfile(args.icon):
        refuse("--icon %s: no such file" % args.icon)
    if args.config and not os.path.isfile(args.config):
        refuse("--config %s: no such file" % args.config)
    if args.deb:
        package_name(identifier)
        if not re.fullmatch(r"[0-9][A-Za-z0-9.+~-]*", args.app_version):
            refuse("--version %r cannot be a Debian package's version (it must start with a digit)" % args.app_version)
        # A package names the person who answers for it.
        if args.maintainer:
            maintainer = args.maintainer
            check_text("--maintainer", maintainer)
            if not re.fullmatch(r"[^<>]+ <[^<>@\s]+@[^<>@\s]+\.[^<>@\s]+>", maintainer):
                refuse("--maintainer must read \"Name <mail@example.org>\", not %r" % maintainer)
        else:
            maintainer = default_maintainer(os.environ, say)
    kelo = Kelo()
    depends = kelo.depends() if args.deb else None
    if args.deb and depends is None:
        check_tools({"dpkg-shlibdeps": "dpkg-dev"})  # a source tree's build: found from the program
    bindir = "/usr/bin" if args.deb else os.path.join(os.path.expanduser("~"), ".local", "bin")
    datadir = "/usr/share" if args.deb else user_dir("XDG_DATA_HOME", ".local/share")
    installed_icon = lambda folder, kind: os.path.join(datadir, "icons", "hicolor", folder, "apps",
                                                       identifier + "." + kind)

    with tempfile.TemporaryDirectory(prefix="kelo-pack-") as work:
        kelo_config = kelo.kelo_config
        if args.config:
            with open(args.config, encoding="utf-8", errors="replace") as f:
                text = f.read()
            check(kelo_config, "check", text, "--config file " + args.config)
            document = load_json_keeping_numbers(text)
            if document.get("inject"):
                say("the inject list of %s is not read: give each file with --inject" % args.config)
        else:
            with open(kelo.default_config, encoding="utf-8") as f:
                document = load_json_keeping_numbers(f.read())
            document.pop("inject", None)
        window = document["windows"][0]
        if args.url is None:
            if window.get("url_type") != "web":
                refuse("give the site's address")
            args.url = window["url"]
            check_site(args.url)
        set_place(document, "window.url", Raw(json.dumps(args.url), "the address"))
        set_place(document, "window.url_type", Raw('"web"'))
        for flag, place, kind, _ in SETTINGS:
            value = getattr(args, flag[2:].replace("-", "_"))
            if value is not None:
                set_place(document, place, flag_value(kind, value, flag))
        if args.title_bar:
            hidden, transparent = TITLE_BARS[args.title_bar]
            set_place(document, "window.hide_title_bar", Raw(json.dumps(hidden), "--title-bar"))
            set_place(document, "window.transparent_title_bar", Raw(json.dumps(transparent), "--title-bar"))
        # The tray shows the app's own icon where it is installed, unless a file of the user's is named.
        tray_given = os.path.isabs(text_of(document.get("system_tray_path")))
        if not tray_given:
            document["system_tray_path"] = installed_icon("scalable", "svg")
        config_text, flags = document_text(document)
        check(kelo_config, "check", config_text, "kelo.json", flags)

        inputs = os.path.join(work, "inputs")
        os.makedirs(inputs)
        user_agent = text_of(document.get("user_agent", {}).get("linux")) or "Mozilla/5.0 (X11; Linux x86_64)"
        icons = make_icons(args, identifier, Probe(user_agent, *deadlines), os.path.join(inputs, "icons"), say)
        if not tray_given and "icons/icon.svg" not in icons:
            document["system_tray_path"] = installed_icon("256x256", "png")
            config_text, flags = document_text(document)
            check(kelo_config, "check", config_text, "kelo.json", flags)

        manifest = {
            "productName": name,
            "mainBinaryName": identifier,
            "version": args.app_version,
            "identifier": identifier,
            "app": {"withGlobalKelo": True, "security": {"csp": None, "headers": {}}},
            "bundle": {"icon": icons, "shortDescription": (args.summary or "").strip() or
                       "Desktop app for " + urllib.parse.urlsplit(args.url).hostname},
        }
        manifest_text = json.dumps(manifest, indent=2, ensure_ascii=False) + "\n"
        check(kelo_config, "check-manifest", manifest_text, "manifest")

        with open(os.path.join(inputs, "kelo.json"), "w", encoding="utf-8") as f:
            f.write(config_text)
        with open(os.path.join(inputs, "kelo.manifest.json"), "w", encoding="utf-8") as f:
            f.write(manifest_text)
        inject = []
        for i, file in enumerate(args.inject):
            os.makedirs(os.path.join(inputs, "inject"), exist_ok=True)
            # Copied beside the other inputs, so what is stamped is what was checked.
            inject.append(os.path.join("inject", "%02d%s" % (i, os.path.splitext(file)[1])))
            shutil.copyfile(file, os.path.join(inputs, inject[-1]))

        stage = os.path.join(work, "stage")
        say("stamping %s (%s)" % (name, identifier))
        stage_app(kelo, stage, inputs, [os.path.join(inputs, f) for f in inject], icons, identifier, bindir, datadir)
        if args.deb:
            print_path(debian_package(stage, work, os.path.abspath(args.output), identifier, manifest, args.url,
                                      maintainer, depends, say))
        else:
            # Two packs of one app at once would mix their files: one installs at a time.
            with installing():
                placed = install_staged(stage, say)
            print_path(next(p for p in placed if p.endswith("/bin/" + identifier)))


def main(argv):
    args = parse_arguments(argv)
    try:
        check_flag_texts(args)
        if args.uninstall:
            uninstall(args.uninstall, lambda text: None if args.quiet else print("kelo-pack: " + text,
                                                                                 file=sys.stderr))
        else:
            pack(args)
    except Refusal as refusal:
        print("kelo-pack: %s" % refusal, file=sys.stderr)
        return 1
    except (RuntimeError, OSError) as error:
        print("kelo-pack: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
