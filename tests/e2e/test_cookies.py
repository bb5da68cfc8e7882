"""A signed-in user stays signed in: cookies that expire outlive the app however it ends, in files
only the user can read; session cookies end with it, and private browsing keeps nothing."""

import os
import stat
import subprocess
import urllib.parse

from harness import App, DesktopCase, wait_for

IDENTIFIER = "org.kelo.e2e"


class Cookies(DesktopCase):
    def requests_to(self, path):
        return [headers for got, headers in self.server.server.requests if got.split("?")[0] == path]

    def kept(self):
        """What the page found in the site's other stores when it last signed in."""
        last = self.server.paths("/signed-in?")[-1]
        return urllib.parse.unquote(last.split("kept=", 1)[1])

    def sign_in(self, variant, token, quit=False):
        """Starts the app on the sign-in page with the server handing out `token`; returns the app and
        the Cookie header its first request carried, once the page has stored its own cookies."""
        self.server.server.session_token = token
        self.server.server.quit_when_signed_in = quit
        seen = len(self.requests_to("/signed-in"))
        asked = len(self.requests_to("/sign-in"))
        app = App(self.desktop, variant)
        self.addCleanup(app.kill)
        wait_for(lambda: len(self.requests_to("/signed-in")) > seen, timeout=30, what="the page to sign in")
        # The page's own cookies reached the server, so the engine has them.
        self.assertIn("c=v2", self.requests_to("/signed-in")[-1].get("Cookie", ""))
        return app, self.requests_to("/sign-in")[asked].get("Cookie")

    def close_window(self, app):
        window = wait_for(lambda: self.desktop.visible_windows(app.process.pid), what="the window")[0]
        subprocess.run(["wmctrl", "-i", "-c", window], env=self.desktop.env, check=True)

    def mode(self, *parts):
        return stat.S_IMODE(os.stat(self.desktop.data_file(IDENTIFIER, os.path.join(*parts))).st_mode)

    def test_expiring_cookies_outlive_every_way_the_app_ends(self):
        app, sent = self.sign_in("cookies", "1", quit=True)
        self.assertIsNone(sent)
        self.assertEqual(self.kept(), "")
        self.assertEqual(app.wait(), 0)  # the page's quit_app
        endings = [("the window closed", lambda app: (self.close_window(app), app.wait())[1]),
                   ("SIGTERM at logout", lambda app: app.quit())]
        for round, (ending, end) in enumerate(endings, start=2):
            with self.subTest(ending):
                app, sent = self.sign_in("cookies", str(round))
                # The last run's session cookie and the page's own; none of the cookies without an expiry.
                self.assertEqual(sorted((sent or "").split("; ")), ["c=v2", "session=%d" % (round - 1)])
                self.assertEqual(self.kept(), "localStorage,IndexedDB,CacheStorage")
                self.assertEqual(end(app), 0)
        app, sent = self.sign_in("cookies", "4")
        self.assertEqual(sorted((sent or "").split("; ")), ["c=v2", "session=3"])
        self.assertEqual(app.quit(), 0)

        self.assertEqual(self.mode("webdata", "cookies.sqlite"), 0o600)
        # Everything the engine keeps for the site, HSTS and the HTTP cache included, is the user's only.
        for top in (self.desktop.data_file(IDENTIFIER, "webdata"),
                    os.path.join(self.desktop.env["XDG_CACHE_HOME"], IDENTIFIER)):
            self.assertEqual(stat.S_IMODE(os.stat(top).st_mode), 0o700)
            for folder, folders, files in os.walk(top):
                for name in folders + files:
                    path = os.path.join(folder, name)
                    with self.subTest(path):
                        self.assertEqual(stat.S_IMODE(os.lstat(path).st_mode) & 0o077, 0)

    def test_private_browsing_keeps_nothing(self):
        app, sent = self.sign_in("cookies_incognito", "1", quit=True)
        self.assertEqual(app.wait(), 0)
        app, sent = self.sign_in("cookies_incognito", "2")
        self.assertIsNone(sent)
        self.assertEqual(self.kept(), "")
        self.assertEqual(app.quit(), 0)
        self.assertFalse(os.path.exists(self.desktop.data_file(IDENTIFIER, "webdata")))
        self.assertFalse(os.path.exists(os.path.join(self.desktop.env["XDG_CACHE_HOME"], IDENTIFIER)))


if __name__ == "__main__":
    import unittest
    unittest.main()
