"""Site permissions in the real app, with the engine's mock cameras and microphones: a page's request is
asked in a bar over the page naming who asks and for what, the answer reaches the page, is kept across
runs until the user forgets it, and is what the page's permission queries see."""

import itertools
import os
import subprocess
import unittest

from harness import PAGES_PORT, DesktopCase, PageServer, WebDriver, free_port, wait_for

SITE = "127.0.0.1:%d" % PAGES_PORT
PAGE = "http://%s/permissions.html" % SITE
BOTH = {"audio": True, "video": True}
CAMERA = {"video": True}
MOCK_TRACKS = ["Mock audio device 1", "Mock video device 1"]
ASKING = "[Kelo] Asking: "


class Permissions(DesktopCase):
    runs = itertools.count()

    def setUp(self):
        super().setUp()
        self.other = PageServer(free_port())
        self.addCleanup(self.other.stop)
        self.start()

    def start(self):
        """The app, its stderr (where, under automation, it logs each question) kept in a file of this run."""
        self.log = os.path.join(self.desktop.home, "app-%d.log" % next(Permissions.runs))
        before = os.environ.get("KELO_DRIVER_LOG")
        os.environ["KELO_DRIVER_LOG"] = self.log
        try:
            self.driver = WebDriver(self.desktop, "basic")
        finally:
            if before is None:
                del os.environ["KELO_DRIVER_LOG"]
            else:
                os.environ["KELO_DRIVER_LOG"] = before
        self.addCleanup(self.driver.close)

    def restart(self):
        self.driver.close()
        self.start()

    def open(self, query=""):
        self.driver.navigate(PAGE + query)
        self.full = self.js("return window.innerHeight")

    def js(self, script, *args):
        return self.driver.execute(script, *args)

    def questions(self):
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return [line[len(ASKING):].rstrip("\n") for line in log if line.startswith(ASKING)]

    def bar_shown(self):
        return self.js("return window.innerHeight") < self.full

    def wait_for_question(self, question):
        wait_for(self.bar_shown, what="the permission bar")
        wait_for(lambda: question in self.questions(), what="the question " + question)

    def answer(self, button):
        """A person's click on the bar's Allow or Deny, at its right end, just above the page."""
        window = self.driver.main_window()
        width, height = self.desktop.window_geometry(window)
        inner = self.js("return window.innerHeight")
        y = height - inner - (self.full - inner) // 2
        x = width - {"Allow": 45, "Deny": 115}[button]
        subprocess.run(["xdotool", "windowactivate", "--sync", window, "mousemove", "--window", window, str(x),
                        str(y), "click", "1"], env=self.desktop.env, check=True)
        wait_for(lambda: not self.bar_shown(), what="the bar to go")

    def outcome(self, constraints, frame=None):
        """What a request of `constraints` comes to, once it has been asked and answered as the test does."""
        self.js("window.ask(arguments[0])", constraints)
        return wait_for(lambda: self.js("return window.outcome"), what="the request's outcome")

    def query(self, name):
        self.js("window.query(arguments[0])", name)
        return wait_for(lambda: self.js("return window.state"), what="the permission state")

    def forget_all(self):
        """Site Permissions… from the app menu (a lone Alt shows the menu bar), then Forget All."""
        window = self.driver.main_window()
        keys = ["alt", "F10", "Down", "Down", "Return"]
        subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "--delay", "120", *keys],
                       env=self.desktop.env, check=True)
        dialog = wait_for(lambda: subprocess.run(["xdotool", "search", "--name", "^Site Permissions$"],
                                                 env=self.desktop.env, capture_output=True,
                                                 text=True).stdout.split(), what="the dialog")[0]
        self.desktop.screenshot(os.path.join(os.environ.get("KELO_SCREENSHOTS", self.desktop.home),
                                             "site-permissions.png"))
        width, height = self.desktop.window_geometry(dialog)
        subprocess.run(["xdotool", "windowactivate", "--sync", dialog, "mousemove", "--window", dialog,
                        str(width - 150), str(height - 25), "click", "1", "key", "Escape"],
                       env=self.desktop.env, check=True)

    def test_allowed_media_gives_the_tracks_is_kept_across_runs_and_can_be_forgotten(self):
        self.open()
        self.js("window.ask(arguments[0])", BOTH)
        self.wait_for_question(SITE + " wants to use your camera and microphone")
        self.desktop.screenshot(os.path.join(os.environ.get("KELO_SCREENSHOTS", self.desktop.home),
                                             "permission-bar.png"))
        self.answer("Allow")
        self.assertEqual(wait_for(lambda: self.js("return window.outcome"), what="the tracks"), MOCK_TRACKS)
        self.assertEqual(self.query("camera"), "granted")
        self.assertEqual(self.query("microphone"), "granted")
        self.assertEqual(self.query("geolocation"), "prompt")

        # The next run remembers: no question, the tracks at once.
        self.restart()
        self.open()
        self.assertEqual(self.outcome(BOTH), MOCK_TRACKS)
        self.assertEqual(self.questions(), [])

        # Forgotten, it is asked again.
        self.forget_all()
        self.open()
        self.assertEqual(self.query("camera"), "prompt")
        self.js("window.ask(arguments[0])", CAMERA)
        self.wait_for_question(SITE + " wants to use your camera")
        self.answer("Deny")
        self.assertEqual(wait_for(lambda: self.js("return window.outcome"), what="the refusal"), "NotAllowedError")

    def test_denied_media_is_refused_now_and_later_without_asking_again(self):
        self.open()
        self.js("window.ask(arguments[0])", CAMERA)
        self.wait_for_question(SITE + " wants to use your camera")
        self.answer("Deny")
        self.assertEqual(wait_for(lambda: self.js("return window.outcome"), what="the refusal"), "NotAllowedError")
        self.assertEqual(self.query("camera"), "denied")
        self.open("?again")
        self.assertEqual(self.outcome(CAMERA), "NotAllowedError")
        self.assertEqual(self.questions(), [SITE + " wants to use your camera"])

    def test_a_page_asking_in_a_loop_gets_one_question(self):
        self.open()
        self.js("window.askMany(100, arguments[0])", CAMERA)
        self.wait_for_question(SITE + " wants to use your camera")
        self.answer("Allow")
        outcomes = wait_for(lambda: (lambda o: o if len(o) == 100 else None)(self.js("return window.outcomes")),
                            what="all hundred outcomes")
        self.assertIn("granted", outcomes)
        self.assertEqual(self.questions(), [SITE + " wants to use your camera"])

    def test_a_page_that_goes_away_takes_its_question_with_it(self):
        self.open()
        self.js("window.ask(arguments[0])", CAMERA)
        self.wait_for_question(SITE + " wants to use your camera")
        self.open("?next")
        wait_for(lambda: not self.bar_shown(), what="the bar to go with the page")

    def test_a_frame_of_another_site_is_asked_under_its_own_origin(self):
        port = self.other.server.server_address[1]
        self.open("?frame=%d" % port)
        wait_for(lambda: self.js("return document.getElementById('frame').contentWindow.length === 0"),
                 what="the frame")
        # The top page's camera is not the frame's: its query names its own origin.
        self.js("window.ask(arguments[0])", CAMERA)
        self.wait_for_question(SITE + " wants to use your camera")
        self.answer("Allow")
        self.driver.switch_to_frame("#frame")
        try:
            self.assertEqual(self.query("camera"), "prompt")
        finally:
            self.driver.switch_to_frame(None)
        self.assertEqual(self.query("camera"), "granted")

        # Storage access is asked in the frame's own name, within the top site.
        self.driver.real_click("#storage", frame="#frame")
        self.wait_for_question("localhost wants to use its cookies and data while you are on 127.0.0.1")
        self.answer("Allow")
        self.driver.switch_to_frame("#frame")
        try:
            self.assertEqual(wait_for(lambda: self.js("return window.storage"), what="the storage access"), "granted")
        finally:
            self.driver.switch_to_frame(None)


if __name__ == "__main__":
    unittest.main()
