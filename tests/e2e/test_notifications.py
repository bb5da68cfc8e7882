"""Pages' notifications shown by a notification server on the desktop's session bus, and
clicks on them routed back to the window and page that raised them."""

import os
import subprocess
import unittest
import urllib.parse

from harness import PAGES, PAGES_PORT as PORT, DesktopCase, WebDriver, gi_python, wait_for
from notification_server import NotificationServer

PAGE = "http://127.0.0.1:%d/notifications.html" % PORT
ICON = "http://127.0.0.1:%d/icon.svg" % PORT

CALL = """
const [command, args] = arguments;
return window.__KELO__.invoke(command, args).then(v => ({ok: v}), e => ({rejected: e}));
"""

SHOWN = {"ok": {"nativeClick": True, "suppressed": False}}
SUPPRESSED = {"ok": {"nativeClick": False, "suppressed": True}}
PLAIN = {"ok": {"nativeClick": False, "suppressed": False}}


class NotificationCase(DesktopCase):
    variant = "popups"  # may open further windows of the site
    capabilities = ("actions", "body")  # None: no server on the bus

    def setUp(self):
        super().setUp()
        self.prepare_bus()
        self.server = None
        if self.capabilities is not None:
            # Before the app, which asks the server once, at start.
            self.server = NotificationServer(self.desktop.env, self.capabilities)
            self.addCleanup(self.server.stop)
        self.driver = WebDriver(self.desktop, self.variant)
        self.addCleanup(self.driver.close)
        self.driver.navigate(PAGE)

    def prepare_bus(self):
        pass

    def call(self, command, args):
        return self.driver.execute(CALL, command, args)

    def send(self, id, title="New mail", body="From Ann", icon=ICON):
        return self.call("send_notification",
                         {"params": {"id": id, "title": title, "body": body, "icon": icon, "silent": False}})

    def open_site_window(self):
        """A second window of the site, made current; the main one's handle is kept."""
        self.driver.on_click("window.site = window.open(arguments[0])", PAGE)
        handle = wait_for(lambda: [h for h in self.driver.handles() if h != self.driver.main_handle],
                          what="the new window")[0]
        self.driver.call("POST", "/window", {"handle": handle})
        wait_for(lambda: self.driver.url() == PAGE, what="the site page in the new window")


class Clickable(NotificationCase):
    def test_shown_then_withdrawn(self):
        self.assertEqual(self.send("kelo-1-a"), SHOWN)
        notify = self.server.wait_for_calls("Notify", 1)[0]
        self.assertEqual((notify["summary"], notify["body"], notify["app_name"]), ("New mail", "From Ann", "Kelo Test"))
        self.assertEqual(notify["actions"][0], "default")
        self.assertEqual(notify["hints"], {"desktop-entry": "org.kelo.e2e", "suppress-sound": True})

        self.assertEqual(self.call("close_notification", {"id": "kelo-1-a"}), {"ok": None})
        closed = self.server.wait_for_calls("CloseNotification", 1)
        self.assertEqual(closed[0]["number"], notify["number"])
        self.assertEqual(self.call("close_notification", {"id": "kelo-1-never"}), {"ok": None})
        self.assertEqual(self.send("a.b"), {"rejected": "Notification id must be alphanumeric, '-' or '_'"})

    def test_a_click_brings_the_minimised_window_back_and_tells_its_page(self):
        pid = wait_for(self.driver.app_pid, what="the app")
        window = wait_for(lambda: self.desktop.visible_windows(pid), what="the window")[0]
        self.assertEqual(self.send("kelo-2-click"), SHOWN)
        number = self.server.wait_for_calls("Notify", 1)[0]["number"]
        self.desktop.x("xdotool", "windowminimize", window)
        wait_for(lambda: not self.desktop.visible_windows(pid), what="the window to be minimised")

        self.server.click(number)
        wait_for(lambda: window in self.desktop.visible_windows(pid), what="the window to come back")
        clicks = wait_for(lambda: self.driver.execute("return window.clicks"), what="the page's click")
        self.assertEqual(clicks, ["kelo-2-click"])
        self.assertEqual([c["number"] for c in self.server.wait_for_calls("CloseNotification", 1)], [number])
        wait_for(lambda: self.desktop.active_window() == window, what="the focus")

    def test_the_same_message_from_two_windows_within_a_second_is_shown_once(self):
        self.open_site_window()
        self.assertEqual(self.send("kelo-1-x", "Meeting", "In 5 minutes"), SHOWN)
        self.driver.call("POST", "/window", {"handle": self.driver.main_handle})
        self.assertEqual(self.send("kelo-1-y", "Meeting", "In 5 minutes"), SUPPRESSED)
        self.assertEqual(self.send("kelo-1-z", "Meeting", "In 10 minutes"), SHOWN)
        notified = self.server.wait_for_calls("Notify", 2)
        self.assertEqual([n["body"] for n in notified], ["In 5 minutes", "In 10 minutes"])


class Plain(NotificationCase):
    capabilities = ("body",)  # reports no clicks

    def test_shown_without_clicks_and_not_withdrawn(self):
        self.assertEqual(self.send("kelo-1-a"), PLAIN)
        notify = self.server.wait_for_calls("Notify", 1)[0]
        self.assertEqual((notify["summary"], notify["body"], notify["actions"]), ("New mail", "From Ann", []))
        # The page's icon, fetched into the app's cache: the server shows files, not web addresses.
        icon = urllib.parse.urlparse(notify["app_icon"])
        self.assertEqual(icon.scheme, "file")
        self.assertTrue(icon.path.startswith(os.path.join(self.desktop.env["XDG_CACHE_HOME"], "org.kelo.e2e", "")))
        with open(urllib.parse.unquote(icon.path), "rb") as cached, open(os.path.join(PAGES, "icon.svg"), "rb") as page:
            self.assertEqual(cached.read(), page.read())
        self.assertEqual(self.call("close_notification", {"id": "kelo-1-a"}), {"ok": None})
        self.assertEqual(self.send("kelo-1-b"), PLAIN)
        # The server takes calls in order: a withdrawal would have come before this.
        self.server.wait_for_calls("Notify", 2)
        self.assertEqual(self.server.calls("CloseNotification"), [])


class Markup(NotificationCase):
    capabilities = ("actions", "body", "body-markup")

    def test_page_text_reaches_the_server_as_text(self):
        body = '<a href="https://evil.example/">open</a> <img src="x"> & 1 < 2'
        self.assertEqual(self.send("kelo-1-a", title="<b>Ann</b> & Bob", body=body), SHOWN)
        notify = self.server.wait_for_calls("Notify", 1)[0]
        self.assertEqual(notify["body"],
                         '&lt;a href="https://evil.example/"&gt;open&lt;/a&gt; &lt;img src="x"&gt; &amp; 1 &lt; 2')
        self.assertEqual(notify["summary"], "<b>Ann</b> & Bob")  # never read as markup


class LateServer(NotificationCase):
    capabilities = None  # none when the app starts

    def start_server(self, capabilities):
        server = NotificationServer(self.desktop.env, capabilities)
        self.addCleanup(server.stop)
        return server

    def test_a_server_that_comes_later_or_restarts_is_followed(self):
        self.assertTrue(self.send("kelo-1-a").get("rejected", "").startswith("Failed to show notification: "))
        server = self.start_server(("actions", "body"))
        wait_for(lambda: self.send("kelo-1-b") == SHOWN, what="clicks through the late server")
        # The sends before the server's answer went the plain way, and were shown too; the one to click
        # is the one with the click action, which the app may still be sending.
        clickable = wait_for(lambda: [call for call in server.calls("Notify") if call["actions"]],
                             what="the clickable notification")
        number = clickable[-1]["number"]
        server.click(number)
        self.assertEqual(wait_for(lambda: self.driver.execute("return window.clicks"), what="the click"), ["kelo-1-b"])

        server.stop()
        server = self.start_server(("body",))
        wait_for(lambda: self.send("kelo-1-c") == PLAIN, what="the plain route of the new server")
        self.assertEqual(server.wait_for_calls("Notify", 1)[-1]["actions"], [])


class NoServer(NotificationCase):
    capabilities = None

    def prepare_bus(self):
        # A notification server that a bus with the desktop's configuration would start on demand.
        services = os.path.join(self.desktop.env["XDG_DATA_HOME"], "dbus-1", "services")
        os.makedirs(services)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notification_server.py")
        with open(os.path.join(services, "org.freedesktop.Notifications.service"), "w") as f:
            f.write("[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=%s %s actions body\n"
                    % (gi_python(), script))
        self.bus("ReloadConfig")

    def bus(self, method):
        return subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                               "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus." + method],
                              env=self.desktop.env, capture_output=True, text=True, check=True).stdout.strip()

    def test_the_page_hears_why_nothing_was_shown(self):
        # The test's bus starts nothing installed on the machine or for the user.
        self.assertEqual(self.bus("ListActivatableNames"), "(['org.freedesktop.DBus'],)")
        answer = self.send("kelo-1-a")
        self.assertTrue(answer.get("rejected", "").startswith("Failed to show notification: "), answer)


if __name__ == "__main__":
    unittest.main()
