"""A page, or any frame in it, acts outside itself only on a person's click: launches of the desktop's
default application and new windows, one per click, whatever the page's scripts send."""

import os
import subprocess
import unittest

from harness import wait_for
from test_links import LinkCase

FORGED = "https://example.org/forged"


class Consent(LinkCase):
    def click_away_in_the_frame(self):
        """A real click on the frame's outside link, and its launch: calls are answered in order, so what the
        page sent before it has been answered too."""
        away = "https://example.org/from-frame"
        before = self.opened().count(away)
        self.driver.real_click("#away", frame="#frame")
        wait_for(lambda: self.opened().count(away) > before, what="this click's launch of " + away)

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

    def blob_downloads(self, prefix, count):
        """`count` downloads the page starts by itself, with no click."""
        # Apart, as a page's timer makes them: the engine lets a download navigation cancel one it has not yet started.
        self.driver.execute("""
            const [prefix, count] = arguments;
            for (let i = 1; i <= count; i++) setTimeout(() => {
                const link = document.createElement("a");
                link.href = URL.createObjectURL(new Blob(["file " + i], { type: "text/plain" }));
                link.download = prefix + i + ".txt";
                document.body.append(link);
                link.click();
            }, 300 * i);
        """, prefix, count)

    def answer_the_bar(self, button):
        """A click on the bar's Allow or Block: the bar's last buttons, at its right end."""
        window = self.driver.main_window()
        width, height = self.desktop.window_geometry(window)
        bar = height - self.driver.execute("return window.innerHeight")
        x = width - {"Allow": 50, "Block": 140}[button]
        subprocess.run(["xdotool", "windowactivate", "--sync", window, "mousemove", "--window", window, str(x),
                        str(bar // 2), "click", "1"], env=self.desktop.env, check=True)

    def burst(self):
        return [name for name in self.downloads() if name.startswith(("burst-", "again-", "clicked-"))]

    def test_downloads_without_a_click_after_the_first_wait_for_the_user(self):
        self.open_links()
        inner = self.driver.execute("return window.innerHeight")
        bar_shown = lambda: self.driver.execute("return window.innerHeight") < inner
        self.blob_downloads("burst-", 3)
        wait_for(lambda: "burst-1.txt" in self.downloads(), what="the first download")
        wait_for(bar_shown, what="the bar over the page")
        self.desktop.screenshot(os.path.join(os.environ.get("KELO_SCREENSHOTS", self.desktop.home), "held-downloads.png"))
        self.assertEqual(self.burst(), ["burst-1.txt"])
        # The engine may ask about the last one after the click: the bar then asks again.
        all_three = ["burst-1.txt", "burst-2.txt", "burst-3.txt"]
        wait_for(lambda: self.burst() == all_three or (bar_shown() and self.answer_the_bar("Allow")),
                 interval=0.5, what="the held ones")
        wait_for(lambda: not bar_shown(), what="the bar to go")

        # The page's first without a click is spent: these wait, and the user blocks them.
        self.blob_downloads("again-", 2)
        wait_for(bar_shown, what="the bar again")
        wait_for(lambda: self.driver.execute("return document.querySelectorAll('a[download^=again]').length") == 2,
                 what="the page's last download")
        wait_for(lambda: not bar_shown() or self.answer_the_bar("Block"), interval=0.5, what="the bar to go")
        # A click's download is saved at once; what was blocked never is.
        self.driver.on_click("""
            const link = document.createElement("a");
            link.href = URL.createObjectURL(new Blob(["clicked"], { type: "text/plain" }));
            link.download = "clicked-1.txt";
            document.body.append(link);
            link.click();
        """)
        wait_for(lambda: "clicked-1.txt" in self.downloads(), what="the clicked download")
        self.assertEqual(self.burst(), ["burst-1.txt", "burst-2.txt", "burst-3.txt", "clicked-1.txt"])
    def test_a_page_of_another_site_shows_where_it_is(self):
        page = self.open_links()
        inner = self.driver.execute("return window.innerHeight")
        self.driver.navigate("http://localhost:%d/second.html" % self.other.server.server_address[1])
        wait_for(lambda: self.driver.execute("return window.innerHeight") < inner, what="the origin over the page")
        self.desktop.screenshot(os.path.join(os.environ.get("KELO_SCREENSHOTS", self.desktop.home), "origin.png"))
        self.driver.navigate(page)
        wait_for(lambda: self.driver.execute("return window.innerHeight") == inner, what="the site's page, whole")

    def test_a_popup_is_named_after_the_site_it_shows_wherever_it_goes(self):
        self.open_links()
        other = "http://localhost:%d" % self.other.server.server_address[1]
        self.driver.on_click("window.testPopup = window.open('')")
        wait_for(lambda: "about:blank" in self.titles(), what="the blank popup")
        self.driver.execute("window.testPopup.location = arguments[0]", other + "/second.html")
        wait_for(lambda: "localhost" in self.titles(), what="the popup named after its host")
        self.assertNotIn("about:blank", self.titles())
        self.driver.execute("window.testPopup.close()")

    def titles(self):
        return [(line.split(None, 3) + [""])[3] for line in self.desktop.x("wmctrl", "-l").splitlines()]


if __name__ == "__main__":
    unittest.main()
