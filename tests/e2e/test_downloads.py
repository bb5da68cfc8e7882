"""Downloads in the real app: the command's own transfer and the engine's own downloads,
both into the download folder, with toasts in the page."""

import http.server
import os
import threading
import unittest
import urllib.parse

from file_manager import FileManager
from harness import PAGES_PORT, DesktopCase, WebDriver, free_port, wait_for

BASE = "http://127.0.0.1:%d/" % PAGES_PORT

CALL = """
const [command, args] = arguments;
return window.__KELO__.invoke(command, args).then(v => ({ok: v}), e => ({rejected: e}));
"""

# Keeps every toast the app shows in the page, and still shows it.
RECORD_TOASTS = """
window.__toasts = [];
const show = window.keloToast;
window.keloToast = (message, action) => { window.__toasts.push([message, action || null]); show(message, action); };
"""


class FileHandler(http.server.BaseHTTPRequestHandler):
    """Files for download: /file/<name>, /hop/<n>/<name> (n redirects first), /attach/<name>
    (an attachment the engine downloads by itself), /cut (a body that breaks off); /set-cookies
    gives a page that sets a Strict, a Lax and a plain cookie."""

    def do_GET(self):
        self.server.requests.append((self.path, dict(self.headers)))
        parts = [urllib.parse.unquote(part) for part in self.path.split("/")]
        if parts[1] == "set-cookies":
            body = b"<!doctype html><title>cookies</title>"
            self.send_response(200)
            for cookie in ("strict=S2; Path=/; SameSite=Strict", "lax=L2; Path=/; SameSite=Lax", "plain=P2; Path=/"):
                self.send_header("Set-Cookie", cookie)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if parts[1] == "hop" and int(parts[2]) > 0:
            self.send_response(302)
            self.send_header("Location", "/hop/%d/%s" % (int(parts[2]) - 1, parts[3]))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = ("contents of " + parts[-1]).encode()
        if parts[1] == "cut":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body) * 1000))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            self.connection.shutdown(2)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if parts[1] == "attach":
            self.send_header("Content-Disposition", 'attachment; filename="%s"' % parts[-1])
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Downloads(DesktopCase):
    def setUp(self):
        super().setUp()
        self.files = http.server.ThreadingHTTPServer(("127.0.0.1", free_port()), FileHandler)
        self.files.requests = []
        self.files.daemon_threads = True
        threading.Thread(target=self.files.serve_forever, daemon=True).start()
        self.addCleanup(self.files.server_close)
        self.addCleanup(self.files.shutdown)
        self.file_base = "http://127.0.0.1:%d/" % self.files.server_address[1]
        self.folder = os.path.join(self.desktop.home, "Downloads")
        self.driver = WebDriver(self.desktop, "basic")
        self.addCleanup(self.driver.close)
        self.driver.execute(RECORD_TOASTS)

    def call(self, command, args):
        # As a page's download link or toast is clicked: these act outside the page only on a click.
        if command in ("download_file", "reveal_download"):
            self.driver.on_click("return null")
        return self.driver.execute(CALL, command, args)

    def toasts(self):
        return self.driver.execute("return window.__toasts")

    def saved(self, name):
        with open(os.path.join(self.folder, name), "rb") as file:
            return file.read()

    def test_command_fetches_with_the_pages_cookie_agent_and_referer(self):
        self.driver.execute("document.cookie = 'sid=42; path=/'")
        answer = self.call("download_file", {"params": {
            "url": self.file_base + "hop/2/report.pdf", "filename": "report.pdf", "language": "en",
            "user_agent": "KeloTest/1.0", "page_url": BASE + "index.html#top", "referrer": "ignored"}})
        self.assertEqual(answer, {"ok": None})
        self.assertEqual(self.saved("report.pdf"), b"contents of report.pdf")
        self.assertEqual(self.toasts(), [["Start downloading~", None],
                                         ["Download successful, click to show in folder~", "reveal_download"]])
        self.assertEqual(len(self.files.requests), 3)
        for path, headers in self.files.requests:
            self.assertEqual(headers.get("Cookie"), "sid=42", path)
            self.assertEqual(headers.get("User-Agent"), "KeloTest/1.0", path)
            self.assertEqual(headers.get("Referer"), BASE, path)  # another port: the origin only

        # The same name again goes beside it; the page reveals the newest.
        self.assertEqual(self.call("download_file", {"params": {
            "url": self.file_base + "file/report.pdf", "filename": "report.pdf"}}), {"ok": None})
        self.assertEqual(sorted(os.listdir(self.folder)), ["report-1.pdf", "report.pdf"])

    def test_command_sends_strict_cookies_to_the_pages_own_site_only(self):
        for cookie in ("strict=S1; SameSite=Strict", "lax=L1; SameSite=Lax", "plain=P1"):
            self.driver.execute("document.cookie = arguments[0] + '; path=/'", cookie)
        # localhost is another site than 127.0.0.1: its cookies come from a visit of its own.
        other_site = "http://localhost:%d/" % self.files.server_address[1]
        self.driver.navigate(other_site + "set-cookies")
        self.driver.navigate(BASE + "index.html")
        for url, expected in ((self.file_base + "file/same.pdf", ["lax=L1", "plain=P1", "strict=S1"]),
                              (other_site + "file/other.pdf", ["lax=L2", "plain=P2"])):
            with self.subTest(url):
                answer = self.call("download_file", {"params": {"url": url, "filename": "f.pdf"}})
                self.assertEqual(answer, {"ok": None})
                _, headers = self.files.requests[-1]
                self.assertEqual(sorted(headers.get("Cookie", "").split("; ")), expected)

    def test_command_failures_reject_with_their_texts(self):
        cases = [
            ({"url": "report.pdf", "filename": "r"}, "Invalid URL: "),
            ({"url": self.file_base + "cut", "filename": "cut.bin"}, "Failed to get chunk: "),
            ({"url": "http://127.0.0.1:1/x", "filename": "x"}, "Couldn't connect to server"),
            ({"url": 5, "filename": "x"}, "invalid args `params` for command `download_file`: invalid type: integer"),
            ({"filename": "x"}, "invalid args `params` for command `download_file`: missing field `url`"),
        ]
        for params, start in cases:
            with self.subTest(start):
                answer = self.call("download_file", {"params": params})
                self.assertTrue(answer.get("rejected", "").startswith(start), answer)
        self.assertEqual(os.listdir(self.folder) if os.path.isdir(self.folder) else [], [])

    def test_engine_downloads_land_in_the_same_folder_and_can_be_revealed(self):
        self.assertEqual(self.call("reveal_download", {}), {"rejected": "No finished download to show"})
        with open(os.path.join(self.desktop.home, "placeholder"), "w"):
            pass
        os.makedirs(self.folder, exist_ok=True)
        with open(os.path.join(self.folder, "Q3 report.pdf"), "w") as file:
            file.write("older")
        # An attachment the page leaves to the engine.
        self.driver.execute("const a = document.createElement('a'); a.href = arguments[0]; a.click();",
                            self.file_base + "attach/Q3 report.pdf")
        wait_for(lambda: os.path.exists(os.path.join(self.folder, "Q3 report-1.pdf")) and
                 len(self.toasts()) == 1, timeout=15, what="the engine's download")
        self.assertEqual(self.saved("Q3 report-1.pdf"), b"contents of Q3 report.pdf")
        self.assertEqual(self.saved("Q3 report.pdf"), b"older")
        self.assertEqual(self.toasts(), [["Download successful, click to show in folder~", "reveal_download"]])

        # A click on the toast shows the file in the file manager.
        manager = FileManager(self.desktop.env)
        self.addCleanup(manager.stop)
        self.driver.real_click("body > :last-child")
        self.assertEqual(manager.next_shown(),
                         ["ShowItems", ["file://" + urllib.parse.quote(os.path.join(self.folder, "Q3 report-1.pdf"))]])

    def test_both_routes_name_a_long_or_hidden_file_alike(self):
        long_name = "a" * 300 + ".pdf"  # 304 bytes: more than a name may hold
        short = "a" * 240 + ".pdf"  # the engine writes short + ".wkdownload" first
        # The engine's own download of an attachment with that name.
        self.driver.execute("const a = document.createElement('a'); a.href = arguments[0]; a.click();",
                            self.file_base + "attach/" + long_name)
        wait_for(lambda: os.path.exists(os.path.join(self.folder, short)) and len(self.toasts()) == 1,
                 timeout=15, what="the engine's download under the shortened name")
        self.assertEqual(self.saved(short), ("contents of " + long_name).encode())
        # The command: the same name, cut the same way, and the counter still fits.
        self.assertEqual(self.call("download_file", {"params": {
            "url": self.file_base + "file/" + long_name, "filename": long_name}}), {"ok": None})
        self.assertEqual(self.call("download_file", {"params": {
            "url": self.file_base + "download/.xsessionrc?download=1", "filename": ".xsessionrc"}}), {"ok": None})
        self.assertEqual(sorted(os.listdir(self.folder)), sorted([short, "a" * 238 + "-1.pdf", "xsessionrc"]))

if __name__ == "__main__":
    unittest.main()
