"""The tray icon, as a tray host on the session bus sees it and clicks it, and the global
activation shortcut, pressed on the X server."""

import json
import os
import subprocess
import time
import unittest

from harness import App, DesktopCase, WebDriver, wait_for
from tray_host import TrayHost

IDENTIFIER = "org.kelo.e2e"
ENGLISH = ["New Window", "Hide", "Show", "Quit"]


class TrayCase(DesktopCase):
    host_first = True
    config = "tray"
    language = None  # LANGUAGE for the app; None: no language set at all

    def setUp(self):
        super().setUp()
        env = self.desktop.env
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
            env.pop(name, None)
        if self.language:
            env["LANGUAGE"] = self.language
        self.host = self.start_host() if self.host_first else None
        self.app = App(self.desktop, self.config)
        self.addCleanup(self.app.kill)

    def start_host(self):
        host = TrayHost(self.desktop.env)
        self.addCleanup(host.stop)
        return host

    def shown(self):
        return self.desktop.visible_windows(self.app.process.pid)

    def item(self):
        item = self.host.next_item()
        self.assertNotIn("error", item)
        return item


class Registration(TrayCase):
    def test_the_item_and_its_english_menu(self):
        item = self.item()
        self.assertEqual(item["service"], "org.kde.StatusNotifierItem-%d-1" % self.app.process.pid)
        properties = item["properties"]
        self.assertEqual((properties["Category"], properties["Id"], properties["Title"], properties["Status"]),
                         ("ApplicationStatus", IDENTIFIER, "Kelo Test", "Active"))
        self.assertIs(properties["ItemIsMenu"], False)
        self.assertEqual(item["menu_path"], properties["Menu"])
        self.assertEqual(item["menu_properties"], {"Version": 3, "Status": "normal", "TextDirection": "ltr",
                                                   "IconThemePath": []})
        self.assertEqual([entry["label"] for entry in item["menu"]], ENGLISH)
        self.assertTrue(all(entry["enabled"] and entry["visible"] for entry in item["menu"]))

        # The configured image, as ARGB pixels: a transparent corner, the icon's blue inside.
        pixmaps = {p["width"]: p for p in properties["IconPixmap"]}
        self.assertIn(64, pixmaps)
        argb = bytes.fromhex(pixmaps[64]["argb"])
        self.assertEqual(len(argb), 64 * 64 * 4)
        pixel = lambda x, y: argb[(y * 64 + x) * 4:(y * 64 + x) * 4 + 4]
        self.assertEqual(pixel(0, 0)[0], 0)
        self.assertEqual(pixel(10, 32), bytes.fromhex("ff2563eb"))
        self.assertNotIn("No tray icon available", self.app.output())


class BuiltInIcon(TrayCase):
    """The configured tray image does not exist and the app is not installed: the program's own icon
    stands in, in the tray and on its windows."""
    config = "tray_no_image"

    def test_the_programs_own_icon_is_the_trays_and_the_windows(self):
        pixmaps = {p["width"]: p for p in self.item()["properties"]["IconPixmap"]}
        argb = bytes.fromhex(pixmaps[64]["argb"])
        self.assertEqual(argb[(32 * 64 + 10) * 4:(32 * 64 + 10) * 4 + 4], bytes.fromhex("ff2563eb"))
        self.assertNotIn("No tray icon available", self.app.output())
        window = wait_for(lambda: (self.shown() or [None])[0], what="the window")
        icons = self.desktop.x("xprop", "-len", "1000000", "-id", window, "-f", "_NET_WM_ICON", "32c", " = $0+", "_NET_WM_ICON")
        values = [int(value) for value in icons.split("=", 1)[1].split(",")]
        sizes = []
        while values:  # width, height, then that many pixels, for each icon
            sizes.append((values[0], values[1]))
            values = values[2 + values[0] * values[1]:]
        sizes = [width for width, height in sizes if width == height]
        self.assertEqual(sorted(sizes), [16, 32, 48, 64, 256])


class LateHost(TrayCase):
    host_first = False

    def test_a_host_that_comes_later_still_gets_the_item(self):
        wait_for(self.shown, what="the window without any tray host")
        host = self.host = self.start_host()
        self.assertEqual([entry["label"] for entry in self.item()["menu"]], ENGLISH)
        self.assertTrue(self.app.alive())
        # A host that restarts is told again.
        host.stop()
        self.host = self.start_host()
        self.assertEqual(self.item()["service"], "org.kde.StatusNotifierItem-%d-1" % self.app.process.pid)


class TraditionalChinese(TrayCase):
    language = "zh_TW:en"

    def test_labels_follow_the_first_language(self):
        self.assertEqual([entry["label"] for entry in self.item()["menu"]], ["新增視窗", "隱藏", "顯示", "結束"])


class Clicks(TrayCase):
    def test_the_icon_toggles_and_the_menu_hides_shows_and_opens(self):
        item = self.item()
        wait_for(self.shown, what="the window")
        self.assertEqual(self.host.activate(item)["error"], None)
        wait_for(lambda: not self.shown(), what="a click on the icon to hide the window")
        self.host.activate(item)
        wait_for(self.shown, what="a second click to show it")

        self.host.click(item, "Hide")
        wait_for(lambda: not self.shown(), what="Hide to hide the window")
        self.host.click(item, "Show")
        wait_for(self.shown, what="Show to show it")
        self.host.click(item, "New Window")
        wait_for(lambda: len(self.shown()) == 2, what="a second window")
        self.host.click(item, "Hide")
        wait_for(lambda: not self.shown(), what="Hide to hide both")
        self.assertTrue(self.app.alive())

    def test_quit_saves_the_window_state_and_exits(self):
        item = self.item()
        wait_for(self.shown, what="the window")
        self.host.click(item, "Hide")
        wait_for(lambda: not self.shown(), what="the window to hide")
        self.host.click(item, "Quit")  # the app may be gone before its answer
        self.assertEqual(self.app.wait(), 0)
        with open(self.desktop.data_file(IDENTIFIER, "window-state.json")) as f:
            saved = json.load(f)
        # Saved with visibility, so by the tray's quit and not only at shutdown.
        self.assertIs(saved["kelo"]["visible"], False)


def pixmap(pixmaps, size=64):
    """The ARGB bytes of the pixmap of this size, and a function giving a pixel's (a, r, g, b)."""
    argb = bytes.fromhex({p["width"]: p for p in pixmaps}[size]["argb"])
    return argb, lambda x, y: tuple(argb[(y * size + x) * 4:(y * size + x) * 4 + 4])


class BadgeCount(DesktopCase):
    """The launcher badge's number drawn on the tray icon, as the tray host reads its pixels."""

    def setUp(self):
        super().setUp()
        self.host = TrayHost(self.desktop.env)
        self.addCleanup(self.host.stop)
        self.driver = WebDriver(self.desktop, "tray")
        self.addCleanup(self.driver.close)

    def badge(self, command, args=None):
        answer = self.driver.execute("""
            return window.__KELO__.invoke(arguments[0], arguments[1]).then(v => ({ok: v}), e => ({rejected: e}));
        """, command, args or {})
        self.assertEqual(answer, {"ok": None})

    def test_the_count_is_drawn_on_the_icon_and_cleared_with_the_badge(self):
        item = self.host.next_item()
        plain, plain_pixel = pixmap(item["properties"]["IconPixmap"])
        red = lambda pixel: pixel == (255, 0xe0, 0x1b, 0x24)
        white = lambda pixel: pixel[0] == 255 and min(pixel[1:]) > 0xf0
        corner = [(x, y) for x in range(32, 64) for y in range(32, 64)]
        self.assertFalse(any(red(plain_pixel(x, y)) for x, y in corner))

        self.badge("set_dock_badge", {"count": 7})
        icon = self.host.next_icon()
        self.assertEqual(icon["IconName"], "")  # a host must take the pixels, not a themed icon
        seven, pixel = pixmap(icon["IconPixmap"])
        self.assertEqual(sorted(p["width"] for p in icon["IconPixmap"]),
                         sorted(p["width"] for p in item["properties"]["IconPixmap"]))
        # A red badge in the lower right corner with a white number on it; the rest as it was.
        self.assertGreater(sum(red(pixel(x, y)) for x, y in corner), 300)
        self.assertGreater(sum(white(pixel(x, y)) for x, y in corner), 20)
        self.assertEqual([pixel(x, y) for x in range(24) for y in range(24)],
                         [plain_pixel(x, y) for x in range(24) for y in range(24)])

        self.badge("increment_dock_badge")
        eight, _ = pixmap(self.host.next_icon()["IconPixmap"])
        self.assertNotEqual(eight, seven)

        self.badge("clear_dock_badge")
        icon = self.host.next_icon()
        self.assertEqual(pixmap(icon["IconPixmap"])[0], plain)
        self.assertEqual(icon["IconName"], item["properties"]["IconName"])

        # A label is no count: nothing is drawn, and the host is not told of a new icon.
        self.badge("set_dock_badge_label", {"label": "new"})
        self.badge("set_dock_badge", {"count": 120})
        self.assertNotEqual(pixmap(self.host.next_icon()["IconPixmap"])[0], plain)  # "99+"


class Shortcut(TrayCase):
    def press(self):
        subprocess.run(["xdotool", "key", "ctrl+shift+k"], env=self.desktop.env, check=True)

    def test_holding_the_shortcut_toggles_once(self):
        wait_for(self.shown, what="the window")
        time.sleep(1)  # presses within 300 ms of setup are ignored
        seen = [True]
        subprocess.run(["xdotool", "keydown", "ctrl+shift+k"], env=self.desktop.env, check=True)
        try:
            # Held well past the keyboard's repeat delay: the X server repeats the press meanwhile.
            end = time.monotonic() + 2.5
            while time.monotonic() < end:
                shown = bool(self.shown())
                if shown != seen[-1]:
                    seen.append(shown)
                time.sleep(0.05)
        finally:
            subprocess.run(["xdotool", "keyup", "ctrl+shift+k"], env=self.desktop.env, check=True)
        time.sleep(0.5)
        if bool(self.shown()) != seen[-1]:
            seen.append(bool(self.shown()))
        self.assertEqual(seen, [True, False], "one press hides the windows once, and they stay hidden")

    def test_the_shortcut_toggles_the_windows(self):
        wait_for(self.shown, what="the window")
        time.sleep(1)  # presses within 300 ms of setup, or of the last one, are ignored
        self.press()
        wait_for(lambda: not self.shown(), what="the shortcut to hide the window")
        time.sleep(1)
        self.press()
        wait_for(self.shown, what="the shortcut to show it again")
        self.assertNotIn("global shortcut", self.app.output())


if __name__ == "__main__":
    unittest.main()
