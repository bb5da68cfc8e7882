#!/usr/bin/env python3
"""What the page scripts cost each document, in the real engine under Xvfb: the same
page loaded in turns in a web view with the app's scripts and in one without.

With --by-module: each module's own time at document start and at DOMContentLoaded instead.
With --cold: every load in a fresh web process, as the app's first page; the scripts' own time at document
start in the top frame, module by module, and in each subframe. With --no-warm-up as well: without the app's
warm-up of its scripts ahead of the first page.
With --page frames.html: a page of ten subframes, whose load waits for theirs.
With --delay MS: each page answered that much later, as across a network.

usage: bench/script_cost.py [--rounds N] [--build DIR] [--by-module|--cold [--no-warm-up]]
       [--page page.html|frames.html] [--delay MS]
"""

import argparse
import http.server
import os
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402

PORT = 8743


class Quiet(http.server.SimpleHTTPRequestHandler):
    delay = 0.0  # seconds before a page's answer, as a server across a network takes

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=HERE, **kwargs)

    def do_GET(self):
        if self.path.endswith(".html"):
            time.sleep(self.delay)
        super().do_GET()

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--by-module", action="store_true")
    mode.add_argument("--cold", action="store_true")
    parser.add_argument("--no-warm-up", action="store_true")
    parser.add_argument("--delay", type=float, default=0, help="ms before each page's answer")
    parser.add_argument("--page", default="page.html", choices=["page.html", "frames.html"])
    args = parser.parse_args()
    binary = os.path.join(args.build, "bench", "kelo-bench-scripts")
    desktop = harness.Desktop(window_manager=False)
    Quiet.delay = args.delay / 1000
    server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Quiet)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        command = [binary, "http://127.0.0.1:%d/%s" % (PORT, args.page), str(args.rounds)]
        flags = ["--by-module"] if args.by_module else ["--cold"] if args.cold else []
        if args.cold and args.no_warm_up:
            flags.append("--no-warm-up")
        subprocess.run(command + flags, env=desktop.env, check=True)
    finally:
        server.shutdown()
        desktop.close()


if __name__ == "__main__":
    main()
