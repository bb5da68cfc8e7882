"""The app's state files in its data folder, as other programs, crashes or an attacker may have left them:
the app still starts, never waits on them, never writes through a link planted there, and puts a window
saved off the screen back on it."""

import json
import os
import unittest

from harness import App, DesktopCase

IDENTIFIER = "org.kelo.e2e"


class StateFileCase(DesktopCase):
    def data(self, name):
        path = self.desktop.data_file(IDENTIFIER, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        return path

    def start(self):
        app = App(self.desktop, "basic")
        self.addCleanup(app.kill)
        return app, self.desktop.wait_for_window(app)[0]


class StateFiles(StateFileCase):
    def test_odd_files_in_place_of_the_state_files_do_not_stop_the_start(self):
        os.mkdir(self.data("window-state.json"))
        os.mkfifo(self.data("last-url.txt"))
        os.mkfifo(self.data("title-bar-color.txt"))
        app, _ = self.start()
        self.assertEqual(app.quit(), 0)  # a signal still ends it: nothing waits on a FIFO
        self.assertIn("[Kelo] Could not read the window state: not a regular file", app.output())
        self.assertIn("[Kelo] Could not read the last URL: not a regular file", app.output())

    def test_links_planted_as_state_files_are_replaced_not_written_through(self):
        outside = os.path.join(self.desktop.home, "outside.txt")
        with open(outside, "w") as f:
            f.write("precious")
        for name in ("last-url.txt", "window-state.json", "window-state.json.tmp", "last-url.txt.tmp"):
            os.symlink(outside, self.data(name))
        app, _ = self.start()
        self.assertEqual(app.quit(), 0)  # saves the window state and the address
        with open(outside) as f:
            self.assertEqual(f.read(), "precious")
        for name in ("last-url.txt", "window-state.json"):
            self.assertFalse(os.path.islink(self.data(name)), name)
        with open(self.data("window-state.json")) as f:
            self.assertIn("kelo", json.load(f))



class OffScreen(StateFileCase):
    # Window managers differ in what they let through; without one the app's own placement is all there is.
    window_manager = False

    def test_a_window_saved_off_the_screen_comes_back_onto_it(self):
        with open(self.data("window-state.json"), "w") as f:
            json.dump({"kelo": {"x": -99999, "y": 3000, "width": 2147483647, "height": 2147483647}}, f)
        app, window = self.start()
        x, y = self.desktop.window_origin(window)
        width, height = self.desktop.window_geometry(window)
        self.assertTrue(0 <= x < 1280 and 0 <= y < 800, (x, y))
        self.assertTrue(width <= 1280 and height <= 800, (width, height))
        self.assertGreater(height, 100)
        self.assertEqual(app.quit(), 0)
        with open(self.data("window-state.json")) as f:
            saved = json.load(f)["kelo"]
        self.assertLessEqual(saved["width"], 1280)
        self.assertGreater(saved["height"], 100)


if __name__ == "__main__":
    unittest.main()
