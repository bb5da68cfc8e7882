"""Find in page in the real app: real key presses open the panel, typed text is counted and highlighted by the
engine, the keys step through the matches and Escape takes everything away; a page with its own find keeps Ctrl+F."""

import os
import subprocess
import unittest

from harness import PAGES_PORT, DrivenAppCase, wait_for

PAGE = "http://127.0.0.1:%d/find.html" % PAGES_PORT
WHITE = (255, 255, 255)
MATCH = (255, 231, 113)  # rgba(255, 214, 10, 0.58) over white
ACTIVE = (255, 157, 11)  # rgba(255, 149, 0, 0.9) over the match colour: the engine paints both

PANEL_STATE = """
const panel = document.getElementById('kelo-find-panel');
if (!panel) return null;
return {visible: panel.getAttribute('data-visible'), display: getComputedStyle(panel).display,
        focused: document.activeElement === panel.querySelector('input'),
        input: panel.querySelector('input').value,
        counter: panel.querySelector('[data-kelo-find-counter]').textContent,
        status: panel.querySelector('[data-kelo-find-status]').textContent};
"""
HIGHLIGHTS = """
const supported = typeof CSS !== 'undefined' && !!CSS.highlights && typeof Highlight === 'function';
const size = (name) => supported && CSS.highlights.has(name) ? CSS.highlights.get(name).size : 0;
return {supported, match: size('kelo-find-match'), active: size('kelo-find-active'),
        marks: document.querySelectorAll('mark').length,
        firstNodes: document.getElementById('first').childNodes.length};
"""
# The viewport point just inside the top-left corner of the active match.
ACTIVE_POINT = """
const ranges = [...CSS.highlights.get('kelo-find-active')];
const r = ranges[0].getBoundingClientRect();
return [Math.round(r.left + 1), Math.round(r.top + 2), window.scrollY];
"""


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


def near(actual, expected, tolerance=6):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


class FindPanel(DrivenAppCase):
    """One app for the whole class; every test starts on a freshly loaded page with the keyboard in the page."""

    loads = 0

    variant = "find"

    def open(self, query=""):
        FindPanel.loads += 1
        self.driver.navigate("%s?load=%d%s" % (PAGE, FindPanel.loads, query))
        wait_for(lambda: self.js("return document.readyState === 'complete' && typeof window.keloFind === 'object'"),
                 what="the find module")
        # Keys go to the focused widget: the window first, then a click on an empty part of the page.
        self.desktop.x("xdotool", "windowactivate", "--sync", self.window)
        self.desktop.x("xdotool", "mousemove", "--window", self.window, "600", "700", "click", "1")
        wait_for(lambda: self.js("return document.hasFocus()"), what="the keyboard in the page")

    def js(self, script, *args):
        return self.driver.execute(script, *args)

    def key(self, *keys):
        self.desktop.x("xdotool", "key", "--clearmodifiers", *keys)

    def panel(self):
        return self.js(PANEL_STATE)

    def wait_counter(self, counter):
        seen = []
        try:
            wait_for(lambda: seen.append(self.panel()) or (seen[-1] or {}).get("counter") == counter)
        except AssertionError:
            self.fail("counter %r expected, panel was %r" % (counter, seen[-1]))

    def screen_colours(self, points):
        """Colours on screen at viewport points of the page, from one screenshot."""
        info = self.desktop.x("xwininfo", "-id", self.window)
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        left, top = int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])
        path = os.path.join(self.desktop.home, "find.png")
        self.desktop.screenshot(path)
        fmt = " ".join("%%[hex:p{%d,%d}]" % (left + x, top + y) for x, y in points)
        values = subprocess.run(["convert", path, "-format", fmt, "info:"],
                                capture_output=True, text=True, check=True).stdout.split()
        return [rgb("#" + value[:6]) for value in values]

    def test_keys_open_count_step_and_close(self):
        self.open()
        self.assertIsNone(self.panel())
        self.key("ctrl+f")
        wait_for(lambda: (self.panel() or {}).get("focused"), what="the panel with the keyboard")
        self.assertEqual(self.panel(), {"visible": "true", "display": "flex", "focused": True, "input": "",
                                        "counter": "0/0", "status": ""})

        self.desktop.x("xdotool", "type", "--delay", "30", "apple")
        self.wait_counter("1/5")  # the field's and the hidden paragraph's apples are not counted
        highlights = self.js(HIGHLIGHTS)
        self.assertTrue(highlights["supported"], "WebKitGTK without the CSS highlight API")
        # The engine paints the highlights; the page's nodes stay as they were.
        self.assertEqual(highlights, {"supported": True, "match": 5, "active": 1, "marks": 0, "firstNodes": 1})

        x, y, _ = self.js(ACTIVE_POINT)
        # The second match ("apples") sits in the same line, to the right of the first.
        second = self.js("return [...CSS.highlights.get('kelo-find-match')].map((r) => r.getBoundingClientRect())"
                         ".map((r) => [Math.round(r.left + 1), Math.round(r.top + 2)])[1]")
        active, other = self.screen_colours([(x, y), tuple(second)])
        self.assertTrue(near(active, ACTIVE), "active match painted %s" % (active,))
        self.assertTrue(near(other, MATCH), "other match painted %s" % (other,))
        if os.environ.get("KELO_E2E_SHOTS"):
            self.desktop.screenshot(os.path.join(os.environ["KELO_E2E_SHOTS"], "find_panel.png"))

        # Page text added while the panel is open is counted.
        self.js("const p = document.createElement('p'); p.textContent = 'apple pie'; "
                "document.getElementById('first').after(p)")
        self.wait_counter("1/6")

        steps = [
            # [keys, counter after them]
            (["ctrl+g"], "2/6"),
            (["Return"], "3/6"),
            (["ctrl+shift+g"], "2/6"),
            (["shift+Return"], "1/6"),
            (["ctrl+shift+g"], "6/6"),  # wraps to the last, far down the page
        ]
        for keys, counter in steps:
            self.key(*keys)
            self.wait_counter(counter)
        _, y, scroll = self.js(ACTIVE_POINT)
        self.assertGreater(scroll, 1000)
        self.assertTrue(0 < y < self.js("return innerHeight"), "the last match is in view")
        self.key("ctrl+g")
        self.wait_counter("1/6")
        self.assertLess(self.js("return scrollY"), 200)

        x, y, _ = self.js(ACTIVE_POINT)
        self.key("Escape")
        wait_for(lambda: self.panel()["display"] == "none", what="the panel to close")
        closed = self.panel()
        self.assertEqual([closed[name] for name in ("visible", "focused", "input", "counter")],
                         [None, False, "apple", "0/0"])
        self.assertEqual(self.js(HIGHLIGHTS), {"supported": True, "match": 0, "active": 0, "marks": 0, "firstNodes": 1})
        wait_for(lambda: near(self.screen_colours([(x, y)])[0], WHITE), what="the highlight to go")

        # Opened again, it finds the same text.
        self.key("ctrl+f")
        self.wait_counter("1/6")

    def test_a_query_without_matches_says_so(self):
        self.open()
        self.key("ctrl+f")
        wait_for(lambda: (self.panel() or {}).get("focused"), what="the panel with the keyboard")
        self.desktop.x("xdotool", "type", "--delay", "30", "plum")
        wait_for(lambda: self.panel()["status"] == "No results", what="No results")
        self.assertEqual(self.panel()["counter"], "0/0")

    def test_a_page_with_its_own_find_keeps_ctrl_f(self):
        self.open("&own-find")
        self.key("ctrl+f")
        wait_for(lambda: self.js("return document.body.dataset.ownFind") == "1", what="the page's find")
        self.assertIsNone(self.panel())


if __name__ == "__main__":
    unittest.main()
