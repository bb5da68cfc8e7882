"""The application menu's accelerators in the real app, pressed on the X keyboard: a key reaches the page
first and the menu acts only on a key the page left; a lone Alt shows the hidden menu bar."""

import os
import signal
import subprocess
import time
import unittest

from harness import PAGES_PORT, App, DesktopCase, DrivenAppCase, wait_for

PAGES = "http://127.0.0.1:%d/" % PAGES_PORT
PAGE = PAGES + "menu.html"
HOME = PAGES + "index.html"  # the basic configuration's url


class AppMenu(DrivenAppCase):
    """One app for the class; every test starts on a fresh address of the menu page."""

    loads = 0

    def open(self, query=""):
        AppMenu.loads += 1
        url = "%s?n=%d%s" % (PAGE, AppMenu.loads, query)
        self.driver.navigate(url)
        self.assertEqual(self.js("return window.loads"), 1)
        return url

    def js(self, script, *args):
        return self.driver.execute(script, *args)

    def press(self, *keys):
        subprocess.run(["xdotool", "windowactivate", "--sync", self.window, "key", "--delay", "30", *keys],
                       env=self.desktop.env, check=True)

    def clipboard(self):
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.desktop.env,
                                capture_output=True, text=True, timeout=5)
        return result.stdout if result.returncode == 0 else None

    def page_height(self):
        return self.js("return window.innerHeight")

    def test_ctrl_r_reloads_the_page(self):
        self.open()
        self.press("ctrl+r")
        wait_for(lambda: self.js("return window.loads") == 2, what="the reload")

    def test_a_page_that_takes_ctrl_r_keeps_it(self):
        self.open("&keep")
        self.press("ctrl+r")
        wait_for(lambda: self.js("return window.kept") == 1, what="the page to see Ctrl+R")
        # A key the page leaves reaches the menu within a frame or two; give it far longer.
        time.sleep(1)
        self.assertEqual(self.js("return [window.loads, window.kept]"), [1, 1])
        # The same key on a page that leaves it still reloads: the menu is there, the page came first.
        self.open()
        self.press("ctrl+r")
        wait_for(lambda: self.js("return window.loads") == 2, what="the reload")

    def test_ctrl_l_copies_the_address_shown_now(self):
        url = self.open("#here")
        self.js("history.replaceState(null, '', location.pathname + '?moved=1')")
        self.press("ctrl+l")
        wait_for(lambda: self.clipboard() == PAGE + "?moved=1", what="the address on the clipboard")
        self.assertNotEqual(url, PAGE + "?moved=1")

    def test_ctrl_bracket_goes_back_and_forward(self):
        first = self.open()
        second = self.open()
        self.press("ctrl+bracketleft")
        wait_for(lambda: self.driver.url() == first, what="the step back")
        self.press("ctrl+bracketright")
        wait_for(lambda: self.driver.url() == second, what="the step forward")

    def test_ctrl_shift_h_goes_home(self):
        self.open()
        self.press("ctrl+shift+h")
        wait_for(lambda: self.driver.url() == HOME, what="the configured address")

    def test_a_lone_alt_shows_the_menu_bar(self):
        self.open()
        full = self.page_height()
        self.press("alt")
        wait_for(lambda: self.page_height() < full, what="the menu bar")
        bar = full - self.page_height()
        self.assertTrue(15 < bar < 60, bar)
        shots = os.environ.get("KELO_E2E_SHOTS")
        if shots:
            self.desktop.screenshot(os.path.join(shots, "menu-bar.png"))
        self.press("Escape")
        wait_for(lambda: self.page_height() == full, what="Escape to hide the menu bar")

        # Alt with another key is a shortcut, not a request for the bar.
        self.press("alt+shift")
        time.sleep(0.5)
        self.assertEqual(self.page_height(), full)

        # Alt again hides it, and so does choosing an item.
        self.press("alt")
        wait_for(lambda: self.page_height() < full, what="the menu bar")
        self.press("alt")
        wait_for(lambda: self.page_height() == full, what="a second Alt to hide the menu bar")
        self.press("alt")
        wait_for(lambda: self.page_height() < full, what="the menu bar")
        self.press("ctrl+z")  # Undo: an item of the menu's own, chosen by its key
        wait_for(lambda: self.page_height() == full, what="the item to hide the menu bar")


class ClearCacheRestart(DesktopCase):
    """The site's stored data is gone after Clear Cache & Restart, and the app is back in a new process."""

    BEIGE, RED = "#f4f1e8", "#c00000"  # the page's own colour; its colour once it finds its stored mark

    def our_apps(self):
        """Every process of this variant on our desktop, restarted ones included."""
        found = []
        for pid in subprocess.run(["pgrep", "-f", "kelo-e2e-menu"], capture_output=True, text=True).stdout.split():
            try:
                with open("/proc/%s/environ" % pid, "rb") as environ:
                    if ("HOME=%s\0" % self.desktop.home).encode() in environ.read():
                        found.append(int(pid))
            except OSError:
                pass
        return found

    def stop_our_apps(self):
        for pid in self.our_apps():
            os.kill(pid, signal.SIGTERM)
        wait_for(lambda: not self.our_apps(), what="the apps to end")

    def window_of(self, pid):
        window = wait_for(lambda: self.desktop.visible_windows(pid), what="the window")[0]
        return window

    def page_colour(self, expected):
        wait_for(lambda: self.desktop.pixel(640, 500) == expected, what="the page in " + expected)

    def cookie_of_the_last_load(self):
        return [headers for path, headers in self.server.server.requests if path == "/menu.html?remember"][-1].get("Cookie")

    def test_clears_the_sites_data_and_starts_again(self):
        self.addCleanup(self.stop_our_apps)
        first = App(self.desktop, "menu")
        self.window_of(first.process.pid)
        self.page_colour(self.BEIGE)
        first.quit()

        # Kept across a plain restart: the page finds its mark.
        second = App(self.desktop, "menu")
        window = self.window_of(second.process.pid)
        self.page_colour(self.RED)
        self.assertEqual(self.cookie_of_the_last_load(), "seen=1")
        subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "ctrl+shift+BackSpace"],
                       env=self.desktop.env, check=True)
        self.assertEqual(second.wait(), 0)
        second.stderr.close()

        restarted = wait_for(self.our_apps, what="the app started again")
        self.assertNotIn(second.process.pid, restarted)
        self.window_of(restarted[0])
        self.page_colour(self.BEIGE)
        self.assertIsNone(self.cookie_of_the_last_load())


if __name__ == "__main__":
    unittest.main()
