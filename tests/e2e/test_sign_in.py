"""The main window's sign-in handling in the real app: the sign-in dialog for a site behind
HTTP Basic authentication, and a configured site's self-signed certificate accepted."""

import base64
import http.server
import os
import re
import ssl
import subprocess
import threading
import time
import unittest

from harness import App, DesktopCase, wait_for

AUTH_PORT = 8745  # configs/auth.json
TLS_PORT = 8746  # configs/tls.json
ACCOUNT = "alice:s3cret"


class Site(http.server.BaseHTTPRequestHandler):
    """One page; behind Basic authentication when the server has a realm."""

    def do_GET(self):
        given = self.headers.get("Authorization")
        self.server.requests.append((self.path, given))
        realm = getattr(self.server, "realm", None)
        if realm and given != "Basic " + base64.b64encode(ACCOUNT.encode()).decode():
            body = b"<!doctype html><title>refused</title>no entry"
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="%s"' % realm)
        else:
            body = b"<!doctype html><title>inside</title><body style='background:#1e6fd9'>inside"
            self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve(port, realm=None, certificate=None):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Site)
    server.daemon_threads = True
    server.requests = []
    server.realm = realm
    if certificate:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate)
        # The handshake in the connection's own thread: one that stalls must not hold up the others.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class SignIn(DesktopCase):
    serve_pages = False

    def start(self, variant, server):
        self.server = server
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        self.app = App(self.desktop, variant)
        self.addCleanup(self.app.kill)

    def dialog(self, activate=True):
        """The sign-in dialog, once it is on screen; activated, so that it has the keyboard, unless told not to."""
        def find():
            for window in self.desktop.visible_windows(self.app.process.pid):
                width, height = self.desktop.window_geometry(window)
                if width < 700:  # the main window is 1440x900 or clamped to the screen
                    return window
            return None
        try:
            window = wait_for(find, what="the sign-in dialog")
        except AssertionError as missing:
            windows = {w: self.desktop.window_geometry(w) for w in self.desktop.visible_windows(self.app.process.pid)}
            raise AssertionError("%s; requests %s, windows %s, the app said:\n%s"
                                 % (missing, self.server.requests, windows, self.app.output())) from None
        if activate:
            self.desktop.x("xdotool", "windowactivate", "--sync", window)
        return window

    def type_account(self, user, password):
        self.desktop.x("xdotool", "type", "--delay", "20", user)
        self.desktop.x("xdotool", "key", "Tab")
        self.desktop.x("xdotool", "type", "--delay", "20", password)
        self.desktop.x("xdotool", "key", "Return")

    def test_basic_authentication_asks_again_after_a_wrong_password(self):
        server = serve(AUTH_PORT, realm="Staff")
        self.start("auth", server)
        self.dialog()
        if os.environ.get("KELO_E2E_SHOTS"):
            self.desktop.screenshot(os.path.join(os.environ["KELO_E2E_SHOTS"], "sign_in.png"))
        self.type_account("alice", "wrong")
        wait_for(lambda: any(given for _, given in server.requests), what="a first try")
        self.dialog()  # asked again
        self.type_account("alice", "s3cret")
        wait_for(lambda: self.desktop.pixel(400, 300) == "#1e6fd9", what="the page behind the sign-in")
        tries = [base64.b64decode(given.split()[1]).decode() for _, given in server.requests if given]
        self.assertEqual(tries, ["alice:wrong", ACCOUNT])

    def test_sign_in_waits_for_a_user_name_or_a_password(self):
        server = serve(AUTH_PORT, realm="Staff")
        self.start("auth", server)
        dialog = self.dialog()
        # The engine sends nothing for two empty fields: the dialog stays and asks for them.
        self.desktop.x("xdotool", "key", "Return")
        time.sleep(1)
        self.assertIn(dialog, self.desktop.visible_windows(self.app.process.pid))
        self.assertTrue(all(given is None for _, given in server.requests))
        self.type_account("alice", "s3cret")
        wait_for(lambda: self.desktop.pixel(400, 300) == "#1e6fd9", what="the page behind the sign-in")

    def test_the_sites_first_page_meets_the_app_scripts_compiled_while_the_dialog_waits(self):
        self.desktop.env["KELO_TRACE_STARTUP"] = "1"
        server = serve(AUTH_PORT, realm="Staff")
        self.start("auth", server)
        self.dialog()
        # The empty page the window holds first is not the one the warm-up is for.
        warmed = wait_for(lambda: re.findall(r"page scripts warmed up (\d+) of (\d+)", self.app.output()),
                          what="the warm-up")
        count, total = warmed[0]
        self.assertEqual(count, total)
        self.assertGreater(int(total), 10)
        self.type_account("alice", "s3cret")
        wait_for(lambda: self.desktop.pixel(400, 300) == "#1e6fd9", what="the page behind the sign-in")

    def test_the_dialog_stays_in_front_with_the_keyboard_when_its_window_shows(self):
        server = serve(AUTH_PORT, realm="Staff")
        self.start("auth", server)
        # The site asks before its window has shown: the dialog waits for the window and comes over it.
        dialog = int(self.dialog(activate=False))
        wait_for(lambda: len(self.desktop.visible_windows(self.app.process.pid)) == 2, what="the main window")

        def in_front():
            stacking = re.findall(r"0x[0-9a-f]+", self.desktop.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING"))
            return stacking and int(stacking[-1], 16) == dialog and self.desktop.active_window() == str(dialog)
        wait_for(in_front, what="the dialog over its window, active")
        self.type_account("alice", "s3cret")
        wait_for(lambda: self.desktop.pixel(400, 300) == "#1e6fd9", what="the page behind the sign-in")

    def test_the_app_quits_cleanly_with_the_dialog_open(self):
        server = serve(AUTH_PORT, realm="Staff")
        self.start("auth", server)
        self.dialog()
        self.assertEqual(self.app.quit(), 0)
        for trouble in ("CRITICAL", "WARNING", "free()", "Segmentation"):
            self.assertNotIn(trouble, self.app.output())

    def test_cancel_leaves_the_refusal(self):
        server = serve(AUTH_PORT, realm="Staff")
        self.start("auth", server)
        self.dialog()
        self.desktop.x("xdotool", "key", "Escape")
        time.sleep(1)
        self.assertTrue(all(given is None for _, given in server.requests))
        self.assertTrue(self.app.alive())

    def test_the_sites_self_signed_certificate_is_accepted(self):
        certificate = os.path.join(self.desktop.home, "site.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                        "-keyout", certificate, "-out", certificate + ".crt"], check=True, capture_output=True)
        with open(certificate, "a") as pem, open(certificate + ".crt") as crt:
            pem.write(crt.read())
        server = serve(TLS_PORT, certificate=certificate)
        self.start("tls", server)
        wait_for(lambda: server.requests, what="the page over TLS")
        wait_for(lambda: self.desktop.pixel(400, 300) == "#1e6fd9", what="the page on screen")


if __name__ == "__main__":
    unittest.main()
