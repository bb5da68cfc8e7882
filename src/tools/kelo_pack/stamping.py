"""An app made of the prebuilt program: its inputs stamped into a copy of it, and the files a
desktop finds it by (launcher entry, metainfo, bus service, icons) beside it, laid out in a stage folder that
mirrors the file system."""

import os
import shutil

from .tools import run


def icon_place(icon):
    """hicolor's folder and file type for one of the manifest's icons ("icons/48x48.png", "icons/icon.svg")."""
    name = os.path.basename(icon)
    if name.endswith(".svg"):
        return "scalable", "svg"
    size = name.split("x", 1)[0]
    return "%sx%s" % (size, size), "png"


def stage_app(kelo, stage, inputs, inject, icons, identifier, bindir, datadir):
    """Stages the app whose kelo.json and kelo.manifest.json are in `inputs` (its icons under it too)."""
    config, manifest = os.path.join(inputs, "kelo.json"), os.path.join(inputs, "kelo.manifest.json")
    program = os.path.join(bindir, identifier)
    staged = lambda path: os.path.join(stage, path.lstrip("/"))
    os.makedirs(os.path.dirname(staged(program)))
    injected = [argument for file in inject for argument in ("--inject", file)]
    # The program shows its own icon in windows and the tray, as one built from the sources does.
    own_icon = os.path.join(inputs, "icons", "256x256.png")
    run([kelo.kelo_config, "stamp", kelo.template, staged(program), "--config", config, "--manifest", manifest,
         "--icon", own_icon, *injected], "stamping the app")
    for folder, command, name in (
            ("applications", ["desktop-entry", manifest, program, config], identifier + ".desktop"),
            ("metainfo", ["metainfo", manifest, config], identifier + ".metainfo.xml"),
            ("dbus-1/services", ["dbus-service", manifest, program, config], identifier + ".service")):
        text = run([kelo.kelo_config, *command], "writing " + name)
        if not text:
            continue  # no service file: the bus cannot start a multi-instance app
        os.makedirs(staged(os.path.join(datadir, folder)))
        with open(staged(os.path.join(datadir, folder, name)), "w", encoding="utf-8") as f:
            f.write(text)
    for icon in icons:
        folder, kind = icon_place(icon)
        target = staged(os.path.join(datadir, "icons", "hicolor", folder, "apps", identifier + "." + kind))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(inputs, icon), target)
