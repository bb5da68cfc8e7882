"""A page, or any frame in it, acts outside itself only on a person's click: launches of the desktop's
default application and new windows, one per click, whatever the page's scripts send."""

import unittest

from harness import wait_for
from test_links import LinkCase

FORGED = "https://example.org/forged"


class Consent(LinkCase):
    def frame_ready(self):
        wait_for(lambda: self.driver.execute("return document.getElementById('frame').contentWindow.length === 0"),
                 what="the frame")
        self.driver.switch_to_frame("#frame")
        try:
            wait_for(lambda: self.driver.execute("return document.readyState") == "complete", what="the frame's page")
        finally:
            self.driver.switch_to_frame(None)

    def click_away_in_the_frame(self):
        """A real click on the frame's outside link, and its launch: calls are answered in order, so what the
        page sent before it has been answered too."""
        self.driver.real_click("#away", frame="#frame")
        self.wait_opened("https://example.org/from-frame")

    def windows(self):
        return len(self.desktop.visible_windows(self.driver.app_pid()))

    def test_nothing_launches_without_a_click_and_one_click_launches_once(self):
        self.open_links()
        self.frame_ready()
        # A frame of another site forges the frame bridge's message, opens and clicks links by script.
        self.driver.switch_to_frame("#frame")
        try:
            self.driver.execute("""
                for (let i = 0; i < 30; i++) window.top.postMessage({ type: "kelo:frame-external-link", url: arguments[0] + i }, "*");
                window.open(arguments[0] + "-open");
                const link = document.createElement("a");
                link.href = arguments[0] + "-click";
                document.body.append(link);
                link.click();
            """, FORGED)
        finally:
            self.driver.switch_to_frame(None)
        # The top page itself, with no click.
        self.driver.execute("window.open(arguments[0] + '-top'); window.__KELO__.opener.open('mailto:a@example.org')", FORGED)
        self.click_away_in_the_frame()
        self.assertEqual(self.opened(), ["https://example.org/from-frame"])

        # One click is one launch, however many the page asks for in it.
        self.driver.on_click("for (let i = 0; i < 10; i++) window.__KELO__.opener.open('mailto:n' + i + '@example.org')")
        self.click_away_in_the_frame()
        self.assertEqual(self.opened(), ["https://example.org/from-frame", "mailto:n0@example.org",
                                         "https://example.org/from-frame"])

    def test_windows_open_only_on_a_click_one_per_click(self):
        self.open_links()
        before, handles = self.windows(), len(self.driver.handles())
        self.driver.execute("for (let i = 0; i < 30; i++) window.open('')")
        opened = self.driver.on_click("const made = []; for (let i = 0; i < 30; i++) made.push(window.open('')); "
                                      "return made.filter(Boolean).length")
        self.assertEqual(opened, 1)
        wait_for(lambda: self.windows() == before + 1, what="the one window")
        self.assertEqual(len(self.driver.handles()), handles + 1)

    def test_a_sign_in_popup_of_another_site_opens_as_a_popup_and_answers_its_opener(self):
        page = self.open_links()
        before = self.windows()
        self.driver.on_click("""
            window.addEventListener("message", (event) => { window.token = event.data.token; });
            window.open(arguments[0] + "/oauth/authorize.html?client=kelo", "signin", "width=500,height=600");
        """, "http://localhost:%d" % self.other.server.server_address[1])
        wait_for(lambda: self.driver.execute("return window.token") == "t0k3n", what="the token from the popup")
        self.assertEqual(self.windows(), before + 1)
        self.assertEqual(self.driver.url(), page)


if __name__ == "__main__":
    unittest.main()
