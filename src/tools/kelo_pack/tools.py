"""The programs a pack runs: Kelo's own (the prebuilt app program and kelo-config) and the
image tools, found installed or in a source tree's build."""

import os
import shutil
import subprocess

from .refusal import refuse

# The programs a run needs beside Kelo's own, with the Debian packages that hold them.
TOOLS = {"rsvg-convert": "librsvg2-bin", "convert": "imagemagick", "identify": "imagemagick"}
DEB_TOOLS = {"dpkg-deb": "dpkg"}
TEMPLATE = "kelo-template"  # the prebuilt program every app is stamped from
DEPENDS = TEMPLATE + ".depends"  # the packages holding the libraries it links, found when it was packaged


def run(command, what, cwd=None, env=None, timeout=None):
    """Runs a step; its output is shown only when it fails."""
    try:
        result = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, errors="replace", timeout=timeout)
    except subprocess.TimeoutExpired:
        raise RuntimeError("%s took longer than %d seconds" % (what, timeout)) from None
    if result.returncode != 0:
        raise RuntimeError("%s failed:\n%s" % (what, result.stdout[-6000:]))
    return result.stdout


def check_tools(tools):
    missing = sorted({package for tool, package in tools.items() if not shutil.which(tool)})
    if missing:
        refuse("needs %s installed (apt-get install %s)" % (", ".join(missing), " ".join(missing)))


class Kelo:
    """Where Kelo's own programs and the defaults every app starts from are: installed (<prefix>/share/kelo/kelo_pack beside
    <prefix>/lib/kelo and <prefix>/bin), else the build of this source tree ($KELO_BUILD_DIR or build/)."""

    def __init__(self):
        here = os.path.dirname(os.path.realpath(__file__))
        prefix = os.path.realpath(os.path.join(here, "..", "..", ".."))
        installed = os.path.join(prefix, "lib", "kelo")
        if os.path.exists(os.path.join(installed, TEMPLATE)):
            self.folder, self.kelo_config = installed, os.path.join(prefix, "bin", "kelo-config")
            self.default_config = os.path.join(prefix, "share", "kelo", "kelo.json")
        else:
            build = os.path.abspath(os.environ.get("KELO_BUILD_DIR") or os.path.join(prefix, "build"))
            self.folder, self.kelo_config = build, os.path.join(build, "kelo-config")
            self.default_config = os.path.join(prefix, "kelo.json")
        self.template = os.path.join(self.folder, TEMPLATE)
        for program in (self.template, self.kelo_config):
            if not os.access(program, os.X_OK):
                refuse("cannot find Kelo's %s (looked in %s)" % (os.path.basename(program), os.path.dirname(program)))

    def depends(self):
        """The Depends of a package holding a stamped app, when the installed Kelo knows them."""
        with_template = os.path.join(self.folder, DEPENDS)
        if not os.path.exists(with_template):
            return None
        with open(with_template, encoding="utf-8") as f:
            return f.read().strip()
