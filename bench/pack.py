#!/usr/bin/env python3
"""How long wrapping a site takes: kelo-pack stamping the prebuilt program against a build of the
same app from the sources (what kelo-pack did before: configure and compile the whole program for
the first app, a small compile and a link for each further one), in the same run.

A site on 127.0.0.1 serves a page that declares a PNG icon, so every pack fetches and draws it.
Per way: the first app, then the median of the further ones (each a different name). Stamped apps
are installed with --install into a throw-away home; source builds are installed into a stage.

usage: bench/pack.py [--runs N] [--build DIR] [--no-source]
(--build: a configured build with kelo-template and kelo-config; --no-source skips the source builds,
whose first one compiles everything and takes minutes)
"""

import argparse
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.realpath(os.path.join(HERE, ".."))
KELO_PACK = os.path.join(SOURCE, "src", "tools", "kelo-pack")
PAGE = (b'<!doctype html><html><head><title>Bench</title><link rel="icon" href="icon.png" sizes="64x64">'
        b'</head><body>Bench</body></html>')


def serve(folder):
    with open(os.path.join(folder, "index.html"), "wb") as f:
        f.write(PAGE)
    subprocess.run(["convert", "-size", "64x64", "xc:#1e6fd9", os.path.join(folder, "icon.png")], check=True)

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=folder, **kwargs)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def timed(command, env, cwd=None):
    start = time.monotonic()
    result = subprocess.run(command, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    elapsed = time.monotonic() - start
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), result.stdout[-3000:]))
    return elapsed


def stamped(url, runs, env):
    return [timed([KELO_PACK, url, "--name", "Bench %d" % i, "--install", "--quiet"], env) for i in range(runs)]


def source_built(runs, build, env, work):
    """Each app's own kelo.json and manifest, as kelo-pack stamped them, built from the sources."""
    tree, times = os.path.join(work, "source-build"), []
    for i in range(runs):
        app = os.path.join(env["HOME"], ".local", "bin", "org.kelo.bench_%d" % i)
        inputs = os.path.join(work, "inputs-%d" % i)
        os.makedirs(inputs)
        stamp = lambda entry: subprocess.run([os.path.join(build, "kelo-config"), "stamped", app, entry],
                                             capture_output=True, text=True, check=True).stdout
        with open(os.path.join(inputs, "kelo.json"), "w") as f:
            f.write(stamp("kelo.json"))
        # Its icon is not in the stamp: the manifest names it beside itself, as kelo-pack's inputs did.
        manifest = json.loads(stamp("manifest.json"))
        manifest["bundle"]["icon"] = ["256x256.png"]
        with open(os.path.join(inputs, "kelo.manifest.json"), "w") as f:
            json.dump(manifest, f)
        shutil.copyfile(os.path.join(env["XDG_DATA_HOME"], "icons", "hicolor", "256x256", "apps",
                                     "org.kelo.bench_%d.png" % i), os.path.join(inputs, "256x256.png"))
        start = time.monotonic()
        timed(["cmake", "-S", SOURCE, "-B", tree, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
               "-DKELO_BUILD_TESTS=OFF", "-DKELO_AUTOMATION=OFF", "-DKELO_CONFIG=" + inputs + "/kelo.json",
               "-DKELO_MANIFEST=" + inputs + "/kelo.manifest.json"], env)
        timed(["cmake", "--build", tree, "--target", "kelo", "kelo_desktop_files"], env)
        timed(["cmake", "--install", tree, "--component", "app", "--strip", "--prefix", os.path.join(work, "stage")],
              env)
        times.append(time.monotonic() - start)
    return times


def row(name, times):
    further = statistics.median(times[1:]) if len(times) > 1 else float("nan")
    print("| %-22s | %9.2f s | %14.2f s |" % (name, times[0], further))
    return times[0], further


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--no-source", action="store_true")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="kelo-bench-pack-") as work:
        home = os.path.join(work, "home")
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   KELO_BUILD_DIR=os.path.abspath(args.build))
        os.makedirs(home)
        site = os.path.join(work, "site")
        os.makedirs(site)
        server, url = serve(site)
        try:
            stamp_times = stamped(url, args.runs, env)
            source_times = None if args.no_source else source_built(args.runs, args.build, env, work)
        finally:
            server.shutdown()
    print("| %-22s | %11s | %16s |" % ("%d apps" % args.runs, "first app", "further (median)"))
    print("|%s|%s|%s|" % ("-" * 24, "-" * 13, "-" * 18))
    first, further = row("kelo-pack (stamped)", stamp_times)
    if source_times:
        source_first, source_further = row("source build", source_times)
        print("| %-22s | %9.0fx   | %14.0fx   |" % ("source / stamped", source_first / first,
                                                     source_further / further))


if __name__ == "__main__":
    main()
