"""The real app under Xvfb, with its own session bus, window manager, HTTP servers on
127.0.0.1 and WebKitWebDriver. Everything a test starts is stopped when it ends."""

import contextlib
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

BUILD_DIR = os.environ.get("KELO_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PAGES = os.path.join(os.path.dirname(__file__), "pages")
SCREEN = os.environ.get("KELO_E2E_SCREEN", "1280x800x24")
PAGES_PORT = 8741  # the test configurations name it
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"  # how WebDriver names an element reference

# The test's session bus: like the desktop's, but it starts no service installed on the machine or
# for the user, so a test meets only the services it started itself or put in its own folder (bus_services).
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=%s</listen>
  <servicedir>%s</servicedir>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def app_binary(variant):
    # KELO_E2E_STAMPED: the variant stamped from the prebuilt program instead of the one built with its config.
    stamped = bool(os.environ.get("KELO_E2E_STAMPED"))
    path = os.path.join(BUILD_DIR, "tests", "e2e", *(["stamped"] if stamped else []), "kelo-e2e-" + variant)
    if stamped and not os.path.exists(path):
        raise FileNotFoundError("stamped variant not made: " + path)
    if not os.path.exists(path):
        raise unittest.SkipTest("variant not built: " + path)
    return os.path.abspath(path)


def gi_python():
    """A Python with PyGObject (Debian's python3-gi) for the tests' bus services: ours, else
    the system's, since the tests may run under another Python."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if candidate and subprocess.run([candidate, "-c", "import gi"], capture_output=True).returncode == 0:
            return candidate
    raise RuntimeError("no Python with PyGObject (python3-gi) for the tests' bus services")


def rss_mib(pid):
    """A process's resident memory."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def _proc_text(pid, name):
    """/proc/<pid>/<name>, or "" once the process has gone."""
    try:
        with open("/proc/%s/%s" % (pid, name)) as f:
            return f.read()
    except OSError:
        return ""


def process_tree(pid):
    """pid and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                parent = int(_proc_text(entry, "stat").rsplit(")", 1)[1].split()[1])
            except (ValueError, IndexError):
                continue
            children.setdefault(parent, []).append(int(entry))
    found, queue = [], [pid]
    while queue:
        current = queue.pop()
        found.append(current)
        queue.extend(children.get(current, []))
    return found


def pss_kib(pids):
    """Proportional set size summed over processes: what they cost together, shared pages split between them."""
    return sum(int(line.split()[1]) for pid in pids
               for line in _proc_text(pid, "smaps_rollup").splitlines() if line.startswith("Pss:"))


def is_web_process(pid):
    """Whether the process is a web content process."""
    return _proc_text(pid, "comm").startswith("WebKitWebProces")


def web_processes(pids):
    """How many of the processes are web content processes."""
    return sum(is_web_process(pid) for pid in pids)


def has_render_node():
    """Whether the machine has a GPU render node: the app and the engine draw with GL only where it has."""
    return os.path.isdir("/dev/dri") and any(name.startswith("renderD") for name in os.listdir("/dev/dri"))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, timeout=30.0, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


class PageHandler(http.server.SimpleHTTPRequestHandler):
    """Serves tests/e2e/pages, plus /hang: a page whose load never finishes, /held/<page>: that page once
    the server's `held` event is set, /files/<name>: a small
    PDF, /sign-in: signed_in.html with the server's session cookie (`session_token`, for a day) and a
    cookie for the session only, and /signed-in: whether the page should quit the app
    (`quit_when_signed_in`). Every request's path and headers are kept in the server's `requests`."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=PAGES, **kwargs)

    def do_GET(self):
        self.server.requests.append((self.path, dict(self.headers)))
        if self.path.startswith("/files/"):
            return self._reply("application/pdf", b"%PDF-1.4\n% " + self.path.encode() + b"\n%%EOF\n")
        if self.path.startswith("/sign-in"):
            with open(os.path.join(PAGES, "signed_in.html"), "rb") as f:
                return self._reply("text/html", f.read(), [
                    ("Set-Cookie", "session=%s; Max-Age=86400; Path=/; HttpOnly" % self.server.session_token),
                    ("Set-Cookie", "visit=1; Path=/")])
        if self.path.startswith("/signed-in"):
            return self._reply("application/json", json.dumps({"quit": self.server.quit_when_signed_in}).encode())
        if self.path.startswith("/held/"):
            self.server.held.wait(30)
            self.path = self.path[len("/held"):]
        if self.path.startswith("/hang"):
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.end_headers()
            self.wfile.write(b"<!doctype html><title>hang</title><p>still loading")
            self.wfile.flush()
            self.server.hanging.wait(30)
            return
        super().do_GET()

    def end_headers(self):
        # Every load asks the server, as the tests count what reaches it: a page fresh in the engine's
        # cache would come from there or not depending on whether the engine had stored it before a quit.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def _reply(self, content_type, body, headers=()):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class PageServer:
    def __init__(self, port):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), PageHandler)
        self.server.daemon_threads = True
        self.server.hanging = threading.Event()
        self.server.held = threading.Event()
        self.server.requests = []
        self.server.session_token = "abc"
        self.server.quit_when_signed_in = False
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def paths(self, prefix):
        """The paths of the requests so far that begin with `prefix`, in order."""
        return [path for path, _ in self.server.requests if path.startswith(prefix)]

    def stop(self):
        self.server.hanging.set()
        self.server.held.set()
        self.server.shutdown()
        self.server.server_close()


class Desktop:
    """Xvfb, a window manager and a session bus, and a fresh home for the app."""

    def __init__(self, screen=SCREEN, window_manager=True):
        try:
            self._start(screen, window_manager)
        except BaseException:
            # What did start must not outlive the failure: it would hold the test's output open until ctest's timeout.
            self.stack.close()
            raise

    def _start(self, screen, window_manager):
        self.stack = contextlib.ExitStack()
        self.home = tempfile.mkdtemp(prefix="kelo-e2e-")
        self.stack.callback(shutil.rmtree, self.home, True)
        self._runtime_dir()
        read_fd, write_fd = os.pipe()
        # -noreset: without a window manager, a probe such as xdotool may be the server's only client. When it
        # left, Xvfb reset itself, and an app connecting just then found no display.
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp",
                                      "-noreset"], pass_fds=[write_fd], stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            display = pipe.readline().strip()
        self._stop_later(self.xvfb)
        self._start_session({"DISPLAY": ":" + display, "GDK_BACKEND": "x11"})
        if window_manager:
            self._start_window_manager()

    def _start_session(self, display):
        """The environment the app and the tests' tools run in, on `display`, and its session bus."""
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("XDG_", "DBUS_", "WAYLAND", "SWAYSOCK")) and k != "DISPLAY"}
        self.env.update(display)
        self.env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"),
            "NO_AT_BRIDGE": "1",
        })
        bus_config = os.path.join(self.home, "bus.conf")
        self.bus_services = os.path.join(self.home, "bus-services")
        os.makedirs(self.bus_services)
        with open(bus_config, "w") as f:
            f.write(BUS_CONFIG % (self.env["XDG_RUNTIME_DIR"], self.bus_services))
        bus = subprocess.run(["dbus-daemon", "--config-file=" + bus_config, "--fork", "--print-address=1",
                              "--print-pid=1"], env=self.env, capture_output=True, text=True, check=True).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
        self.stack.callback(_kill, int(bus[1]))

    def _start_window_manager(self):
        # Under load openbox now and then exits at start-up, or keeps the X server grabbed, so that no
        # other client is answered; a second start is what a user's session would do.
        log_path = os.path.join(self.home, "openbox.log")
        for attempt in range(3):
            with open(log_path, "ab") as log:
                openbox = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=log)
            self._stop_later(openbox)
            try:
                state = wait_for(lambda: self._window_manager_state(openbox), what="the window manager")
            except AssertionError:
                with open(log_path, errors="replace") as log:
                    raise AssertionError("timed out waiting for the window manager: " + log.read()[-2000:])
            if state == "running":
                return
            _stop(openbox)  # which frees a server it holds
        with open(log_path, errors="replace") as log:
            raise AssertionError("the window manager did not start: " + log.read()[-2000:])

    def _window_manager_state(self, openbox):
        """"running", "ended", "stuck" (the X server answers no one), or None while it starts."""
        if openbox.poll() is not None:
            return "ended"
        try:
            check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                   capture_output=True, text=True, timeout=15)
        except subprocess.TimeoutExpired:
            return "stuck"
        return "running" if "window id" in check.stdout else None

    def _runtime_dir(self):
        path = os.path.join(self.home, "runtime")
        os.makedirs(path, mode=0o700)
        return path

    def _stop_later(self, process):
        self.stack.callback(_stop, process)

    def x(self, *command):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True)
        return result.stdout

    def record_opened_addresses(self):
        """Makes a recorder the desktop's default application for http, https and mailto addresses; the
        file it returns gets one line per address the app hands to the desktop, and that file's name with
        ".environment" the environment of the last launch."""
        log = os.path.join(self.home, "opened.txt")
        script = os.path.join(self.home, "record-address")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nenv > "%s.environment"\nprintf \'%%s\\n\' "$1" >> "%s"\n' % (log, log))
        os.chmod(script, 0o755)
        applications = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        schemes = ["x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto"]
        with open(os.path.join(applications, "kelo-test-recorder.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%s %%u\nMimeType=%s;\n"
                    % (script, ";".join(schemes)))
        os.makedirs(self.env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join("%s=kelo-test-recorder.desktop\n" % s for s in schemes))
        return log

    def data_file(self, identifier, name):
        return os.path.join(self.env["XDG_DATA_HOME"], identifier, name)

    def visible_windows(self, pid):
        """Ids of the mapped top-level windows of a process."""
        return self.x("xdotool", "search", "--onlyvisible", "--pid", str(pid)).split()

    def active_window(self):
        """The id of the window with the keyboard, as the window manager says; empty when none has it."""
        return self.x("xdotool", "getactivewindow").strip()

    def wait_for_window(self, app, what="the window"):
        """The app's mapped windows, once it has one. A timeout reports what the app said and which windows it
        has, mapped or not: a window that never shows is the app's fault or the display's, alike from here."""
        try:
            return wait_for(lambda: self.visible_windows(app.process.pid), what=what)
        except AssertionError as missing:
            ids = self.x("xdotool", "search", "--pid", str(app.process.pid)).split()
            viewable = {i: "IsViewable" in self.x("xwininfo", "-id", i) for i in ids}
            stacks = ""
            if app.alive() and shutil.which("gdb"):
                stacks = subprocess.run(["gdb", "-p", str(app.process.pid), "-batch", "-ex", "thread apply all bt 12"],
                                        capture_output=True, text=True, timeout=60).stdout
            raise AssertionError("%s; alive: %s; its windows, viewable or not: %s; its output:\n%s\n%s"
                                 % (missing, app.alive(), viewable, app.output(), stacks)) from None

    def window_geometry(self, window_id):
        """(width, height) of a window's client area."""
        info = self.x("xwininfo", "-id", window_id)
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return int(fields["Width"]), int(fields["Height"])

    def window_origin(self, window_id):
        """(x, y) of a window's client area on the screen."""
        info = self.x("xwininfo", "-id", window_id)
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def pixel(self, x, y):
        """The colour on screen at (x, y), as "#rrggbb"."""
        path = os.path.join(self.home, "screen.png")
        self.screenshot(path)
        value = subprocess.run(["convert", path, "-format", "%%[hex:p{%d,%d}]" % (x, y), "info:"],
                               capture_output=True, text=True, check=True).stdout.strip()
        return "#" + value[:6].lower()

    def close(self):
        self.stack.close()


class WaylandDesktop(Desktop):
    """sway, headless, in place of Xvfb and the window manager: the app runs on Wayland. sway's IPC
    (`swaymsg`) tells which window has the focus, where each window is and whether it floats; its seat
    commands make real pointer input. `config` is added to sway's configuration."""

    def __init__(self, output="1280x800", config=""):
        try:
            self._start_sway(output, config)
        except BaseException:
            self.stack.close()
            raise

    def _start_sway(self, output, config):
        if not shutil.which("sway"):
            raise unittest.SkipTest("sway is not installed (scripts/install-deps)")
        self.stack = contextlib.ExitStack()
        self.home = tempfile.mkdtemp(prefix="kelo-e2e-")
        self.stack.callback(shutil.rmtree, self.home, True)
        runtime = self._runtime_dir()
        # sway will not run as root: there it runs as nobody, in a runtime folder nobody owns.
        user = {}
        if os.getuid() == 0:
            user = {"user": "nobody", "group": "nogroup", "extra_groups": []}
            os.chmod(self.home, 0o711)
            os.chown(runtime, 65534, 65534)
        sway_config = os.path.join(runtime, "sway.conf")
        with open(sway_config, "w") as f:
            f.write("output HEADLESS-1 resolution %s\nxwayland disable\nfocus_on_window_activation focus\n%s\n"
                    % (output, config))
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": runtime, "XDG_RUNTIME_DIR": runtime,
                       "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        log = open(os.path.join(self.home, "sway.log"), "wb")
        self.stack.callback(log.close)
        sway = subprocess.Popen(["sway", "-c", sway_config], env=environment, stdout=log, stderr=log, **user)
        self._stop_later(sway)

        def sockets():
            names = os.listdir(runtime)
            display = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            return (display[0], os.path.join(runtime, ipc[0])) if display and ipc else sway.poll() is not None
        found = wait_for(sockets, timeout=30, what="sway")
        if found is True:
            with open(os.path.join(self.home, "sway.log"), errors="replace") as f:
                raise AssertionError("sway did not start: " + f.read()[-2000:])
        self._start_session({"WAYLAND_DISPLAY": found[0], "GDK_BACKEND": "wayland", "SWAYSOCK": found[1]})
        wait_for(lambda: self.outputs(), what="sway's output")

    def sway(self, *arguments):
        """What swaymsg answers, read as JSON."""
        result = subprocess.run(["swaymsg", "-r", *arguments], env=self.env, capture_output=True, text=True)
        return json.loads(result.stdout) if result.stdout.strip() else None

    def outputs(self):
        return [o for o in self.sway("-t", "get_outputs") or [] if o.get("active")]

    def windows(self, pid):
        """sway's nodes of a process's mapped windows."""
        found, nodes = [], [self.sway("-t", "get_tree")]
        while nodes:
            node = nodes.pop()
            if node.get("pid") == pid and node.get("visible", True):
                found.append(node)
            nodes.extend(node.get("nodes", []) + node.get("floating_nodes", []))
        return found

    def focused_pid(self):
        nodes = [self.sway("-t", "get_tree")]
        while nodes:
            node = nodes.pop()
            if node.get("focused"):
                return node.get("pid")
            nodes.extend(node.get("nodes", []) + node.get("floating_nodes", []))
        return None

    def click(self, x, y, button=1):
        """A person's click at (x, y) of the output, through the seat's pointer."""
        for command in ("cursor set %d %d" % (x, y), "cursor press button%d" % button,
                        "cursor release button%d" % button):
            subprocess.run(["swaymsg", "seat", "-", *command.split()], env=self.env, check=True,
                           stdout=subprocess.DEVNULL)

    def screenshot(self, path):
        subprocess.run(["grim", path], env=self.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class DesktopCase(unittest.TestCase):
    """A test with a desktop of its own and, unless told otherwise, the test pages on PAGES_PORT."""

    window_manager = True
    serve_pages = True

    def setUp(self):
        self.desktop = Desktop(window_manager=self.window_manager)
        self.addCleanup(self.desktop.close)
        if self.serve_pages:
            self.server = PageServer(PAGES_PORT)
            self.addCleanup(self.server.stop)


class DrivenAppCase(unittest.TestCase):
    """One app for the whole class, driven over WebDriver, with the test pages served;
    `window` is its main window's X id."""

    variant = "basic"

    @classmethod
    def prepare_desktop(cls):
        """Runs before the app starts, to set up what it should find."""

    @classmethod
    def setUpClass(cls):
        cls.server = PageServer(PAGES_PORT)
        try:
            cls.desktop = Desktop()
            try:
                cls.prepare_desktop()
                cls.driver = WebDriver(cls.desktop, cls.variant)
                pid = wait_for(cls.driver.app_pid, what="the app process")
                cls.window = wait_for(lambda: cls.desktop.visible_windows(pid), what="the main window")[0]
            except BaseException:
                cls.desktop.close()
                raise
        except BaseException:
            cls.server.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.desktop.close()
        cls.server.stop()


class App:
    """One run of a built variant."""

    def __init__(self, desktop, variant, args=(), env=None):
        self.desktop = desktop
        self.stderr_path = os.path.join(desktop.home, "stderr-%d.txt" % time.monotonic_ns())
        self.stderr = open(self.stderr_path, "wb")
        self.process = subprocess.Popen([app_binary(variant), *args], env={**desktop.env, **(env or {})},
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)

    def wait(self, timeout=15):
        return self.process.wait(timeout)

    def output(self):
        if not self.stderr.closed:
            self.stderr.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def alive(self):
        return self.process.poll() is None

    def quit(self, timeout=10):
        """An orderly quit, as the desktop asks at logout."""
        if self.alive():
            self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout)
        self.stderr.close()
        return status

    def kill(self):
        _stop(self.process)
        self.stderr.close()


class WebDriver:
    """A W3C WebDriver session on WebKitWebDriver, driving the app as it is."""

    def __init__(self, desktop, variant):
        self.desktop = desktop
        self._main_window = None
        self.port = free_port()
        # KELO_DRIVER_LOG keeps what the driver and the app print, for a failing test.
        with open(os.environ.get("KELO_DRIVER_LOG", os.devnull), "ab") as log:
            self.driver = subprocess.Popen(["WebKitWebDriver", "--port=%d" % self.port, "--host=127.0.0.1"],
                                           env=desktop.env, stdout=subprocess.DEVNULL, stderr=log)
        try:
            wait_for(self._driver_ready, what="WebKitWebDriver")
            capabilities = {"capabilities": {"alwaysMatch": {
                "webkitgtk:browserOptions": {"binary": app_binary(variant), "args": ["--automation"]}}}}
            self.session = self._request("POST", "/session", capabilities)["sessionId"]
            self.main_handle = self.call("GET", "/window")
        except BaseException:
            # No session: nobody will call close(), so the driver (and any app it started) goes now.
            for child in subprocess.run(["pgrep", "-P", str(self.driver.pid)], capture_output=True,
                                        text=True).stdout.split():
                _kill(int(child))
            _stop(self.driver)
            raise

    def app_pid(self):
        """The app the driver started: its child process."""
        children = subprocess.run(["pgrep", "-P", str(self.driver.pid)], capture_output=True, text=True).stdout.split()
        return int(children[0]) if children else None

    def _driver_ready(self):
        try:
            return self._request("GET", "/status")["ready"]
        except (OSError, urllib.error.URLError):
            return False

    def _request(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            raise AssertionError("%s %s: %s" % (method, path, error.read().decode())) from None

    def call(self, method, path, body=None):
        return self._request(method, "/session/%s%s" % (self.session, path), body)

    def execute(self, script, *args):
        return self.call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def url(self):
        return self.call("GET", "/url")

    def navigate(self, url):
        self.call("POST", "/url", {"url": url})

    def handles(self):
        return self.call("GET", "/window/handles")

    def element(self, selector):
        found = self.call("POST", "/element", {"using": "css selector", "value": selector})
        return next(iter(found.values()))

    def click(self, selector):
        """A click as the engine gets it from a pointer, in the current browsing context."""
        self.call("POST", "/element/%s/click" % self.element(selector), {})

    def main_window(self):
        """The X id of the app's main window: its first."""
        if self._main_window is None:
            pid = wait_for(self.app_pid, what="the app process")
            self._main_window = wait_for(lambda: self.desktop.visible_windows(pid), what="the main window")[0]
        return self._main_window

    def on_click(self, script, *args):
        """Runs `script` (with `arguments`) in the handler of a click a person makes with the pointer on the
        main window's page (the driver's own clicks never reach the desktop), as a page acts on a user's
        gesture; returns what it returns. A page may open windows or other applications only so."""
        self.execute("""
            const [script, args] = arguments;
            const button = document.createElement("button");
            button.id = "kelo-test-gesture";
            button.textContent = "act";
            button.style = "position: fixed; inset: 0; width: 100%; height: 100%; z-index: 2147483647; opacity: 0";
            button.addEventListener("click", () => {
                button.remove();
                try { window.__keloTestGesture = { value: new Function(script).apply(null, args) }; }
                catch (error) { window.__keloTestGesture = { error: String(error) }; }
            });
            window.__keloTestGesture = undefined;
            document.documentElement.appendChild(button);
        """, script, list(args))
        width, height = self.execute("return [window.innerWidth, window.innerHeight]")
        self.pointer_click(width // 2, height // 2)
        outcome = wait_for(lambda: self.execute("return window.__keloTestGesture"), what="the click")
        if "error" in outcome:
            raise AssertionError("the click's script: %r" % outcome)
        return outcome.get("value")

    def pointer_click(self, x, y, button=1):
        """A person's click at (x, y) of the main window's page, with the left button unless told."""
        # The page sits below the window's own header bar, if it draws one, inside an even border.
        width, height = self.desktop.window_geometry(self.main_window())
        inner_width, inner_height = self.execute("return [window.innerWidth, window.innerHeight]")
        border = (width - inner_width) // 2
        x, y = x + border, y + height - inner_height - border
        # Raised first: a popup may lie over it.
        subprocess.run(["xdotool", "windowactivate", "--sync", self.main_window(), "mousemove", "--window",
                        self.main_window(), str(int(x)), str(int(y)), "click", str(button)], env=self.desktop.env,
                       check=True)

    def real_click(self, selector, frame=None):
        """A person's click on the element `selector` of the main window's page, or of its frame element `frame`."""
        centre = "const r = arguments[0].getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];"
        x, y = 0, 0
        if frame:
            left_top = "const r = arguments[0].getBoundingClientRect(); return [r.left + arguments[0].clientLeft, " \
                       "r.top + arguments[0].clientTop];"
            x, y = self.execute(left_top, {ELEMENT: self.element(frame)})
            self.switch_to_frame(frame)
        try:
            inner_x, inner_y = self.execute(centre, {ELEMENT: self.element(selector)})
        finally:
            if frame:
                self.switch_to_frame(None)
        self.pointer_click(x + inner_x, y + inner_y)

    def switch_to_frame(self, selector=None):
        """Into the frame element `selector` of the current context, or back to the top with None."""
        self.call("POST", "/frame", {"id": None if selector is None else {ELEMENT: self.element(selector)}})

    def close(self):
        with contextlib.suppress(Exception):
            self._request("DELETE", "/session/" + self.session)
        _stop(self.driver)


def _stop(process, timeout=5):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def stop_session(process, timeout=5):
    """Ends a process started in a session of its own, and everything it started."""
    os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def _kill(pid):
    with contextlib.suppress(ProcessLookupError):
        os.kill(pid, signal.SIGTERM)
