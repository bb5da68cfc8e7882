"""The page's own Notification and Badging interfaces in the real app: notifications on a notification
server on the desktop's session bus, clicks on them back to the page's handlers, and the badge as the
launcher-entry signal on the same bus."""

import json
import queue
import subprocess
import threading
import unittest

from harness import PAGES_PORT as PORT, DesktopCase, WebDriver, gi_python, wait_for
from notification_server import NotificationServer

PAGE = "http://127.0.0.1:%d/index.html" % PORT

# Raises a notification and keeps it and the events it gets in window.raised.
RAISE = """
const [title, options] = arguments;
const notification = new Notification(title, options);
const entry = {notification, events: []};
for (const type of ["show", "click", "close", "error"]) {
  notification.addEventListener(type, event => entry.events.push(type + (event.target === notification ? "" : "?")));
}
notification.onclick = () => entry.events.push("onclick");
(window.raised = window.raised || []).push(entry);
return window.raised.length - 1;
"""

EVENTS = "return window.raised[arguments[0]].events"

# Reports each launcher-entry Update on the session bus as a JSON line.
BADGE_LISTENER = r"""
import json, gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION)

def on_update(connection, sender, path, interface, member, parameters):
    uri, properties = parameters.unpack()
    print(json.dumps({"uri": uri, **properties}), flush=True)

bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None, Gio.DBusSignalFlags.NONE,
                     on_update)
# The bus takes the match rule before it answers this.
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", None, None,
              Gio.DBusCallFlags.NONE, -1, None)
print(json.dumps({"ready": True}), flush=True)
GLib.MainLoop().run()
"""


class BadgeListener:
    def __init__(self, env):
        self.process = subprocess.Popen([gi_python(), "-c", BADGE_LISTENER], env=env, stdout=subprocess.PIPE,
                                        text=True)
        self.updates = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        if self.next() != {"ready": True}:
            raise RuntimeError("the badge listener did not start")

    def _read(self):
        for line in self.process.stdout:
            self.updates.put(json.loads(line))

    def next(self, timeout=30):
        try:
            return self.updates.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("no launcher-entry update") from None

    def shown(self):
        """What the dock would show for the next update: a count, a mark, or nothing."""
        update = self.next()
        if update["count-visible"]:
            return update["count"]
        return "urgent" if update["urgent"] else None

    def stop(self):
        self.process.terminate()
        self.process.wait(5)
        self.process.stdout.close()


class PageNotificationCase(DesktopCase):
    capabilities = ("actions", "body")

    def setUp(self):
        super().setUp()
        # Before the app, which asks the server once, at start.
        self.notifications = NotificationServer(self.desktop.env, self.capabilities)
        self.addCleanup(self.notifications.stop)
        self.driver = WebDriver(self.desktop, "basic")
        self.addCleanup(self.driver.close)
        self.driver.navigate(PAGE)
        # The window's first focus counts as the user's look at the page: it must not land amid a test's
        # notifications, where it would take them for seen or take one raised unfocused as clicked.
        wait_for(lambda: self.driver.execute("return document.hasFocus()"), what="the page's first focus")

    def raise_notification(self, title, options=None):
        return self.driver.execute(RAISE, title, options or {})

    def events(self, index):
        return self.driver.execute(EVENTS, index)

    def wait_for_events(self, index, expected):
        return wait_for(lambda: self.events(index) == expected, what="the events %s, got %s" % (
            expected, self.events(index)))

    def click_page(self):
        element = self.driver.call("POST", "/element", {"using": "css selector", "value": "h1"})
        self.driver.call("POST", "/element/%s/click" % next(iter(element.values())), {})


class Clickable(PageNotificationCase):
    def test_shown_on_the_server_and_a_click_there_reaches_the_page(self):
        self.assertEqual(self.driver.execute("return [typeof Notification.requestPermission, Notification.permission]"),
                         ["function", "granted"])
        index = self.raise_notification("New mail", {"body": "From Ann"})
        self.wait_for_events(index, ["show"])
        notify = self.notifications.wait_for_calls("Notify", 1)[0]
        self.assertEqual((notify["summary"], notify["body"]), ("New mail", "From Ann"))

        self.notifications.click(notify["number"])
        self.wait_for_events(index, ["show", "click", "onclick"])

    def test_close_and_same_tag_replacement_withdraw_it_from_the_server(self):
        first = self.raise_notification("Chat", {"body": "one", "tag": "chat"})
        self.wait_for_events(first, ["show"])
        number = self.notifications.wait_for_calls("Notify", 1)[0]["number"]

        # The same tag replaces it: withdrawn from the server, the new one shown.
        second = self.raise_notification("Chat", {"body": "two", "tag": "chat"})
        self.wait_for_events(second, ["show"])
        self.assertEqual(self.events(first), ["show", "close"])
        replaced = self.notifications.wait_for_calls("Notify", 2)[1]
        self.assertEqual(replaced["body"], "two")
        self.assertEqual([c["number"] for c in self.notifications.wait_for_calls("CloseNotification", 1)], [number])

        self.driver.execute("window.raised[arguments[0]].notification.close()", second)
        self.wait_for_events(second, ["show", "close"])
        closed = self.notifications.wait_for_calls("CloseNotification", 2)
        self.assertEqual(closed[1]["number"], replaced["number"])


class Plain(PageNotificationCase):
    capabilities = ("body",)  # reports no clicks

    def test_coming_back_to_the_window_soon_after_a_background_notification_counts_as_its_click(self):
        pid = wait_for(self.driver.app_pid, what="the app")
        window = wait_for(lambda: self.desktop.visible_windows(pid), what="the window")[0]
        in_view = self.raise_notification("In view")
        self.wait_for_events(in_view, ["show"])
        self.desktop.x("xdotool", "windowminimize", window)
        wait_for(lambda: not self.driver.execute("return document.hasFocus()"), what="the page to lose focus")

        away = self.raise_notification("While away")
        self.wait_for_events(away, ["show"])
        self.desktop.x("xdotool", "windowactivate", window)
        self.wait_for_events(away, ["show", "click", "onclick"])
        self.assertEqual(self.events(in_view), ["show"])


class Badge(PageNotificationCase):
    def setUp(self):
        super().setUp()
        self.badge = BadgeListener(self.desktop.env)
        self.addCleanup(self.badge.stop)

    def test_unseen_notifications_count_until_a_click_and_the_page_can_take_the_badge_over(self):
        for count in (1, 2):
            self.wait_for_events(self.raise_notification("Ping %d" % count), ["show"])
            self.assertEqual(self.badge.shown(), count)
        self.click_page()
        self.assertEqual(self.badge.shown(), None)

        self.driver.execute("return navigator.setAppBadge(3.7)")
        self.assertEqual(self.badge.shown(), 3)
        # Page-managed: a notification no longer counts and a click no longer clears.
        self.wait_for_events(self.raise_notification("Ping 3"), ["show"])
        self.click_page()
        self.driver.execute("return navigator.setAppBadge()")
        self.assertEqual(self.badge.shown(), "urgent")
        self.driver.execute("return navigator.clearAppBadge()")
        self.assertEqual(self.badge.shown(), None)


if __name__ == "__main__":
    unittest.main()
