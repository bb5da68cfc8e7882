"""Site permissions in the real app, with the engine's mock cameras and microphones: a page's request is
asked in a bar over the page naming who asks and for what, the answer reaches the page, is kept across
runs until the user forgets it, and is what the page's permission queries see.

The app runs with --automation but no WebDriver session: its views then capture from the mock devices, and
the engine still asks the app (a session would answer capture requests itself). Everything is done with
the pointer and the keyboard; the page's title tells what came of each click."""

import json
import os
import re
import subprocess
import unittest

from harness import PAGES_PORT, App, DesktopCase, PageServer, wait_for

SITE = "127.0.0.1:%d" % PAGES_PORT
IDENTIFIER = "org.kelo.e2e"  # tests/e2e/manifest.json
MOCK_TRACKS = "Mock audio device 1, Mock video device 1"
ASKING = "[Kelo] Asking: "
# Where the page's buttons are, in the page; the frame's own sit at (10, 110) plus theirs.
BUTTONS = {"both": (90, 30), "camera": (260, 30), "loop": (430, 30), "query": (600, 30), "away": (770, 30), "screen": (940, 30),
           "frame": (90, 80), "frame camera": (100, 140), "frame query": (270, 140)}


class Permissions(DesktopCase):
    def setUp(self):
        super().setUp()
        self.other = PageServer(PAGES_PORT + 1)  # localhost: another site than 127.0.0.1
        self.addCleanup(self.other.stop)
        self.start()

    def start(self):
        self.app = App(self.desktop, "permissions", ["--automation"])
        self.addCleanup(self.app.kill)
        self.window = wait_for(lambda: self.desktop.visible_windows(self.app.process.pid), what="the window")[0]
        self.wait_said("ready")

    def restart(self):
        self.assertEqual(self.app.quit(), 0)
        self.start()

    def x(self, *command):
        return subprocess.run(["xdotool", *command], env=self.desktop.env, check=True, capture_output=True,
                              text=True).stdout

    def title(self):
        """What the page last said, and the page's height."""
        match = re.fullmatch(r"(.*) #(\d+)", self.x("getwindowname", self.window).strip())
        return (match.group(1), int(match.group(2))) if match else (None, 0)

    def said(self):
        return self.title()[0]

    def wait_said(self, text):
        try:
            wait_for(lambda: self.said() == text, what="the page to say " + text)
        except AssertionError as error:
            raise AssertionError("%s; it says %r" % (error, self.said())) from None

    def height(self):
        return self.desktop.window_geometry(self.window)[1]

    def bar_height(self):
        """The height of what stands over the page: 0 when the page has the whole window."""
        return self.height() - self.title()[1]

    def click(self, button):
        x, y = BUTTONS[button]
        self.x("windowactivate", "--sync", self.window, "mousemove", "--window", self.window, str(x),
               str(y + self.bar_height()), "click", "1")

    def questions(self):
        return [line[len(ASKING):].rstrip("\n") for line in self.app.output().splitlines() if line.startswith(ASKING)]

    def wait_question(self, question, count=1):
        wait_for(lambda: self.questions().count(question) == count, what="the question " + question)
        wait_for(lambda: self.bar_height() > 20, what="the bar over the page")

    def answer(self, button):
        """A person's click on the bar's Allow or Deny, at its right end."""
        width = self.desktop.window_geometry(self.window)[0]
        x = width - {"Allow": 45, "Deny": 115}[button]
        self.x("windowactivate", "--sync", self.window, "mousemove", "--window", self.window, str(x),
               str(self.bar_height() // 2), "click", "1")
        wait_for(lambda: self.bar_height() == 0, what="the bar to go")

    def screenshot(self, name):
        self.desktop.screenshot(os.path.join(os.environ.get("KELO_SCREENSHOTS", self.desktop.home), name))

    def remembered(self):
        """The answers file's answers, as (origin, permission, allowed)."""
        with open(self.desktop.data_file(IDENTIFIER, "site-permissions.json")) as answers:
            return [(a["origin"], a["permission"], a["allowed"]) for a in json.load(answers)["answers"]]

    def dialogs(self):
        return subprocess.run(["xdotool", "search", "--name", "^Site Permissions$"], env=self.desktop.env,
                              capture_output=True, text=True).stdout.split()

    def forget(self, answers):
        """Site Permissions… from the application menu (a lone Alt shows its bar): Forget on the first row, which
        leaves the rest of `answers`, then Forget All."""
        self.x("windowactivate", "--sync", self.window, "key", "--delay", "150", "alt", "F10", "Down", "Down",
               "Return")
        dialog = wait_for(self.dialogs, what="the dialog")[0]
        self.screenshot("site-permissions.png")
        width, height = self.desktop.window_geometry(dialog)
        self.x("windowactivate", "--sync", dialog, "mousemove", "--window", dialog, str(width - 50), "30", "click", "1")
        wait_for(lambda: self.remembered() == answers[1:], what="the first answer to be forgotten")
        self.x("mousemove", "--window", dialog, str(width - 140), str(height - 25), "click", "1")
        wait_for(lambda: self.remembered() == [], what="every answer to be forgotten")
        self.x("windowactivate", "--sync", dialog, "key", "Escape")
        wait_for(lambda: not self.dialogs(), what="the dialog to close")

    def test_allowed_media_gives_the_tracks_is_kept_across_runs_and_can_be_forgotten(self):
        self.click("both")
        self.wait_question(SITE + " wants to use your camera and microphone")
        self.screenshot("permission-bar.png")
        self.answer("Allow")
        self.wait_said(MOCK_TRACKS)
        self.click("query")
        self.wait_said("camera granted")
        answers = [("http://" + SITE, "camera", True), ("http://" + SITE, "microphone", True)]
        self.assertEqual(self.remembered(), answers)

        # The next run remembers: the tracks at once, no question.
        self.restart()
        self.click("both")
        self.wait_said(MOCK_TRACKS)
        self.assertEqual(self.questions(), [])

        # Forgotten, it is asked again. Within a run the engine keeps its own grant for a while and answers
        # from it without asking the app, so the forgetting shows in the next run.
        self.forget(answers)
        self.restart()
        self.click("query")
        self.wait_said("camera prompt")
        self.click("camera")
        self.wait_question(SITE + " wants to use your camera")
        self.answer("Deny")
        self.wait_said("NotAllowedError")

    def test_denied_media_is_refused_now_and_later_without_asking_again(self):
        self.click("camera")
        self.wait_question(SITE + " wants to use your camera")
        self.answer("Deny")
        self.wait_said("NotAllowedError")
        self.click("query")
        self.wait_said("camera denied")
        self.click("away")
        self.wait_said("ready")
        self.click("camera")
        self.wait_said("NotAllowedError")
        self.assertEqual(self.questions(), [SITE + " wants to use your camera"])

    def test_screen_sharing_is_asked_too(self):
        self.click("screen")
        self.wait_question(SITE + " wants to share your screen or a window")
        self.answer("Allow")
        self.wait_said("Mock screen device 1")
        self.assertEqual(self.remembered(), [("http://" + SITE, "screen", True)])

    def test_a_page_asking_in_a_loop_gets_one_question(self):
        self.click("loop")
        self.wait_question(SITE + " wants to use your camera")
        self.answer("Allow")
        self.wait_said("granted 100 of 100")
        self.assertEqual(self.questions(), [SITE + " wants to use your camera"])

    def test_a_page_that_goes_away_takes_its_question_with_it(self):
        self.click("camera")
        self.wait_question(SITE + " wants to use your camera")
        # Off the page by its own link, under the bar: the bar goes with the page.
        self.click("away")
        wait_for(lambda: self.bar_height() == 0, what="the bar to go with the page")
        self.wait_said("ready")

    def test_a_frame_of_another_site_is_asked_in_the_name_of_the_page_that_lets_it_in(self):
        self.click("frame")
        self.wait_said("frame loaded")
        # For capture the engine names no frame: the page that let the frame use the camera is asked, and
        # its answer is the frame's, in its permission queries too.
        self.click("frame camera")
        self.wait_question(SITE + " wants to use your camera")
        self.answer("Allow")
        self.wait_said("frame: Mock video device 1")
        self.click("frame query")
        self.wait_said("frame: camera granted")
        self.assertEqual(self.remembered(), [("http://" + SITE, "camera", True)])


if __name__ == "__main__":
    unittest.main()
