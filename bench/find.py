#!/usr/bin/env python3
"""Find in a 1 MB page: the find panel's search and highlight against the engine's own find
controller (webkit_find_controller_count_matches and _search), in the same web view, in turns, in
the real engine under Xvfb; then the panel as a user types into it. Two queries: one with thousands
of matches (both stop at the panel's 1000), one with a few, which takes a walk through all the text.

usage: bench/find.py [--rounds N] [--build DIR]
"""

import argparse
import http.server
import os
import random
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402

PORT = 8744
DENSE, DENSE_COUNT = "lantern", 4000
SPARSE, SPARSE_COUNT = "zephyr", 25
WORDS = ("the a of and to in is it that for on with as was at by an be this from or had not are but which one "
         "all were when we there can their has more if no out so what up about into than them only other new some "
         "could time these two may first then do any like my now over such our man me even most made after also "
         "did many before must through back years where much your way well down should because each just those "
         "people how too little state good very make world still own see men work long get here between both life "
         "being under never day same another know while last might us great old year off come since against go "
         "came right used take three").split()


def page(size=1 << 20, seed=10):
    """About `size` characters of paragraphs, some words in bold or in links, with DENSE and SPARSE spread
    evenly through it."""
    rng = random.Random(seed)
    paragraphs = []
    length = 0
    while length < size:
        words = [rng.choice(WORDS) for _ in range(rng.randint(40, 120))]
        for i in range(0, len(words), rng.randint(9, 25)):
            words[i] = rng.choice(("<b>%s</b>", "<a href=\"#%d\">%%s</a>" % i, "<em>%s</em>")) % words[i]
        text = " ".join(words)
        paragraphs.append(text)
        length += len(text)
    # Whole words, at even steps, so both queries touch every part of the page.
    flat = [paragraph.split(" ") for paragraph in paragraphs]
    slots = [(p, w) for p, words in enumerate(flat) for w, word in enumerate(words) if word in WORDS]
    for word, count in ((DENSE, DENSE_COUNT), (SPARSE, SPARSE_COUNT)):
        step = len(slots) // count
        for p, w in slots[step // 2::step][:count]:
            flat[p][w] = word
        slots = [slot for slot in slots if flat[slot[0]][slot[1]] not in (DENSE, SPARSE)]
    body = "\n".join("<p>%s</p>" % " ".join(words) for words in flat)
    return ("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>A long page</title>"
            "<style>body { font: 16px/1.5 sans-serif; margin: 2em; }</style></head><body>\n%s\n</body></html>"
            % body).encode()


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(self.server.page)))
        self.end_headers()
        self.wfile.write(self.server.page)

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    args = parser.parse_args()
    binary = os.path.join(args.build, "bench", "kelo-bench-find")
    desktop = harness.Desktop(window_manager=False)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Page)
    server.page = page()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        subprocess.run([binary, "http://127.0.0.1:%d/long.html" % PORT, str(args.rounds), DENSE, SPARSE],
                       env=desktop.env, check=True)
    finally:
        server.shutdown()
        desktop.close()


if __name__ == "__main__":
    main()
