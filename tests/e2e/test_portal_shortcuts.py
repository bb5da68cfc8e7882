"""The activation shortcut on Wayland: bound through the real desktop portal frontend, with our backend
behind it pressing the keys, and the command the app offers where no portal binds it. The windows'
visibility is read from the compositor."""

import os
import re
import subprocess
import time
import unittest

from harness import App, PageServer, PAGES_PORT, WaylandDesktop, wait_for
from shortcuts_portal import BIND, KEYS_LATER, REFUSE, Backend, Frontend, write_portal_file

COMMAND = "gapplication action org.kelo.e2e toggle-window"
# ActivationShortcut's debounce: presses closer together count once. Waiting longer is always safe.
DEBOUNCE = 0.5


class WaylandShortcutCase(unittest.TestCase):
    portal = None  # None: no portal; "empty": the frontend alone; else how our backend behind it answers

    def setUp(self):
        self.desktop = WaylandDesktop()
        self.addCleanup(self.desktop.close)
        self.server = PageServer(PAGES_PORT)
        self.addCleanup(self.server.stop)
        self.backend = None
        if self.portal:
            portal_dir = os.path.join(self.desktop.home, "portals")
            os.makedirs(portal_dir)
            if self.portal != "empty":
                self.backend = Backend(self.desktop.env, self.portal)
                self.addCleanup(self.backend.stop)
                write_portal_file(portal_dir)
            frontend = Frontend(self.desktop.env, portal_dir, os.path.join(self.desktop.home, "portal.log"))
            self.addCleanup(frontend.stop)
        self.app = App(self.desktop, "tray")
        self.addCleanup(self.app.kill)

    def shown(self):
        return bool(self.desktop.windows(self.app.process.pid))

    def fallback_lines(self):
        return [line for line in self.app.output().splitlines() if "binds no global shortcut" in line]

    def wait_for_fallback(self):
        wait_for(self.fallback_lines, timeout=30, what="the line on binding the keys by hand")
        return self.fallback_lines()


class PortalCase(WaylandShortcutCase):
    def press(self):
        self.backend.press("toggle-window")
        self.backend.release("toggle-window")


class ThroughThePortal(PortalCase):
    portal = BIND

    def test_one_press_toggles_once_and_a_held_key_once(self):
        bind = self.backend.wait_for_calls("BindShortcuts", 1, timeout=30)[0]
        self.assertEqual(bind["shortcuts"], [["toggle-window", {"description": "Show or hide Kelo Test",
                                                                "preferred_trigger": "CTRL+SHIFT+k"}]])
        self.assertEqual(self.backend.calls("CreateSession")[0]["session"], bind["session"])
        wait_for(self.shown, timeout=30, what="the window")
        wait_for(lambda: "bound the global shortcut Ctrl+Shift+K" in self.app.output(), what="the binding")
        time.sleep(DEBOUNCE)

        self.press()
        wait_for(lambda: not self.shown(), what="a press to hide the window")
        time.sleep(DEBOUNCE)
        self.press()
        wait_for(self.shown, what="a press to show it again")
        time.sleep(DEBOUNCE)

        # Held: down, a long pause, up. One toggle, however long.
        seen = [True]
        self.backend.press("toggle-window")
        end = time.monotonic() + 2
        while time.monotonic() < end:
            if self.shown() != seen[-1]:
                seen.append(self.shown())
            time.sleep(0.05)
        self.backend.release("toggle-window")
        self.assertEqual(seen, [True, False])
        # The release was heard: the next press counts again.
        time.sleep(DEBOUNCE)
        self.press()
        wait_for(self.shown, what="the press after the held one")
        self.assertEqual(self.fallback_lines(), [])


class WithoutAPortal(WaylandShortcutCase):
    def test_the_line_names_a_command_that_toggles_the_running_app(self):
        wait_for(self.shown, timeout=30, what="the window")
        lines = self.wait_for_fallback()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("no desktop portal on the session bus", lines[0])
        self.assertIn("bind Ctrl+Shift+K in the desktop's keyboard settings", lines[0])
        command = re.search(r"command: (.*)$", lines[0]).group(1)
        self.assertEqual(command, COMMAND)

        time.sleep(DEBOUNCE)
        subprocess.run(command.split(), env=self.desktop.env, check=True)
        wait_for(lambda: not self.shown(), what="the command to hide the window")
        time.sleep(DEBOUNCE)
        subprocess.run(command.split(), env=self.desktop.env, check=True)
        wait_for(self.shown, what="the command to show it again")
        self.assertEqual(len(self.fallback_lines()), 1)


class PortalWithoutShortcuts(WaylandShortcutCase):
    portal = "empty"

    def test_the_line_says_the_portal_lacks_them(self):
        lines = self.wait_for_fallback()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("the desktop portal has no global shortcuts", lines[0])
        self.assertTrue(lines[0].endswith("command: " + COMMAND), lines[0])


class KeysSetLater(PortalCase):
    """A desktop that takes the shortcut but leaves its keys to the user, in its settings."""
    portal = KEYS_LATER

    def test_the_line_asks_for_keys_and_the_shortcut_works_once_set(self):
        wait_for(self.shown, timeout=30, what="the window")
        wait_for(lambda: "without keys yet; set Ctrl+Shift+K" in self.app.output(), what="the line asking for keys")
        time.sleep(DEBOUNCE)
        self.press()
        wait_for(lambda: not self.shown(), what="a press to hide the window")
        self.assertEqual(self.fallback_lines(), [])


class RefusingBackend(WaylandShortcutCase):
    portal = REFUSE

    def test_the_line_says_the_desktop_declined(self):
        lines = self.wait_for_fallback()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("the desktop declined to bind the shortcut", lines[0])
        self.assertTrue(lines[0].endswith("command: " + COMMAND), lines[0])
        self.assertEqual(len(self.backend.calls("BindShortcuts")), 1)


if __name__ == "__main__":
    unittest.main()
