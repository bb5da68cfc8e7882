"""Start-up, reveal, close-to-hide, second launch, fatal paths and window state, on the real app."""

import os
import re
import subprocess
import time
import unittest
from unittest import mock
from urllib.parse import quote

from harness import (App, DesktopCase, DrivenAppCase, WebDriver, has_render_node, is_web_process, process_tree,
                     wait_for, web_processes)


class DesktopTest(DesktopCase):
    def start(self, variant):
        app = App(self.desktop, variant)
        self.addCleanup(app.kill)
        return app

    def shown(self, app):
        return self.desktop.visible_windows(app.process.pid)


class Reveal(DesktopTest):
    def test_shown_when_the_first_page_loads(self):
        app = self.start("basic")
        wait_for(lambda: self.shown(app), what="the window to show on page load")
        # What a user sees: the page itself, painted, not an empty window.
        wait_for(lambda: self.desktop.pixel(640, 400) == "#1e6fd9", what="the page's blue on screen")

    def test_the_page_is_drawn_while_the_window_is_still_hidden(self):
        # So that the window comes up with the page on it, not empty: the engine draws only a page it
        # takes for visible, and the window is shown only after the load that the page reports here.
        self.start("basic")
        reports = lambda: self.server.paths("/seen?")
        self.assertEqual(wait_for(reports, what="the page's report at its load"), ["/seen?visible"])

    def test_shown_after_three_seconds_when_the_page_never_loads(self):
        app = self.start("hang")
        time.sleep(2.0)
        self.assertEqual(self.shown(app), [])
        wait_for(lambda: self.shown(app), what="the fallback reveal")

    def test_close_hides_and_the_app_lives_on(self):
        app = self.start("basic")
        window = wait_for(lambda: self.shown(app), what="the window")[0]
        subprocess.run(["wmctrl", "-i", "-c", window], env=self.desktop.env, check=True)
        wait_for(lambda: not self.shown(app), what="the window to hide")
        time.sleep(0.5)
        self.assertTrue(app.alive())

    def test_a_window_without_close_to_hide_closes_and_the_app_ends(self):
        app = self.start("closes")
        window = wait_for(lambda: self.shown(app), what="the window")[0]
        subprocess.run(["wmctrl", "-i", "-c", window], env=self.desktop.env, check=True)
        self.assertEqual(app.wait(), 0)

    def test_second_launch_brings_back_the_first(self):
        first = self.start("basic")
        window = wait_for(lambda: self.shown(first), what="the window")[0]
        subprocess.run(["wmctrl", "-i", "-c", window], env=self.desktop.env, check=True)
        wait_for(lambda: not self.shown(first), what="the window to hide")
        second = self.start("basic")
        self.assertEqual(second.wait(), 0)
        wait_for(lambda: self.shown(first), what="the first instance to show its window")
        self.assertTrue(first.alive())

    def test_local_page(self):
        app = self.start("local")
        wait_for(lambda: self.shown(app), what="the local page to load and show")
        # The app's own page is white with a dark heading in the middle.
        wait_for(lambda: self.desktop.pixel(100, 400) == "#ffffff", what="the local page on screen")


class FurtherWindows(DesktopTest):
    def test_a_further_window_runs_in_the_main_windows_web_process_and_is_drawn_before_it_shows(self):
        app = self.start("tray")  # multi_window: a second launch opens a further window
        wait_for(lambda: self.shown(app), what="the main window")
        self.assertEqual(App(self.desktop, "tray").wait(), 0)
        wait_for(lambda: len(self.shown(app)) == 2, what="the further window")
        seen = lambda: self.server.paths("/seen?")
        reports = wait_for(lambda: len(seen()) == 2 and seen(), what="both pages' reports")
        self.assertEqual(reports, ["/seen?visible"] * 2)
        self.assertEqual(web_processes(process_tree(app.process.pid)), 1)


class Fullscreen(DesktopTest):
    def test_first_show_only_and_close_leaves_it_before_hiding(self):
        app = self.start("fullscreen")
        window = wait_for(lambda: self.shown(app), what="the window")[0]
        wait_for(lambda: self.desktop.window_geometry(window) == (1280, 800), what="fullscreen on first show")
        subprocess.run(["wmctrl", "-i", "-c", window], env=self.desktop.env, check=True)
        time.sleep(0.4)
        self.assertTrue(self.shown(app), "hidden before fullscreen had time to end")
        wait_for(lambda: not self.shown(app), what="the window to hide")
        second = self.start("fullscreen")
        self.assertEqual(second.wait(), 0)
        window = wait_for(lambda: self.shown(app), what="the window again")[0]
        time.sleep(0.5)
        self.assertNotEqual(self.desktop.window_geometry(window), (1280, 800))  # windowed from now on


class WithoutWindowManager(DesktopTest):
    window_manager = False

    def test_size_is_clamped_to_a_1280x800_screen(self):
        app = self.start("basic")
        window = self.desktop.wait_for_window(app)[0]
        wait_for(lambda: self.desktop.window_geometry(window) == (1280, 760),
                 what="1280x760, got %s" % (self.desktop.window_geometry(window),))


def gl_drivers(pid):
    """The GL drivers mapped into a process: Mesa's, whichever of GLX and EGL loaded them."""
    with open("/proc/%d/maps" % pid) as maps:
        paths = {line.split()[-1] for line in maps if line.count(" ") >= 5}
    return sorted(p for p in paths if "/dri/" in p or "_mesa.so" in p or "libgallium" in p)


def environment(pid):
    with open("/proc/%d/environ" % pid, "rb") as environ:
        return {entry.split(b"=", 1)[0].decode() for entry in environ.read().split(b"\0") if entry}


class HeldFirstPage(DesktopCase):
    def test_its_scripts_are_compiled_while_it_is_on_its_way_and_then_work_in_it(self):
        log = os.path.join(self.desktop.home, "driver.log")
        self.desktop.env["KELO_TRACE_STARTUP"] = "1"
        with mock.patch.dict(os.environ, {"KELO_DRIVER_LOG": log}):
            driver = WebDriver(self.desktop, "held")
        self.addCleanup(driver.close)
        # The page comes only once its process has compiled all the app's scripts for it.
        warmed = wait_for(lambda: re.findall(r"page scripts warmed up (\d+) of (\d+)", read(log)), what="the warm-up")
        self.server.server.held.set()
        wait_for(lambda: self.server.paths("/seen?"), what="the page's load")
        count, total = warmed[0]
        self.assertEqual(count, total)
        self.assertGreater(int(total), 10)
        # The app's scripts work in the page, and the user's own ran there once.
        self.assertEqual(driver.execute("return [typeof window.keloToast, window.keloInjectedRuns]"), ["function", 1])
        self.assertEqual(driver.execute(
            "return window.__KELO__.invoke('window:is_fullscreen').then(v => ({ok: v}), e => ({rejected: e}))"),
            {"ok": False})
        self.assertEqual(self.server.paths("/injected?"),
                         ["/injected?" + quote("http://127.0.0.1:8741/held/index.html", safe="")])


def read(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


@unittest.skipIf(has_render_node(), "a machine with a GPU draws with it")
class WithoutGpu(DrivenAppCase):
    def test_the_app_loads_no_gl_driver_and_its_page_keeps_webgl_and_the_users_environment(self):
        pid = self.driver.app_pid()
        self.assertTrue(self.driver.execute("return !!document.createElement('canvas').getContext('webgl')"))
        self.assertEqual(gl_drivers(pid), [])
        pages = [p for p in process_tree(pid) if is_web_process(p)]
        self.assertTrue(pages)
        for page in pages:
            self.assertTrue(gl_drivers(page), "the page's process draws WebGL with the GL driver")
            self.assertFalse({"GDK_GL", "__EGL_VENDOR_LIBRARY_FILENAMES"} & environment(page))


class WindowState(DesktopTest):
    def test_size_and_place_come_back_after_a_restart(self):
        app = self.start("basic")
        window = wait_for(lambda: self.shown(app), what="the window")[0]
        subprocess.run(["xdotool", "windowsize", window, "700", "500", "windowmove", window, "100", "80"],
                       env=self.desktop.env, check=True)
        wait_for(lambda: self.desktop.window_geometry(window) == (700, 500), what="the resize")
        # The page sees the new size only once the app has taken it.
        wait_for(lambda: self.server.paths("/size?700x"), what="the page to see the new size")
        self.assertEqual(app.quit(), 0)
        again = self.start("basic")
        window = wait_for(lambda: self.shown(again), what="the window again")[0]
        wait_for(lambda: self.desktop.window_geometry(window) == (700, 500),
                 what="the saved size, got %s" % (self.desktop.window_geometry(window),))


class FatalPaths(DesktopCase):
    window_manager = False
    serve_pages = False

    def run_variant(self, variant):
        app = App(self.desktop, variant)
        self.addCleanup(app.kill)
        return app.wait(), app.output()

    def test_texts_and_statuses(self):
        cases = [
            ("bad_zoom", "Failed to parse kelo config: invalid value: integer `-1`, "
                         "expected a whole number from 0 to 4294967295 at line 9 column 15\n"),
            ("bad_no_window", "kelo.json must define at least one window configuration\n"),
            ("bad_ftp", "[Kelo] Fatal error while building the application: "
                        "url_type must be 'web' or 'local', got 'ftp'\n"),
        ]
        for variant, text in cases:
            with self.subTest(variant):
                status, output = self.run_variant(variant)
                self.assertEqual(status, 1)
                self.assertIn(text, output)


if __name__ == "__main__":
    unittest.main()
