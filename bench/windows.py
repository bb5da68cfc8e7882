#!/usr/bin/env python3
"""Memory with further windows on the same site: the app with 1, 5 and 10 further windows (each a second
launch, as with multi_window), against MiniBrowser with as many windows (opened by the site's page with
window.open: the bare browser has no other way to open a window of its own), in the same run, under
Xvfb and a window manager. PSS summed over each process tree once every window has loaded and three
seconds have passed; the number of web processes beside it. Each count runs N times; medians.

usage: bench/windows.py [--runs N] [--build DIR]
"""

import argparse
import http.server
import os
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
import harness  # noqa: E402
from startup import MINIBROWSER, PORT, URL  # noqa: E402

FURTHER = (1, 5, 10)


class Pages(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=HERE, **kwargs)

    def do_POST(self):
        if self.path == "/load":
            with self.server.lock:
                self.server.loads += 1
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def wait_for_loads(server, count, what):
    harness.wait_for(lambda: server.loads >= count, timeout=60, interval=0.05, what=what)


def measure(server, start, env):
    """PSS (MiB) and web processes of a browser once all its windows have loaded; `start` opens them."""
    with server.lock:
        server.loads = 0
    process = start(env)
    try:
        time.sleep(3)
        pids = harness.process_tree(process.pid)
        return harness.pss_kib(pids) / 1024, harness.web_processes(pids)
    finally:
        harness.stop_session(process)
        time.sleep(0.5)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    args = parser.parse_args()
    os.environ["KELO_BUILD_DIR"] = args.build
    app = harness.app_binary("bench")

    desktop = harness.Desktop()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Pages)
    server.lock = threading.Lock()
    server.loads = 0
    threading.Thread(target=server.serve_forever, daemon=True).start()

    def kelo(further):
        def start(env):
            process = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
            wait_for_loads(server, 1, "the main window's page")
            for n in range(1, further + 1):
                # A second launch hands over to the first, which opens a further window.
                subprocess.run([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
                wait_for_loads(server, n + 1, "further window %d" % n)
            return process
        return start

    def minibrowser(further):
        def start(env):
            process = subprocess.Popen([MINIBROWSER, "--javascript-can-open-windows-automatically=true",
                                        URL.replace("page.html", "windows.html?n=%d" % further)],
                                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
            wait_for_loads(server, further + 1, "%d windows" % further)
            return process
        return start

    try:
        software = dict(desktop.env, WEBKIT_DISABLE_COMPOSITING_MODE="1")
        # The app picks its compositing mode itself: none without a GPU render node, like MiniBrowser here.
        gpu = harness.has_render_node()
        peer_env = desktop.env if gpu else software
        results = {}
        for _ in range(args.runs):  # interleaved, so drift hits every peer alike
            for further in FURTHER:
                for name, start, env in (("kelo", kelo(further), desktop.env),
                                         ("MiniBrowser", minibrowser(further), peer_env)):
                    results.setdefault((name, further), []).append(measure(server, start, env))
        print("%-22s %12s %12s %15s %18s" % ("further windows", "kelo (MiB)", "web procs", "MiniBrowser (MiB)",
                                             "web procs"))
        for further in FURTHER:
            ours = results[("kelo", further)]
            peer = results[("MiniBrowser", further)]
            print("%-22d %12.1f %12d %15.1f %18d" % (
                further, statistics.median(m for m, _ in ours), max(p for _, p in ours),
                statistics.median(m for m, _ in peer), max(p for _, p in peer)))
        for further in FURTHER:
            ours = statistics.median(m for m, _ in results[("kelo", further)])
            peer = statistics.median(m for m, _ in results[("MiniBrowser", further)])
            print("kelo / MiniBrowser with %d further windows: memory %.2f" % (further, ours / peer))
    finally:
        server.shutdown()
        desktop.close()


if __name__ == "__main__":
    main()
