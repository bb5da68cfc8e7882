"""What the window manager shows as a window's title, and what the build puts into every page:
a title that follows the page unless one is configured, popups named after their host, the
login item the app keeps, and the injected script and style."""

import os
import unittest

from harness import PAGES_PORT as PORT, App, DesktopCase, WebDriver, wait_for

BASE = "http://127.0.0.1:%d/" % PORT
IDENTIFIER = "org.kelo.e2e"
PRODUCT = "Kelo Test"


class Titles(DesktopCase):
    def drive(self, variant):
        self.driver = WebDriver(self.desktop, variant)
        self.addCleanup(self.driver.close)
        pid = wait_for(self.driver.app_pid, what="the app process")
        return wait_for(lambda: self.desktop.visible_windows(pid), what="the main window")[0]

    def title(self, window):
        return self.desktop.x("xdotool", "getwindowname", window).rstrip("\n")

    def test_without_a_configured_title_the_window_follows_its_page(self):
        window = self.drive("popups")
        wait_for(lambda: self.title(window) == "Kelo test page", what="the page's title, got %r" % self.title(window))
        for page_title, shown in [("Inbox (2)", "Inbox (2)"), ("", PRODUCT), ("   ", PRODUCT), ("Inbox", "Inbox")]:
            self.driver.execute("document.title = arguments[0]", page_title)
            wait_for(lambda: self.title(window) == shown, what="%r for the title %r" % (shown, page_title))
        self.driver.navigate(BASE + "second.html")
        wait_for(lambda: self.title(window) == "Second page", what="the next page's title")

        # A popup keeps its host's name, whatever its page is called.
        self.driver.on_click("window.site = window.open(arguments[0])", BASE + "child.html")
        handle = wait_for(lambda: [h for h in self.driver.handles() if h != self.driver.main_handle],
                          what="the popup")[0]
        self.driver.call("POST", "/window", {"handle": handle})
        wait_for(lambda: self.driver.execute("return document.readyState + document.title") == "completeChild",
                 what="the popup's page")
        wait_for(lambda: sorted(self.titles()) == ["127.0.0.1", "Second page"], what="the popup named after its host")

    def titles(self):
        return [(line.split(None, 3) + [""])[3] for line in self.desktop.x("wmctrl", "-l").splitlines()]

    def test_a_configured_title_stays(self):
        window = self.drive("titled")
        wait_for(lambda: self.driver.execute("return document.readyState") == "complete", what="the page")
        self.assertEqual(self.title(window), "Fixed Title")
        self.driver.execute("document.title = 'Changed'")
        self.driver.navigate(BASE + "second.html")
        self.assertEqual(self.title(window), "Fixed Title")


class BuildInputs(DesktopCase):
    def test_injected_files_run_in_every_page_once(self):
        driver = WebDriver(self.desktop, "titled")
        self.addCleanup(driver.close)
        for page in ("index.html", "second.html"):
            driver.navigate(BASE + page)
            self.assertEqual(driver.execute("return window.keloInjectedRuns"), 1)
            self.assertEqual(driver.execute(
                "return getComputedStyle(document.documentElement).getPropertyValue('--kelo-injected').trim()"),
                '"style"')

    def test_the_login_item_follows_the_setting(self):
        entry = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "autostart", IDENTIFIER + ".desktop")
        app = App(self.desktop, "titled")
        self.addCleanup(app.kill)
        wait_for(lambda: os.path.exists(entry), what="the autostart entry")
        with open(entry) as f:
            text = f.read()
        self.assertIn("Exec=" + os.path.realpath(app.process.args[0]) + "\n", text)
        self.assertIn("Name=" + PRODUCT + "\n", text)
        app.quit()
        # The app without it takes the entry away.
        other = App(self.desktop, "basic")
        self.addCleanup(other.kill)
        wait_for(lambda: not os.path.exists(entry), what="the entry to go")
        self.assertEqual(os.listdir(os.path.dirname(entry)), [])


if __name__ == "__main__":
    unittest.main()
