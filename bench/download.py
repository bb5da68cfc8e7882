#!/usr/bin/env python3
"""Download throughput: the app's download engine against the curl command, fetching the
same file from the same loopback server into the same folder, in alternating turns.

usage: bench/download.py [--size-mib N] [--rounds N] [--build DIR]
"""

import argparse
import http.server
import os
import shutil
import statistics
import subprocess
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class FileServer(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        size = os.path.getsize(self.server.file)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        with open(self.server.file, "rb") as file:
            self.connection.sendfile(file)  # the kernel copies: the server is not what is measured

    def log_message(self, *args):
        pass


def high_water_kib(process):
    """The process's peak resident size, read while it runs (the exit status's own figure
    counts the forking parent's size)."""
    high = 0
    while process.poll() is None:
        try:
            with open("/proc/%d/status" % process.pid) as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        high = max(high, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(0.005)
    return high


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size-mib", type=int, default=512)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    args = parser.parse_args()
    engine = os.path.join(args.build, "bench", "kelo-bench-download")
    work = tempfile.mkdtemp(prefix="kelo-bench-download-")
    try:
        source = os.path.join(work, "source.bin")
        with open(source, "wb") as file:
            for _ in range(args.size_mib):
                file.write(os.urandom(1 << 20))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FileServer)
        server.file = source
        server.daemon_threads = True
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = "http://127.0.0.1:%d/file.bin" % server.server_address[1]
        out = os.path.join(work, "out")
        times = {"kelo": [], "curl": []}
        peak = {"kelo": 0, "curl": 0}
        for round_ in range(args.rounds):
            for name in (("kelo", "curl") if round_ % 2 == 0 else ("curl", "kelo")):
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                command = ([engine, url, out, "file.bin"] if name == "kelo"
                           else ["curl", "-sS", "-o", os.path.join(out, "file.bin"), url])
                # Both timed from outside, process start included.
                start = time.monotonic()
                process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
                peak[name] = max(peak[name], high_water_kib(process))
                took = time.monotonic() - start
                assert process.returncode == 0, command
                assert os.path.getsize(os.path.join(out, "file.bin")) == args.size_mib << 20
                times[name].append(took)
        server.shutdown()
        for name, runs in times.items():
            median = statistics.median(runs)
            print("%-5s median %.3f s  %.0f MiB/s  peak RSS %.1f MiB  (runs: %s)" % (
                name, median, args.size_mib / median, peak[name] / 1024, " ".join("%.3f" % t for t in runs)))
        ratio = statistics.median(times["kelo"]) / statistics.median(times["curl"])
        print("kelo/curl time ratio %.2f (below 1 is faster)" % ratio)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
