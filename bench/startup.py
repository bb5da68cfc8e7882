#!/usr/bin/env python3
"""Launch time and memory of the app against WebKitGTK's bare MiniBrowser and chromium --app,
in the same run, on the same page, under Xvfb and a window manager.

The app chooses its own compositing mode (none without a GPU), so it is compared with
MiniBrowser in the same mode; MiniBrowser's other mode is shown for what it costs.

What counts is what a user sees, read from the screen every few milliseconds: the page is
visible once its background colour is on screen. Per browser and run:
  launch        exec to the page visible;
  request       exec to the page's request reaching the server (nan when every run took it from its cache);
  load->page    the page's load event (a request it sends from its load handler) to the page visible;
  bare window   how long something of the browser (a frame, an empty view) was on screen before the page;
  before load   whether anything of the browser reached the screen before the page's load event;
  PSS           memory summed over the process tree three seconds later.
Each browser runs N times, interleaved; medians are printed, and ratios against the peers of the same run.

With --trace, the app also reports its own steps (KELO_TRACE_STARTUP): each one's median time from exec.

usage: bench/startup.py [--runs N] [--build DIR] [--page page|plain] [--trace]
(plain is page.html without its box shadows, which the engine takes long to paint in software)
"""

import argparse
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402

try:
    import gi
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk
except ImportError:  # the screen is read through GDK: run again under a Python that has it
    os.execv(harness.gi_python(), [harness.gi_python()] + sys.argv)

PORT = 8742
URL = "http://127.0.0.1:%d/page.html" % PORT
PAGE_COLOUR = bytes((0xf4, 0xf6, 0xfb))  # bench/page.html's background
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


class Beacon(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=HERE, **kwargs)

    def do_GET(self):
        if self.path == "/page.html" and self.server.requested_at is None:
            self.server.requested_at = time.monotonic()
        # The app's address is built in: the page chosen is served under it.
        if self.path != "/page.html" or self.server.page == "page":
            return super().do_GET()
        with open(os.path.join(HERE, "page.html"), "rb") as f:
            body = f.read().replace(b" box-shadow: 0 1px 3px #0002;", b"")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def end_headers(self):
        # Asked for at every launch, by every peer: a browser that keeps it in its cache would send no request.
        if self.path == "/page.html":
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def do_POST(self):
        if self.path == "/load":
            self.server.loaded_at = time.monotonic()
            self.server.viewport = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode()
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


class Screen:
    """A few full-width rows of the screen, read directly from the X server."""

    def __init__(self, display):
        self.root = Gdk.Display.open(display).get_default_screen().get_root_window()
        self.width = self.root.get_width()
        height = self.root.get_height()
        self.rows = [height // 8, height // 2, height * 7 // 8]

    def read(self):
        rows = []
        for y in self.rows:
            image = Gdk.pixbuf_get_from_window(self.root, 0, y, self.width, 1)
            rows.append((image.get_pixels(), image.get_n_channels()))
        return rows

    @staticmethod
    def shows(rows, colour):
        for data, channels in rows:
            at = data.find(colour)
            while at != -1:
                if at % channels == 0:
                    return True
                at = data.find(colour, at + 1)
        return False


def traced_steps(log, start):
    """{step: seconds from exec} from the app's "[Kelo] startup <ms> <step>" lines."""
    steps = {}
    log.seek(0)
    for line in log.read().decode(errors="replace").splitlines():
        parts = line.split(" ", 3)
        if len(parts) == 4 and parts[:2] == ["[Kelo]", "startup"]:
            steps.setdefault(parts[3], float(parts[2]) / 1000 - start)
    return steps


def measure(screen, blank, server, command, env, steps=None):
    """(launch, load->page, bare window, before load, PSS MiB, request) of one launch; times in seconds.
    With `steps` (a dict), the app's traced steps go into it."""
    server.loaded_at = server.requested_at = None
    log = tempfile.TemporaryFile() if steps is not None else subprocess.DEVNULL
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=log, start_new_session=True)
    try:
        first = page = None
        deadline = start + 30
        while page is None and time.monotonic() < deadline:
            rows = screen.read()
            now = time.monotonic()
            if first is None and rows != blank:
                first = now
            if Screen.shows(rows, PAGE_COLOUR):
                page = now
            time.sleep(0.002)
        loaded = server.loaded_at
        if page is None or loaded is None:
            raise RuntimeError("the page never showed or never loaded in " + command[0])
        time.sleep(3)
        memory = harness.pss_kib(harness.process_tree(process.pid)) / 1024
        requested = server.requested_at - start if server.requested_at is not None else None  # None: from its cache
        if steps is not None:
            steps.update(traced_steps(log, start))
        return page - start, page - loaded, page - first, first < loaded, memory, requested
    finally:
        harness.stop_session(process)
        if steps is not None:
            log.close()
        # The next launch starts on an empty screen.
        settle = time.monotonic() + 5
        while screen.read() != blank and time.monotonic() < settle:
            time.sleep(0.02)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--page", default="page", choices=["page", "plain"])
    parser.add_argument("--trace", action="store_true")
    args = parser.parse_args()
    os.environ["KELO_BUILD_DIR"] = args.build
    app = harness.app_binary("bench")
    chromium = shutil.which("chromium")

    desktop = harness.Desktop()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Beacon)
    server.page = args.page
    server.requested_at = None
    threading.Thread(target=server.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix="kelo-bench-")
    try:
        screen = Screen(desktop.env["DISPLAY"])
        time.sleep(0.5)
        blank = screen.read()
        gl = dict(desktop.env)
        software = dict(desktop.env, WEBKIT_DISABLE_COMPOSITING_MODE="1")
        # The app picks its compositing mode itself: none without a GPU render node.
        gpu = harness.has_render_node()
        same_mode = "GL compositing" if gpu else "no compositing"
        peers = [
            ("kelo", [app], dict(gl, KELO_TRACE_STARTUP="1") if args.trace else gl),
            ("MiniBrowser (GL compositing)", [MINIBROWSER, URL], gl),
            ("MiniBrowser (no compositing)", [MINIBROWSER, URL], software),
        ]
        if chromium:
            peers.append(("chromium --app", [chromium, "--app=" + URL, "--user-data-dir=" + profile, "--no-sandbox",
                                             "--no-first-run", "--disable-background-networking",
                                             "--disable-component-update", "--disable-sync", "--window-size=1024,786"], gl))
        else:
            print("chromium not found: scripts/install-deps bench (or apt-get install chromium) to compare with it")
        results = {name: [] for name, _, _ in peers}
        traces = []
        for _ in range(args.runs):  # interleaved, so drift hits every peer alike
            for name, command, env in peers:
                steps = {} if args.trace and name == "kelo" else None
                results[name].append(measure(screen, blank, server, command, env, steps))
                if steps is not None:
                    traces.append(steps)
        print("%-30s %11s %12s %14s %16s %12s %10s" % ("", "launch (ms)", "request (ms)", "load->page (ms)",
                                                       "bare window (ms)", "before load", "PSS (MiB)"))
        medians = {}
        for name, samples in results.items():
            launch, after_load, bare, memory = (statistics.median(s[i] for s in samples) for i in (0, 1, 2, 4))
            requests = [s[5] for s in samples if s[5] is not None]
            request = statistics.median(requests) if requests else float("nan")
            early = sum(1 for s in samples if s[3])
            medians[name] = (launch * 1000, memory)
            print("%-30s %11.0f %12.0f %14.0f %16.0f %8d of %d %10.1f" % (
                name, launch * 1000, request * 1000, after_load * 1000, bare * 1000, early, len(samples), memory))
        ours, floor = medians["kelo"], medians["MiniBrowser (%s)" % same_mode]
        print("kelo / MiniBrowser, both with %s: launch %.2f, memory %.2f" % (
            same_mode, ours[0] / floor[0], ours[1] / floor[1]))
        if chromium:
            peer = medians["chromium --app"]
            print("kelo / chromium --app: launch %.2f, memory %.2f" % (ours[0] / peer[0], ours[1] / peer[1]))
        if traces:
            print("kelo's own steps, ms from exec (medians):")
            for step in traces[0]:
                times = [t[step] for t in traces if step in t]
                print("  %-24s %8.1f" % (step, statistics.median(times) * 1000))
    finally:
        server.shutdown()
        desktop.close()
        shutil.rmtree(profile, True)


if __name__ == "__main__":
    main()
