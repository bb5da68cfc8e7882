"""Window size, place and state as X11 and Wayland allow them: a configured or saved size fits the screen on
every start, Wayland's compositor places windows (the app neither saves nor asks a place there), a maximized
window keeps its normal size apart, a maximize is answered by what the window manager did, and a second
launch raises the window with the launcher's activation token."""

import json
import os
import subprocess
import unittest

from harness import (App, Desktop, DesktopCase, PageServer, PAGES_PORT, WaylandDesktop, WebDriver, BUILD_DIR, gi_python,
                     wait_for)

IDENTIFIER = "org.kelo.e2e"
INVOKE = "return window.__KELO__.invoke(arguments[0]).then(v => ({ok: v}), e => ({rejected: String(e)}));"
OTHER_WINDOW = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title="another application")
window.set_default_size(500, 400)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
"""


def saved_state(desktop):
    with open(desktop.data_file(IDENTIFIER, "window-state.json")) as f:
        return json.load(f)["kelo"]


def save_state(desktop, state):
    path = desktop.data_file(IDENTIFIER, "window-state.json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump({"kelo": state}, f)


class X11WindowState(DesktopCase):
    def start(self):
        app = App(self.desktop, "basic")
        self.addCleanup(app.kill)
        return app, wait_for(lambda: self.desktop.visible_windows(app.process.pid), what="the window")[0]

    def wm_state(self, window, change):
        subprocess.run(["wmctrl", "-i", "-r", window, "-b", change + ",maximized_vert,maximized_horz"],
                       env=self.desktop.env, check=True)

    def test_unmaximizing_after_a_restart_gives_the_normal_size_back(self):
        app, window = self.start()
        subprocess.run(["xdotool", "windowsize", window, "700", "500"], env=self.desktop.env, check=True)
        wait_for(lambda: self.desktop.window_geometry(window) == (700, 500), what="the resize")
        self.wm_state(window, "add")
        wait_for(lambda: self.desktop.window_geometry(window)[0] > 1000, what="the maximize")
        self.assertEqual(app.quit(), 0)
        saved = saved_state(self.desktop)
        self.assertEqual((saved["width"], saved["height"], saved["maximized"]), (700, 500, True))
        again, window = self.start()
        wait_for(lambda: self.desktop.window_geometry(window)[0] > 1000, what="maximized again")
        self.wm_state(window, "remove")
        wait_for(lambda: self.desktop.window_geometry(window) == (700, 500),
                 what="the normal size, got %s" % (self.desktop.window_geometry(window),))


class X11MaximizeCommand(unittest.TestCase):
    def test_maximize_resolves_once_the_window_is_maximized(self):
        server = PageServer(PAGES_PORT)
        self.addCleanup(server.stop)
        desktop = Desktop()
        self.addCleanup(desktop.close)
        driver = WebDriver(desktop, "basic")
        self.addCleanup(driver.close)
        window = driver.main_window()
        self.assertEqual(driver.execute(INVOKE, "window:maximize"), {"ok": None})
        self.assertIn("_NET_WM_STATE_MAXIMIZED_HORZ", desktop.x("xprop", "-id", window, "_NET_WM_STATE"))
        self.assertEqual(driver.execute(INVOKE, "window:maximize"), {"ok": None})  # already is


class WaylandCase(unittest.TestCase):
    """The app on sway, its windows floating as on a stacking desktop."""

    sway_config = 'for_window [app_id=".*"] floating enable'

    def setUp(self):
        self.server = PageServer(PAGES_PORT)
        self.addCleanup(self.server.stop)
        self.desktop = WaylandDesktop(config=self.sway_config)
        self.addCleanup(self.desktop.close)

    def start(self, env=None):
        app = App(self.desktop, "basic", env=env)
        self.addCleanup(app.kill)
        return app, wait_for(lambda: self.desktop.windows(app.process.pid), what="the window on sway")[0]


class WaylandWindowState(WaylandCase):
    def test_the_configured_size_fits_the_output_on_the_first_start_and_the_next(self):
        output = self.desktop.outputs()[0]["rect"]
        sizes = []
        def fits(node):
            # sway centres the window without its title bar, which may then rise a few pixels over the edge.
            rect, content = node["rect"], node["window_rect"]
            return (rect["x"] + content["x"] >= 0 and rect["y"] >= 0 and rect["y"] + rect["height"] <= output["height"]
                    and rect["x"] + content["x"] + content["width"] <= output["width"])

        for start in range(2):
            app, node = self.start()
            # sway's first account of a new window may still count its title bar in.
            node = wait_for(lambda: [n for n in self.desktop.windows(app.process.pid) if fits(n)],
                            what="the window within the output: %s" % self.desktop.windows(app.process.pid))[0]
            sizes.append((node["window_rect"]["width"], node["window_rect"]["height"]))
            self.desktop.screenshot(os.path.join(self.desktop.home, "start-%d.png" % start))
            self.assertEqual(app.quit(), 0)
            self.assertNotIn("x", saved_state(self.desktop))  # Wayland places windows, not the app
        self.assertEqual(sizes, [(1280, 760)] * 2)  # 1440x900 configured

    def test_a_saved_size_comes_back_and_a_saved_place_is_left_to_the_compositor(self):
        save_state(self.desktop, {"x": 5, "y": 7, "width": 700, "height": 500, "maximized": False})
        app, node = self.start()
        self.assertEqual((node["window_rect"]["width"], node["window_rect"]["height"]), (700, 500))
        self.assertEqual(app.quit(), 0)
        saved = saved_state(self.desktop)
        self.assertEqual((saved["width"], saved["height"]), (700, 500))
        self.assertEqual((saved["x"], saved["y"]), (5, 7))  # an X11 session's place, kept for the next one

    def test_a_maximize_sway_leaves_undone_is_rejected(self):
        driver = WebDriver(self.desktop, "basic")
        self.addCleanup(driver.close)
        pid = wait_for(driver.app_pid, what="the app process")
        wait_for(lambda: self.desktop.windows(pid), what="the window on sway")
        self.assertEqual(driver.execute(INVOKE, "window:maximize"),
                         {"rejected": "The window manager did not maximize the window"})


class WaylandActivation(WaylandCase):
    def test_a_second_launch_raises_the_window_from_behind_another(self):
        app, _ = self.start()
        wait_for(lambda: self.desktop.focused_pid() == app.process.pid, what="the app's window focused")
        other = subprocess.Popen([gi_python(), "-c", OTHER_WINDOW], env=self.desktop.env)
        self.addCleanup(other.kill)
        wait_for(lambda: self.desktop.focused_pid() == other.pid, what="the other window focused")
        tool = os.path.join(BUILD_DIR, "tests", "e2e", "kelo-e2e-activation-token")
        if not os.path.exists(tool):
            raise unittest.SkipTest("not built: " + tool)
        token = subprocess.run([tool], env=self.desktop.env, capture_output=True, text=True, check=True).stdout.strip()
        second = App(self.desktop, "basic", env={"XDG_ACTIVATION_TOKEN": token})
        self.assertEqual(second.wait(), 0)
        wait_for(lambda: self.desktop.focused_pid() == app.process.pid,
                 what="the app's window raised and focused again")


if __name__ == "__main__":
    unittest.main()
