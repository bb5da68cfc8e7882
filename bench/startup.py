#!/usr/bin/env python3
"""Launch time and memory of the app against WebKitGTK's bare MiniBrowser and chromium --app,
in the same run, on the same page, under Xvfb.

The app chooses its own compositing mode (none without a GPU), so it is compared with
MiniBrowser in the same mode; MiniBrowser's other mode is shown for what it costs.

Launch time: from exec to the later of (a top-level window of the process mapped) and
(the page's first frames after its load event, reported to our server). Memory: PSS summed
over the process tree three seconds later. Each browser runs N times; medians are printed.

usage: bench/startup.py [--runs N] [--build DIR]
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

PORT = 8742
URL = "http://127.0.0.1:%d/page.html" % PORT
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


class Beacon(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=HERE, **kwargs)

    def do_POST(self):
        self.server.loaded_at = time.monotonic()
        self.server.loaded.set()
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def tree(pid):
    """pid and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, queue = [], [pid]
    while queue:
        current = queue.pop()
        found.append(current)
        queue.extend(children.get(current, []))
    return found


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                total += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except OSError:
            pass
    return total


def measure(desktop, server, command, env):
    server.loaded.clear()
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        mapped = None
        deadline = start + 30
        while time.monotonic() < deadline and (mapped is None or not server.loaded.is_set()):
            if mapped is None and any(desktop.visible_windows(pid) for pid in tree(process.pid)):
                mapped = time.monotonic()
            time.sleep(0.01)
        if mapped is None or not server.loaded.is_set():
            raise RuntimeError("no window or no load for " + command[0])
        shown = max(mapped, server.loaded_at) - start
        time.sleep(3)
        return shown, pss_kib(tree(process.pid)) / 1024
    finally:
        os.killpg(process.pid, 15)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, 9)
            process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    args = parser.parse_args()
    os.environ["KELO_BUILD_DIR"] = args.build
    app = harness.app_binary("bench")
    chromium = shutil.which("chromium")

    desktop = harness.Desktop()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Beacon)
    server.loaded = threading.Event()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix="kelo-bench-")
    try:
        gl = dict(desktop.env)
        software = dict(desktop.env, WEBKIT_DISABLE_COMPOSITING_MODE="1")
        # The app picks its compositing mode itself: none without a GPU render node.
        gpu = os.path.isdir("/dev/dri") and any(n.startswith("renderD") for n in os.listdir("/dev/dri"))
        same_mode = "GL compositing" if gpu else "no compositing"
        peers = [
            ("kelo", [app], gl),
            ("MiniBrowser (GL compositing)", [MINIBROWSER, URL], gl),
            ("MiniBrowser (no compositing)", [MINIBROWSER, URL], software),
        ]
        if chromium:
            peers.append(("chromium --app", [chromium, "--app=" + URL, "--user-data-dir=" + profile, "--no-sandbox",
                                             "--no-first-run", "--disable-background-networking",
                                             "--disable-component-update", "--disable-sync"], gl))
        else:
            print("chromium not found: apt-get install chromium to compare with it")
        results = {name: [] for name, _, _ in peers}
        for _ in range(args.runs):  # interleaved, so drift hits every peer alike
            for name, command, env in peers:
                results[name].append(measure(desktop, server, command, env))
        print("%-30s %12s %12s" % ("", "launch (ms)", "PSS (MiB)"))
        medians = {}
        for name, samples in results.items():
            shown = statistics.median(s for s, _ in samples) * 1000
            memory = statistics.median(m for _, m in samples)
            medians[name] = (shown, memory)
            print("%-30s %12.0f %12.1f" % (name, shown, memory))
        ours, floor = medians["kelo"], medians["MiniBrowser (%s)" % same_mode]
        print("kelo / MiniBrowser, both with %s: time %.2f, memory %.2f" % (
            same_mode, ours[0] / floor[0], ours[1] / floor[1]))
        if chromium:
            print("kelo / chromium --app memory: %.2f" % (ours[1] / medians["chromium --app"][1]))
    finally:
        server.shutdown()
        desktop.close()
        shutil.rmtree(profile, True)


if __name__ == "__main__":
    main()
