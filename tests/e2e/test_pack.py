"""kelo-pack end to end: a site on 127.0.0.1 (a page, its declared icon and a web app manifest)
wrapped in one command, installed for a user or packaged for Debian, and the result started under
Xvfb like any other app. Apps are stamped from this build's kelo-template (KELO_BUILD_DIR)."""

import http.server
import itertools
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

from harness import BUILD_DIR, App, DesktopCase, free_port, wait_for
from tray_host import TrayHost

SOURCE = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
KELO_PACK = os.path.join(SOURCE, "src", "tools", "kelo-pack")
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
ORANGE, GREEN, PURPLE = "#ff8800", "#00aa00", "#7700cc"

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Packed site</title>
<link rel="icon" href="small.png" sizes="32x32"><link rel="icon" href="broken.svg" sizes="any">
<link rel="manifest" href="app.webmanifest"></head>
<body style="background: #1e6fd9"><h1>Packed</h1></body></html>"""
MANIFEST = '{"name": "Packed", "icons": [{"src": "icon-192.png", "sizes": "192x192", "type": "image/png"}]}'
# Every icon it declares trickles, and so would /favicon.ico, were it ever asked for.
SLOW_ICONS = """<!doctype html><html><head><title>Slow icons</title>
<link rel="icon" href="slow/a.png" sizes="512x512"><link rel="icon" href="slow/b.png" sizes="256x256">
<link rel="icon" href="slow/c.png" sizes="128x128"></head><body>Slow</body></html>"""


def square_svg(colour):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">'
            '<rect width="100" height="100" rx="20" fill="%s"/></svg>' % colour)


class Site:
    """The site being wrapped: the page declares a small PNG icon, a scalable one that does not
    draw, and a manifest whose icon is the largest that does. Whatever is under /slow/ comes a
    byte at a time, for as long as the site is up; `asked` holds the paths asked for."""

    def __init__(self, folder):
        self.folder = folder
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write(PAGE)
        with open(os.path.join(folder, "plain.html"), "w") as f:
            f.write(PAGE.replace("<link", "<meta"))  # declares no icon, and there is no /favicon.ico
        with open(os.path.join(folder, "app.webmanifest"), "w") as f:
            f.write(MANIFEST)
        with open(os.path.join(folder, "slow-icons.html"), "w") as f:
            f.write(SLOW_ICONS)
        with open(os.path.join(folder, "broken.svg"), "w") as f:
            f.write(square_svg(GREEN)[:60])
        for name, colour, size in (("small.png", GREEN, 32), ("icon-192.png", ORANGE, 192)):
            subprocess.run(["convert", "-size", "%dx%d" % (size, size), "xc:" + colour, "png32:" +
                            os.path.join(folder, name)], check=True)
        handler = lambda *a, **k: Quiet(*a, directory=folder, **k)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", free_port()), handler)
        self.server.stopping, self.server.asked = threading.Event(), []
        self.asked = self.server.asked
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.stopping.set()
        self.server.shutdown()
        self.server.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".webmanifest": "application/manifest+json"}

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.server.asked.append(self.path)
        if not self.path.startswith("/slow/"):
            return super().do_GET()
        # Far faster than any limit per read, so only a deadline for the whole fetch ends it.
        reply = itertools.chain(b"HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n\r\n", itertools.repeat(0))
        for byte in reply:
            if self.server.stopping.wait(0.2):
                return
            try:
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
            except OSError:
                return


def pack(env, *args, program=KELO_PACK):
    return subprocess.run([program, *args], env=dict(env, KELO_BUILD_DIR=BUILD_DIR), capture_output=True, text=True,
                          timeout=600)


def colour_at_centre(png):
    value = subprocess.run(["convert", png, "-gravity", "center", "-crop", "1x1+0+0", "-format", "%[hex:p{0,0}]",
                            "info:"], capture_output=True, text=True, check=True).stdout
    return "#" + value.strip()[:6].lower()


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, _, names in os.walk(folder) for name in names)


class PackCase(DesktopCase):
    serve_pages = False

    def setUp(self):
        super().setUp()
        self.work = tempfile.mkdtemp(prefix="kelo-pack-test-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.site = Site(self.work)
        self.addCleanup(self.site.stop)
        self.env = dict(self.desktop.env)

    def pack_ok(self, *args):
        result = pack(self.env, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def start(self, program, *args):
        stderr = open(os.path.join(self.desktop.home, "stderr-%d.txt" % time.monotonic_ns()), "wb")
        process = subprocess.Popen([program, *args], env=self.env, stdout=subprocess.DEVNULL, stderr=stderr)
        self.addCleanup(lambda: (process.poll() is None and process.terminate(), process.wait(), stderr.close()))
        return process

    def window_of(self, process):
        return wait_for(lambda: self.desktop.visible_windows(process.pid), what="the app's window")[0]

    def title(self, window):
        return self.desktop.x("xdotool", "getwindowname", window).rstrip("\n")

    def window_class(self, window):
        return re.findall(r'"([^"]*)"', self.desktop.x("xprop", "-id", window, "WM_CLASS"))

    def shows_the_site(self, process):
        # The page's own title on the window: the site loaded in it.
        window = self.window_of(process)
        wait_for(lambda: self.title(window) == "Packed site", timeout=20,
                 what="the site's title on the window, got %r" % self.title(window))
        return window


class Install(PackCase):
    def test_two_apps_side_by_side_for_one_user(self):
        data = self.env["XDG_DATA_HOME"]
        host = TrayHost(self.env)
        self.addCleanup(host.stop)
        program = self.pack_ok(self.site.url, "--name", "Packed Site", "--install")
        identifier = "org.kelo.packed_site"
        self.assertEqual(program, os.path.join(self.desktop.home, ".local", "bin", identifier))

        entry = os.path.join(data, "applications", identifier + ".desktop")
        validated = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((validated.returncode, validated.stdout), (0, ""))
        with open(entry) as f:
            text = f.read()
        self.assertIn("Exec=%s\n" % program, text)
        self.assertIn("Icon=%s\n" % identifier, text)
        # Launchers activate it over the bus, which starts the program when it is not running.
        self.assertIn("DBusActivatable=true\n", text)
        with open(os.path.join(data, "dbus-1", "services", identifier + ".service")) as f:
            self.assertEqual(f.read(), "[D-BUS Service]\nName=%s\nExec=%s --gapplication-service\n"
                             % (identifier, program))
        # Every size, drawn from the manifest's large icon rather than the page's small one, and
        # nothing of the scalable one that would not draw.
        icons = os.path.join(data, "icons", "hicolor")
        for size in ICON_SIZES:
            png = os.path.join(icons, "%dx%d" % (size, size), "apps", identifier + ".png")
            self.assertEqual(subprocess.run(["identify", "-format", "%w %h", png], capture_output=True,
                                            text=True).stdout, "%d %d" % (size, size))
            self.assertEqual(colour_at_centre(png), ORANGE, png)
        self.assertFalse(os.path.exists(os.path.join(icons, "scalable", "apps", identifier + ".svg")))
        metainfo = os.path.join(data, "metainfo", identifier + ".metainfo.xml")
        if shutil.which("appstreamcli"):
            checked = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True, text=True)
            self.assertEqual(checked.returncode, 0, checked.stdout)

        # A second app beside the first, of a page without an icon: a letter stands in.
        second = self.pack_ok(self.site.url + "plain.html", "--name", "Second Site", "--title", "Fixed",
                              "--no-tray", "--install")
        second_id = "org.kelo.second_site"
        self.assertTrue(os.path.exists(os.path.join(icons, "scalable", "apps", second_id + ".svg")))
        png = os.path.join(icons, "48x48", "apps", second_id + ".png")
        left = subprocess.run(["convert", png, "-format", "%[hex:p{6,24}]", "info:"], capture_output=True,
                              text=True, check=True).stdout.strip().lower()
        self.assertTrue(left.endswith("ff") and left[:6] not in ("ff8800", "ffffff"), left)  # opaque, coloured

        first_run = self.start(program)
        window = self.shows_the_site(first_run)
        with open(entry) as f:
            wm_class = re.search(r"^StartupWMClass=(.*)$", f.read(), re.M).group(1)
        self.assertIn(wm_class, self.window_class(window))
        # The tray shows the app's icon too.
        item = host.next_item()
        pixmaps = {p["width"]: bytes.fromhex(p["argb"]) for p in item["properties"]["IconPixmap"]}
        centre = pixmaps[64][(32 * 64 + 32) * 4:(32 * 64 + 32) * 4 + 4]
        self.assertEqual(centre, bytes.fromhex("ff" + ORANGE[1:]))

        second_run = self.start(second)
        second_window = self.window_of(second_run)
        wait_for(lambda: self.title(second_window) == "Fixed", what="the second app's fixed title")
        self.assertIn(second_id, self.window_class(second_window))

        # Each is a single instance of its own: launching the first again hands over to it.
        again = subprocess.run([program], env=self.env, capture_output=True, timeout=120)
        self.assertEqual(again.returncode, 0)
        self.assertEqual(len(self.desktop.visible_windows(first_run.pid)), 1)
        self.assertIsNone(first_run.poll())
        self.assertIsNone(second_run.poll())
        for own in (identifier, second_id):
            self.assertTrue(os.path.isdir(os.path.join(data, own)), own)

        # Taken away again, the first leaves the second alone and keeps its own data.
        for process in (first_run, second_run):
            process.terminate()
            self.assertEqual(process.wait(10), 0)
        before = files_under(self.desktop.home)
        result = pack(self.env, "--uninstall", identifier)
        self.assertEqual(result.returncode, 0, result.stderr)
        gone = sorted(set(before) - set(files_under(self.desktop.home)))
        self.assertEqual(len(gone), len(ICON_SIZES) + 4, gone)  # the icons, program, entry, metainfo, bus service
        self.assertTrue(all(identifier in path and not path.startswith(os.path.join("data", identifier))
                            for path in gone), gone)
        self.assertTrue(os.path.exists(second))
        self.assertEqual(pack(self.env, "--uninstall", identifier).returncode, 1)


class Package(PackCase):
    def test_a_debian_package_that_installs_starts_and_leaves_nothing(self):
        output = os.path.join(self.work, "out")
        own_icon = os.path.join(self.work, "own.svg")
        with open(own_icon, "w") as f:
            f.write(square_svg(PURPLE))
        deb = self.pack_ok(self.site.url, "--name", "Deb Site", "--summary", "Packed for Debian", "--icon", own_icon,
                           "--deb", "--output", output, "--maintainer", "Kelo Tests <tests@kelo.example.org>")
        identifier = "org.kelo.deb_site"
        self.assertEqual(os.listdir(output), [os.path.basename(deb)])
        self.assertRegex(os.path.basename(deb), r"^org\.kelo\.deb-site_1\.0\.0_[a-z0-9]+\.deb$")
        fields = subprocess.run(["dpkg-deb", "-f", deb], capture_output=True, text=True, check=True).stdout
        depends = re.search(r"^Depends: (.*)$", fields, re.M).group(1)
        for library in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libc6"):
            self.assertIn(library, depends)
        contents = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True, check=True).stdout
        for path in ("./usr/bin/" + identifier, "./usr/share/applications/%s.desktop" % identifier,
                     "./usr/share/metainfo/%s.metainfo.xml" % identifier,
                     "./usr/share/dbus-1/services/%s.service" % identifier,
                     "./usr/share/icons/hicolor/scalable/apps/%s.svg" % identifier,
                     "./usr/share/icons/hicolor/512x512/apps/%s.png" % identifier):
            self.assertIn(path, contents)
        unpacked = os.path.join(self.work, "unpacked")
        subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
        self.assertEqual(colour_at_centre(os.path.join(unpacked, "usr/share/icons/hicolor/48x48/apps",
                                                       identifier + ".png")), PURPLE)

        if shutil.which("lintian"):
            report = subprocess.run(["lintian", "--no-tag-display-limit", deb], capture_output=True, text=True)
            errors = [line for line in report.stdout.splitlines() if line.startswith("E:")]
            self.assertEqual(errors, [], report.stdout)
            for line in report.stdout.splitlines():
                print("lintian:", line)

        if os.geteuid() != 0 or not shutil.which("dpkg"):
            self.skipTest("installing a package needs root")
        package = "org.kelo.deb-site"
        self.addCleanup(lambda: subprocess.run(["dpkg", "--purge", package], capture_output=True))
        dpkg(["--install", deb])
        installed = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True, check=True).stdout.split()
        files = [path for path in installed if os.path.isfile(path)]
        self.assertIn("/usr/bin/" + identifier, files)
        run = self.start("/usr/bin/" + identifier)
        self.shows_the_site(run)
        run.terminate()
        self.assertEqual(run.wait(10), 0)
        dpkg(["--purge", package])
        self.assertEqual([path for path in files if os.path.exists(path)], [])


# What kelo-pack may run where nothing is there to build a program: no compiler, CMake or headers.
ALLOWED_TOOLS = ("python3", "convert", "identify", "rsvg-convert", "dpkg", "dpkg-deb", "tar")
HIDDEN = ("/usr/include", "/usr/lib/gcc", "/usr/libexec/gcc", "/usr/share/cmake-3.25")


class NoCompiler(PackCase):
    def test_the_installed_tool_packs_with_no_compiler_cmake_or_headers(self):
        # Kelo as its package installs it, under a prefix of its own.
        prefix = os.path.join(self.work, "kelo", "usr")
        subprocess.run(["cmake", "--install", BUILD_DIR, "--component", "pack", "--prefix", prefix], check=True,
                       capture_output=True)
        template = os.path.join(prefix, "lib", "kelo", "kelo-template")
        depends = "libc6 (>= 2.34), libwebkit2gtk-4.1-0 (>= 2.40), libgtk-3-0 (>= 3.24)"
        with open(template + ".depends", "w") as f:
            f.write(depends + "\n")
        tools = os.path.join(self.work, "tools")
        os.makedirs(tools)
        for tool in ALLOWED_TOOLS:
            os.symlink(shutil.which(tool), os.path.join(tools, tool))
        command = [os.path.join(prefix, "bin", "kelo-pack")]
        if os.geteuid() == 0 and shutil.which("unshare"):
            # Headers and the compiler's own folders hidden too, in a mount namespace of this command's own.
            empty = os.path.join(self.work, "empty")
            os.makedirs(empty)
            mount = shutil.which("mount")
            hide = " ".join("[ ! -d %s ] || %s --bind %s %s || exit 9;" % (d, mount, empty, d) for d in HIDDEN)
            command = [shutil.which("unshare"), "-m", "/bin/sh", "-c", hide + ' exec "$@"', "sh", *command]
        env = {k: v for k, v in self.env.items() if k not in ("DEBFULLNAME", "DEBEMAIL", "NAME", "EMAIL")}
        env["PATH"] = tools
        kelo_config = os.path.join(prefix, "bin", "kelo-config")

        result = subprocess.run(command + [self.site.url, "--name", "Bare Machine", "--install"], env=env,
                                capture_output=True, text=True, timeout=600)
        self.assertEqual(result.returncode, 0, result.stderr)
        program = result.stdout.strip()
        config = subprocess.run([kelo_config, "stamped", program, "kelo.json"], capture_output=True, text=True)
        self.assertIn('"url": "%s"' % self.site.url, config.stdout)
        self.shows_the_site(self.start(program))

        output = os.path.join(self.work, "out")
        result = subprocess.run(command + [self.site.url, "--name", "Bare Deb", "--deb", "--output", output], env=env,
                                capture_output=True, text=True, timeout=600)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stderr, r"the package's maintainer is .+ <.+@.+>, from the passwd entry and user@host")
        fields = subprocess.run(["dpkg-deb", "-f", result.stdout.strip(), "Depends"], capture_output=True, text=True,
                                check=True).stdout
        self.assertEqual(fields.strip(), depends)


def dpkg(arguments):
    """dpkg, waiting while another program holds its lock."""
    for _ in range(60):
        result = subprocess.run(["dpkg", *arguments], capture_output=True, text=True)
        if result.returncode == 0:
            return
        if "lock" not in result.stderr:
            raise AssertionError("dpkg %s: %s" % (" ".join(arguments), result.stderr))
        time.sleep(2)
    raise AssertionError("dpkg stayed locked")


class BadInput(PackCase):
    window_manager = False

    def test_clear_messages_exit_1_and_nothing_made(self):
        text_file = os.path.join(self.work, "icon.png")
        with open(text_file, "w") as f:
            f.write("not an image")
        bad_config = os.path.join(self.work, "bad.json")
        with open(bad_config, "w") as f:
            f.write('{\n  "windows": [],\n  "zoom": 1\n')
        unreachable = "http://127.0.0.1:%d/" % free_port()
        output = os.path.join(self.work, "out")
        cases = [
            (["ftp://127.0.0.1/", "--name", "Chat", "--install"], "'ftp://127.0.0.1/' is not an http or https address"),
            ([self.site.url, "--name", "!!!", "--install"], "the name '!!!' gives an empty identifier"),
            ([self.site.url, "--name", "Chat", "--icon", text_file, "--install"], "is not a PNG or SVG image"),
            ([unreachable, "--name", "Chat", "--install"], "cannot reach %s for its icon" % unreachable),
            ([self.site.url, "--name", "Chat", "--zoom", "99.5", "--install"],
             "Failed to parse kelo config: invalid type: floating point `99.5`, expected a whole number from 0 to "
             "4294967295 at line 27 column 15\n  line 27: \"zoom\": 99.5, (from --zoom)"),
            ([self.site.url, "--name", "Chat", "--width", "wide", "--deb", "--output", output, "--maintainer",
              "A <a@example.org>"],
             "Failed to parse kelo config: invalid type: string \"wide\", expected a number at line 9 column 16\n"
             "  line 9: \"width\": \"wide\", (from --width)"),
            ([self.site.url, "--name", "Chat", "--config", bad_config, "--install"],
             "Failed to parse kelo config: "),
            ([self.site.url, "--name", "Chat", "--frobnicate", "--install"], "unrecognized arguments: --frobnicate"),
            ([self.site.url, "--name", "Chat", "--version", "v2", "--deb"], "cannot be a Debian package's version"),
        ]
        before = files_under(self.desktop.home)
        for arguments, message in cases:
            with self.subTest(arguments[1:3]):
                result = pack(self.env, *arguments)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertNotIn("Traceback", result.stderr)
        self.assertEqual(files_under(self.desktop.home), before)
        self.assertFalse(os.path.exists(output))

    def test_text_the_apps_files_cannot_hold_is_refused_before_anything_is_made(self):
        output = os.path.join(self.work, "out")
        env = dict(self.env, DEBFULLNAME="Ann Example", DEBEMAIL="ann@example.org")
        # os.fsdecode: bytes as a command line or the environment brings them.
        cases = [
            (["--name", "Chat\uffff"], {}, "--name holds U+FFFF, which is not a character"),
            (["--name", os.fsdecode(b"Chat\xff")], {}, "--name is not valid UTF-8 (byte 0xFF)"),
            (["--title", "Chat\ufdd0"], {}, "--title holds U+FDD0, which is not a character"),
            (["--summary", "Talk \U0001fffe"], {}, "--summary holds U+1FFFE, which is not a character"),
            (["--version", "1.0\U0010ffff"], {}, "--version holds U+10FFFF, which is not a character"),
            (["--id", os.fsdecode(b"org.\xc0\xafchat")], {}, "--id is not valid UTF-8 (byte 0xC0)"),
            (["--user-agent", "Agent\x1b[31m"], {}, "--user-agent holds the control character U+001B"),
            (["--maintainer", "Ann\x85 <ann@example.org>"], {}, "--maintainer holds the control character U+0085"),
            (["--download-dir", "~/Down\tloads"], {}, "--download-dir holds the control character U+0009"),
            ([], {"DEBFULLNAME": os.fsdecode(b"Ann \xe9")}, "DEBFULLNAME and DEBEMAIL is not valid UTF-8 (byte 0xE9)"),
        ]
        before = files_under(self.desktop.home)
        for arguments, variables, message in cases:
            with self.subTest(message):
                result = pack(dict(env, **variables), self.site.url, "--name", "Chat", *arguments, "--deb",
                              "--output", output)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr, "kelo-pack: %s\n" % message)
        self.assertEqual(files_under(self.desktop.home), before)
        self.assertFalse(os.path.exists(output))

    def test_a_page_that_trickles_is_given_up_at_its_deadlines(self):
        page = self.site.url + "slow/page"
        cases = [
            ({"KELO_PACK_FETCH_SECONDS": "1"}, "cannot read %s for its icon: it took longer than 1 s\n" % page),
            ({"KELO_PACK_FETCH_SECONDS": "30", "KELO_PACK_PROBE_SECONDS": "1.5"},
             "cannot read %s for its icon: the site took longer than 1.5 s in all\n" % page),
            ({"KELO_PACK_PROBE_SECONDS": "soon"}, "KELO_PACK_PROBE_SECONDS must be a number of seconds above 0"),
        ]
        before = files_under(self.desktop.home)
        for variables, message in cases:
            with self.subTest(variables):
                result = pack(dict(self.env, **variables), page, "--name", "Chat", "--install")
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertNotIn("Traceback", result.stderr)
        self.assertEqual(files_under(self.desktop.home), before)


class SlowSite(PackCase):
    window_manager = False

    def test_a_slow_site_holds_up_no_other_pack_and_its_icons_give_way_to_a_letter(self):
        # The first waits on a page that never ends; others must not wait for it.
        log = open(os.path.join(self.work, "stuck.txt"), "w")
        stuck = subprocess.Popen([KELO_PACK, self.site.url + "slow/page", "--name", "Stuck", "--install"],
                                 stdout=subprocess.DEVNULL, stderr=log,
                                 env=dict(self.env, KELO_PACK_FETCH_SECONDS="3600", KELO_PACK_PROBE_SECONDS="3600",
                                          TMPDIR=self.work, KELO_BUILD_DIR=BUILD_DIR))
        self.addCleanup(lambda: (stuck.kill(), stuck.wait(), log.close()))
        wait_for(lambda: stuck.poll() is not None or "/slow/page" in self.site.asked, timeout=1800, interval=0.5,
                 what="the first pack asking for its page")
        if stuck.poll() is not None:
            with open(log.name) as f:
                self.fail("the first pack ended: " + f.read())

        result = pack(dict(self.env, KELO_PACK_FETCH_SECONDS="2", KELO_PACK_PROBE_SECONDS="5"),
                      self.site.url + "slow-icons.html", "--name", "Slow Icons", "--install")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("slow/a.png: it took longer than 2 s\n", result.stderr)
        self.assertIn(": the site took longer than 5 s in all\n", result.stderr)
        self.assertIn("a letter icon stands in", result.stderr)
        # Past the probe's deadline nothing more is asked for, not even /favicon.ico.
        self.assertEqual(self.site.asked[:4], ["/slow/page", "/slow-icons.html", "/slow/a.png", "/slow/b.png"])
        self.assertNotIn("/favicon.ico", self.site.asked)
        self.assertTrue(os.path.exists(os.path.join(self.env["XDG_DATA_HOME"], "icons", "hicolor", "scalable", "apps",
                                                    "org.kelo.slow_icons.svg")))
        self.assertIsNone(stuck.poll(), "the first pack is still waiting on its page")


if __name__ == "__main__":
    unittest.main()
