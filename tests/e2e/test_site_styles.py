"""Site styles, theme and title-bar colour in the real app with a transparent title bar: the header bar painted in
the page's colour as the engine resolves it, the window's theme following a page that declares one, and the root
scrollbar hidden."""

import time
import unittest
import urllib.parse

from harness import PAGES_PORT as PORT, DrivenAppCase, wait_for

BASE = "http://127.0.0.1:%d/" % PORT
TOP_COLOUR = BASE + "top_colour.html"  # red logo under the left sample point, the header (?c=) under the others
THEME_COLOUR = BASE + "theme_colour.html"  # transparent, theme-color rgb(0, 150, 80) after one for other media
DARK_THEME = BASE + "dark_theme.html"  # <html class="dark">
SCROLLBARS = BASE + "scrollbars.html"  # a tall page styling its root and inner scrollbars 12px wide
BODY_SCROLLER = BASE + "body_scroller.html"  # the body is the scroll area; every scrollbar 14px wide

DARK_QUERY = "return matchMedia('(prefers-color-scheme: dark)').matches"


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


class SiteStyles(DrivenAppCase):
    """One app for the class; every test starts on a freshly loaded page."""

    loads = 0

    variant = "transparent"

    def open(self, url):
        SiteStyles.loads += 1
        self.driver.navigate("%s%sload=%d" % (url, "&" if "?" in url else "?", SiteStyles.loads))
        wait_for(lambda: self.js("return document.readyState") == "complete", what="the page " + url)

    def js(self, script, *args):
        return self.driver.execute(script, *args)

    def bar_point(self):
        """A screen point inside the header bar: left of the middle, clear of the window buttons."""
        pid = wait_for(self.driver.app_pid, what="the app process")
        window = wait_for(lambda: self.desktop.visible_windows(pid), what="the main window")[0]
        info = self.desktop.x("xwininfo", "-id", window)
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        left, top = int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])
        width, height = int(fields["Width"]), int(fields["Height"])
        bar = height - self.js("return innerHeight")
        self.assertGreater(bar, 10, "a header bar above the page")
        return left + width // 3, top + bar // 2

    def wait_for_bar(self, expected, timeout=30.0, tolerance=2):
        x, y = self.bar_point()
        seen = []

        def painted():
            actual = self.desktop.pixel(x, y)
            seen.append(actual)
            return all(abs(a - e) <= tolerance for a, e in zip(rgb(actual), rgb(expected)))
        try:
            wait_for(painted, timeout=timeout, interval=0.1)
        except AssertionError:
            self.fail("the bar at (%d, %d) is not %s, last %s" % (x, y, expected, seen[-1:]))


class TitleBarColour(SiteStyles):
    def test_the_bar_takes_the_colour_of_the_pages_top_edge(self):
        cases = [
            ("rgb(20, 120, 200)", "#1478c8"),
            ("darkorange", "#ff8c00"),
            ("color(srgb 0.2 0.4 0.6)", "#336699"),
            ("oklch(62.8% 0.2577 29.23)", "#ff0000"),  # sRGB red, written in a syntax only the engine resolves
        ]
        for colour, expected in cases:
            with self.subTest(colour):
                self.open(TOP_COLOUR + "?c=" + urllib.parse.quote(colour))
                self.wait_for_bar(expected)

    def test_a_repaint_by_script_reaches_the_bar(self):
        self.open(TOP_COLOUR)
        self.wait_for_bar("#1478c8")
        # A child of the body: no attribute change the sampler watches, as in a single-page app.
        self.js("document.getElementById('top').style.background = 'rgb(240, 200, 40)'")
        self.wait_for_bar("#f0c828")  # by the periodic check: nothing else tells the app

    def test_a_transparent_page_lends_the_bar_its_theme_color(self):
        self.open(THEME_COLOUR)
        self.wait_for_bar("#009650")


class Theme(SiteStyles):
    def test_the_window_follows_a_page_that_declares_its_theme(self):
        self.open(TOP_COLOUR)
        time.sleep(0.7)  # past the watcher's first check
        self.assertFalse(self.js(DARK_QUERY), "a page without a theme leaves the system's")

        self.open(DARK_THEME)
        wait_for(lambda: self.js(DARK_QUERY), what="the dark theme declared in the markup")

        self.js("document.documentElement.className = 'light'")
        wait_for(lambda: not self.js(DARK_QUERY), what="the light theme set by script")
        self.js("document.documentElement.classList.add('dark')")
        wait_for(lambda: self.js(DARK_QUERY), what="dark winning over light")
        self.js("document.documentElement.className = 'light'")
        wait_for(lambda: not self.js(DARK_QUERY), what="the light theme again")


# What a modal dialog does to the page behind it: the engine makes the page's scrollbars anew.
TOGGLE_OVERFLOW = "document.body.style.overflow = 'hidden'; document.body.offsetWidth; document.body.style.overflow = ''"


class Scrollbar(SiteStyles):
    def test_the_root_scrollbar_is_hidden_and_inner_ones_stay(self):
        self.open(SCROLLBARS)
        style = self.js("const s = document.getElementById('kelo-content-style');"
                        "return s && [s.tagName, s.parentNode === document.head, s.textContent]")
        self.assertEqual(style[:2], ["STYLE", True])
        self.assertTrue(style[2].startswith("html { scrollbar-width: none !important; } "
                                            "html::-webkit-scrollbar { display: none !important; }"))
        widths = ("const inner = document.getElementById('inner');"
                  "return [innerWidth - document.documentElement.clientWidth, inner.offsetWidth - inner.clientWidth]")
        root, inner = self.js(widths)
        self.assertEqual(root, 0, "the page scrolls without a root scrollbar")
        self.assertGreater(inner, 0, "inner scroll areas keep theirs")
        self.js(TOGGLE_OVERFLOW)
        self.assertEqual(self.js(widths)[0], 0, "nor after a modal dialog came and went")
        # The rule is what hides it: without it the page gets its scrollbar back.
        self.js("document.getElementById('kelo-content-style').remove();" + TOGGLE_OVERFLOW)
        wait_for(lambda: self.js(widths)[0] > 0, what="the root scrollbar once the rule is gone")

    def test_a_body_that_is_the_scroll_area_keeps_its_scrollbar(self):
        self.open(BODY_SCROLLER)
        width = "return document.body.offsetWidth - document.body.clientWidth"
        self.assertEqual(self.js(width), 14, "the page's only scrollbar")
        self.js(TOGGLE_OVERFLOW)
        self.assertEqual(self.js(width), 14, "also after a modal dialog came and went")


if __name__ == "__main__":
    unittest.main()
