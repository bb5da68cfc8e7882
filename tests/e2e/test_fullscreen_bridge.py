"""Page fullscreen in the real app: the window takes the screen, the element covers it, and every way out
(the page, Escape, the window manager) gives the window and the element their places back."""

import os
import subprocess
import unittest

from harness import PAGES_PORT, DrivenAppCase, wait_for

PAGE = "http://127.0.0.1:%d/fullscreen_video.html" % PAGES_PORT
SCREEN = (1280, 800)
GREEN, ORANGE, BLACK = "#00a000", "#e67800", "#000000"  # the player's picture, its controls, the fullscreen backdrop

RECT = "const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.width, r.height]"
PLACE = """
const player = document.getElementById('player');
return [player.parentNode.id, player.nextElementSibling && player.nextElementSibling.id, player.className,
        document.body.className,
        ['padding', 'margin-top', 'margin-bottom', 'background-color', 'width'].map((n) => player.style.getPropertyValue(n))]
"""


class FullscreenBridge(DrivenAppCase):
    """One app for the whole class; every test starts on a freshly loaded page in a window that is not fullscreen."""

    loads = 0

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.normal = cls.desktop.window_geometry(cls.window)

    def setUp(self):
        self.assertNotEqual(self.normal, SCREEN)
        FullscreenBridge.loads += 1
        self.driver.navigate("%s?load=%d" % (PAGE, FullscreenBridge.loads))
        wait_for(lambda: self.js("return Object.getOwnPropertyDescriptor(document, 'fullscreenElement') !== undefined"),
                 what="the fullscreen bridge")
        self.js("""
            window.changes = [];
            for (const type of ['fullscreenchange', 'webkitfullscreenchange'])
              document.addEventListener(type, () => changes.push([type, document.fullscreenElement && document.fullscreenElement.id]));""")
        self.addCleanup(self.leave_window_fullscreen)
        self.normal_viewport = self.viewport()

    def leave_window_fullscreen(self):
        if self.desktop.window_geometry(self.window) != self.normal:
            self.wm_leave_fullscreen()
            wait_for(lambda: self.desktop.window_geometry(self.window) == self.normal, what="the window to leave fullscreen")

    def js(self, script, *args):
        return self.driver.execute(script, *args)

    def element(self, id):
        return self.js("return document.getElementById(arguments[0])", id)

    def rect(self, id):
        return self.js(RECT, self.element(id))

    def wm_leave_fullscreen(self):
        subprocess.run(["wmctrl", "-i", "-r", self.window, "-b", "remove,fullscreen"], env=self.desktop.env, check=True)

    def viewport(self):
        return self.js("return [innerWidth, innerHeight]")

    def request(self, script):
        self.js("return %s.requestFullscreen()" % script)
        wait_for(lambda: self.desktop.window_geometry(self.window) == SCREEN,
                 what="the window to fill the screen, got %s" % (self.desktop.window_geometry(self.window),))
        # The web view learns its new size a moment after the window.
        wait_for(lambda: self.viewport() == list(SCREEN), what="the page to see the whole screen")

    def wait_normal_window(self):
        wait_for(lambda: self.desktop.window_geometry(self.window) == self.normal,
                 what="the window's size back, got %s" % (self.desktop.window_geometry(self.window),))
        wait_for(lambda: self.viewport() == self.normal_viewport, what="the page's viewport back")

    def pixels(self, points):
        """The colours on screen at the given points, read from one screenshot."""
        path = os.path.join(self.desktop.home, "fullscreen.png")
        self.desktop.screenshot(path)
        format_ = " ".join("%%[hex:p{%d,%d}]" % point for point in points)
        values = subprocess.run(["convert", path, "-format", format_, "info:"],
                                capture_output=True, text=True, check=True).stdout.split()
        return ["#" + value[:6].lower() for value in values]

    def assertScreen(self, expected):
        points, colours = list(expected), list(expected.values())
        seen = []
        try:
            wait_for(lambda: seen.append(self.pixels(points)) or seen[-1] == colours)
        except AssertionError:
            self.fail("screen at %s: expected %s, got %s" % (points, colours, seen[-1]))

    def assertPageLeft(self, place, player_rect):
        self.assertIsNone(self.js("return document.fullscreenElement"))
        self.assertEqual(self.js(PLACE), place)
        self.assertEqual(self.rect("player"), player_rect)
        self.assertEqual(self.js("return changes.splice(0)"),
                         [["fullscreenchange", None]] * 2 + [["webkitfullscreenchange", None]] * 2)

    def test_a_player_fills_the_screen_and_exit_gives_back_the_window_and_its_place(self):
        place, player_rect = self.js(PLACE), self.rect("player")
        self.assertEqual(place, ["column", "after", "", "", ["8px", "4px", "", "rgb(68, 68, 68)", ""]])
        self.request("document.getElementById('player')")
        self.assertEqual(self.js("return [document.fullscreenElement.id, document.webkitFullscreenElement.id, "
                                 "document.body.lastElementChild.id, getComputedStyle(document.body).overflow]"),
                         ["player", "player", "player", "hidden"])
        self.assertEqual(self.js("return changes.splice(0)"),
                         [["fullscreenchange", "player"]] * 2 + [["webkitfullscreenchange", "player"]] * 2)
        # The player and the video in it cover the viewport; the video on the page outside it does not grow.
        self.assertEqual(self.rect("player"), [0, 0, 1280, 800])
        self.assertEqual(self.rect("clip"), [0, 0, 1280, 800])
        self.assertEqual(self.rect("loose")[2:], [160, 90])
        # Picture from edge to edge with the controls along the bottom: nothing of the page shows.
        self.assertScreen({(2, 2): GREEN, (640, 400): GREEN, (1277, 757): GREEN,
                           (2, 797): ORANGE, (1277, 797): ORANGE})

        # What a player does on the change; exit puts back the inline values it had before.
        self.js("Object.assign(document.getElementById('player').style, "
                "{padding: '0px', margin: '0px', background: 'black', width: '1280px'})")
        self.js("return document.exitFullscreen()")
        self.wait_normal_window()
        self.assertPageLeft(place, player_rect)

    def test_the_body_is_styled_in_place_and_its_videos_keep_their_size(self):
        self.request("document.body")
        self.assertEqual(self.js("return [document.fullscreenElement === document.body, "
                                 "document.body.parentNode === document.documentElement]"), [True, True])
        self.assertEqual(self.rect("loose")[2:], [160, 90])
        self.assertEqual(self.rect("clip")[2:], [160, 90])
        self.assertEqual(self.js(RECT, self.js("return document.body")), [0, 0, 1280, 800])
        self.assertScreen({(1270, 790): BLACK})
        self.js("return document.exitFullscreen()")
        self.wait_normal_window()
        self.assertEqual(self.js("return [document.fullscreenElement, document.body.className, "
                                 "getComputedStyle(document.body).backgroundColor]"), [None, "", "rgb(255, 255, 255)"])

    def test_escape_leaves_fullscreen_and_the_page_never_hears_it(self):
        place, player_rect = self.js(PLACE), self.rect("player")
        self.request("document.getElementById('player')")
        self.js("changes.length = 0")
        # A slide deck's own key handlers, in the capture phase and at the document.
        self.js("window.keysHeard = [];"
                "for (const [target, capture] of [[window, true], [document, false]])"
                "  for (const type of ['keydown', 'keyup'])"
                "    target.addEventListener(type, (e) => keysHeard.push(type + ' ' + e.key), capture);")
        subprocess.run(["xdotool", "windowactivate", "--sync", self.window, "key", "Escape"], env=self.desktop.env, check=True)
        wait_for(lambda: self.js("return document.fullscreenElement") is None, what="Escape to end fullscreen")
        self.wait_normal_window()
        self.assertPageLeft(place, player_rect)
        self.assertEqual(self.js("return keysHeard"), [])
        # Without fullscreen, Escape is the page's.
        subprocess.run(["xdotool", "key", "Escape"], env=self.desktop.env, check=True)
        wait_for(lambda: self.js("return keysHeard.length") == 4, what="the page's own Escape")

    def test_leaving_through_the_window_manager_ends_page_fullscreen(self):
        place, player_rect = self.js(PLACE), self.rect("player")
        self.request("document.getElementById('player')")
        self.js("changes.length = 0")
        self.wm_leave_fullscreen()
        wait_for(lambda: self.js("return document.fullscreenElement") is None,
                 what="page fullscreen to end")
        self.wait_normal_window()
        self.assertPageLeft(place, player_rect)


if __name__ == "__main__":
    unittest.main()
