"""Bringing the app forward on Wayland with the compositor's activation token, whichever way the user asks:
the tray's icon and menu, a click on a notification, and a launcher's activation over the session bus, which
also starts the app when it is not running. Each time the app's window comes out from behind another
program's to the compositor's focus."""

import os
import signal
import subprocess
import unittest

from harness import (App, DesktopCase, PageServer, PAGES_PORT, WaylandDesktop, WebDriver, BUILD_DIR, app_binary, gi_python,
                     wait_for)
from notification_server import NotificationServer
from test_window_geometry import OTHER_WINDOW
from tray_host import TrayHost

IDENTIFIER = "org.kelo.e2e"
HERE = os.path.dirname(os.path.abspath(__file__))
TOKEN_TOOL = os.path.join(BUILD_DIR, "tests", "e2e", "kelo-e2e-activation-token")
KELO_CONFIG = os.path.join(BUILD_DIR, "kelo-config")
NOTIFY = """
return window.__KELO__.invoke("send_notification", {params: {id: "kelo-1-a", title: "New mail", body: "From Ann",
    icon: "", silent: false}}).then(v => ({ok: v}), e => ({rejected: String(e)}));
"""


def end(pid):
    """Ends a process the bus started, which the test does not own."""
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class SwayCase(unittest.TestCase):
    """The app on sway, its windows floating as on a stacking desktop, and another program's window to hide
    it behind."""

    def setUp(self):
        if not os.path.exists(TOKEN_TOOL):
            raise unittest.SkipTest("not built: " + TOKEN_TOOL)
        self.server = PageServer(PAGES_PORT)
        self.addCleanup(self.server.stop)
        self.desktop = WaylandDesktop(config='for_window [app_id=".*"] floating enable')
        self.addCleanup(self.desktop.close)

    def cover(self, pid):
        """Another program's window over the app's focused one, with the focus."""
        wait_for(lambda: self.desktop.focused_pid() == pid, what="the app's window focused")
        other = subprocess.Popen([gi_python(), "-c", OTHER_WINDOW], env=self.desktop.env)
        self.addCleanup(other.wait)
        self.addCleanup(other.kill)
        wait_for(lambda: self.desktop.focused_pid() == other.pid, what="the other window focused")

    def assert_raised(self, pid):
        wait_for(lambda: self.desktop.focused_pid() == pid, what="the app's window raised and focused")


class Tray(SwayCase):
    def setUp(self):
        super().setUp()
        self.host = TrayHost(self.desktop.env)
        self.addCleanup(self.host.stop)
        self.app = App(self.desktop, "tray", env={"LANGUAGE": "en"})
        self.addCleanup(self.app.kill)
        self.item = self.host.next_item()
        self.assertNotIn("error", self.item)

    def test_the_menus_show_raises_the_window_from_behind_another(self):
        self.cover(self.app.process.pid)
        self.assertIsNone(self.host.click(self.item, "Show", TOKEN_TOOL)["error"])
        self.assert_raised(self.app.process.pid)

    def test_the_icon_brings_a_hidden_window_back_focused(self):
        pid = self.app.process.pid
        self.cover(pid)
        self.assertIsNone(self.host.activate(self.item)["error"])  # shown, so hidden
        wait_for(lambda: not self.desktop.windows(pid), what="the window hidden")
        self.assertIsNone(self.host.activate(self.item, TOKEN_TOOL)["error"])
        wait_for(lambda: self.desktop.windows(pid), what="the window shown again")
        self.assert_raised(pid)


class X11Tray(DesktopCase):
    """sway cannot minimize a window; openbox can, and the tray's Show brings the window back focused."""

    def test_the_menus_show_brings_a_minimized_window_back(self):
        host = TrayHost(self.desktop.env)
        self.addCleanup(host.stop)
        app = App(self.desktop, "tray", env={"LANGUAGE": "en"})
        self.addCleanup(app.kill)
        item = host.next_item()
        window = wait_for(lambda: self.desktop.visible_windows(app.process.pid), what="the window")[0]
        self.desktop.x("xdotool", "windowminimize", window)
        wait_for(lambda: not self.desktop.visible_windows(app.process.pid), what="the window minimized")
        self.assertIsNone(host.click(item, "Show")["error"])
        wait_for(lambda: window in self.desktop.visible_windows(app.process.pid), what="the window back")
        wait_for(lambda: self.desktop.active_window() == window, what="the focus")


class Notification(SwayCase):
    def test_a_click_raises_the_window_from_behind_another(self):
        server = NotificationServer(self.desktop.env)
        self.addCleanup(server.stop)
        driver = WebDriver(self.desktop, "popups")
        self.addCleanup(driver.close)
        pid = wait_for(driver.app_pid, what="the app process")
        self.assertIn("ok", driver.execute(NOTIFY))
        number = server.wait_for_calls("Notify", 1)[0]["number"]
        self.cover(pid)
        server.click(number, TOKEN_TOOL)
        self.assert_raised(pid)
        self.assertEqual([c["number"] for c in server.wait_for_calls("CloseNotification", 1)], [number])


class BusActivated:
    """A launcher of a DBusActivatable entry: org.freedesktop.Application.Activate, the bus starting the app
    from the service file the build writes, in a folder only the test's bus reads."""

    def install_service(self):
        program = app_binary("basic")
        service = subprocess.run([KELO_CONFIG, "dbus-service", os.path.join(HERE, "manifest.json"), program,
                                  os.path.join(HERE, "configs", "basic.json")],
                                 capture_output=True, text=True, check=True).stdout
        with open(os.path.join(self.desktop.bus_services, IDENTIFIER + ".service"), "w") as f:
            f.write(service)
        self.bus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ReloadConfig")

    def bus(self, name, path, method, *arguments):
        return subprocess.run(["gdbus", "call", "--session", "--timeout", "120", "--dest", name, "--object-path",
                               path, "--method", method, *arguments],
                              env=self.desktop.env, capture_output=True, text=True, check=True).stdout.strip()

    def activate(self, platform_data="{}"):
        self.bus(IDENTIFIER, "/" + IDENTIFIER.replace(".", "/"), "org.freedesktop.Application.Activate",
                 platform_data)

    def started_app(self):
        """The process the bus started for the name."""
        answer = self.bus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.GetConnectionUnixProcessID", IDENTIFIER)
        pid = int(answer.strip("(),").split()[-1])
        self.addCleanup(end, pid)
        return pid


class BusActivation(BusActivated, SwayCase):
    def setUp(self):
        super().setUp()
        self.install_service()

    def activate_with_token(self):
        token = subprocess.run([TOKEN_TOOL], env=self.desktop.env, capture_output=True, text=True,
                               check=True).stdout.strip()
        self.activate("{'activation-token': <'%s'>}" % token)

    def test_the_bus_starts_the_app_and_a_second_activation_raises_it(self):
        self.activate_with_token()
        pid = self.started_app()
        wait_for(lambda: self.desktop.windows(pid), timeout=30, what="the window of the app the bus started")
        self.cover(pid)
        self.activate_with_token()
        self.assert_raised(pid)


class X11BusActivation(BusActivated, DesktopCase):
    def test_the_bus_starts_the_app_and_a_second_activation_brings_it_to_the_focus(self):
        self.install_service()
        self.activate()
        pid = self.started_app()
        window = wait_for(lambda: self.desktop.visible_windows(pid), timeout=30, what="the window")[0]
        other = subprocess.Popen([gi_python(), "-c", OTHER_WINDOW], env=self.desktop.env)
        self.addCleanup(other.wait)
        self.addCleanup(other.kill)
        wait_for(lambda: self.desktop.active_window() in self.desktop.visible_windows(other.pid),
                 what="the other window focused")
        self.activate()
        wait_for(lambda: self.desktop.active_window() == window, what="the app's window focused")


if __name__ == "__main__":
    unittest.main()
