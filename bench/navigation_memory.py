#!/usr/bin/env python3
"""The app's own (UI) process memory over many same-site navigations, under Xvfb: its size after the first
page and after every hundred more. The web view keeps per-page data in the UI process (history snapshots for
swipe navigation among it); the figure should stay flat.

usage: bench/navigation_memory.py [--navigations N] [--build DIR]
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--navigations", type=int, default=500)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    args = parser.parse_args()
    os.environ["KELO_BUILD_DIR"] = os.path.abspath(args.build)
    server = harness.PageServer(harness.PAGES_PORT)
    desktop = harness.Desktop()
    try:
        driver = harness.WebDriver(desktop, "basic")
        try:
            pid = harness.wait_for(driver.app_pid, what="the app")
            base = "http://127.0.0.1:%d/" % harness.PAGES_PORT
            driver.navigate(base + "index.html?n=0")
            first = harness.rss_mib(pid)
            print("after the first page: %.1f MiB" % first)
            for n in range(1, args.navigations + 1):
                driver.navigate(base + ("second.html" if n % 2 else "index.html") + "?n=%d" % n)
                if n % 100 == 0:
                    now = harness.rss_mib(pid)
                    print("after %d navigations: %.1f MiB (%+.1f)" % (n, now, now - first), flush=True)
        finally:
            driver.close()
    finally:
        desktop.close()
        server.stop()


if __name__ == "__main__":
    main()
