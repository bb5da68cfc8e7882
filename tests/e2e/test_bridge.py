"""Pages calling the app through the bridge, in the real engine."""

import os
import select
import subprocess
import time
import unittest

from harness import PAGES_PORT as PORT, DesktopCase, WebDriver, wait_for

BASE = "http://127.0.0.1:%d/" % PORT
IDENTIFIER = "org.kelo.e2e"

CALL = """
const [command, args] = arguments;
return window.__KELO__.invoke(command, args).then(v => ({ok: v}), e => ({rejected: e}));
"""


def _zombie(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            return "zombie" in status.read()
    except OSError:
        return True


class Bridge(DesktopCase):
    variant = "basic"

    def setUp(self):
        super().setUp()
        self.driver = WebDriver(self.desktop, self.variant)
        self.addCleanup(self.driver.close)

    def call(self, command, args=None):
        return self.driver.execute(CALL, command, args if args is not None else {})


class Commands(Bridge):
    def test_answers_and_rejections(self):
        cases = [
            ("set_zoom", {"percent": "120"}, {"rejected": "invalid args `percent` for command `set_zoom`: "
                                                          "invalid type: string \"120\", expected a number"}),
            ("webview_navigate", {"action": "Back"},
             {"rejected": "Unknown webview_navigate action 'Back' (expected reload|back|forward)"}),
            ("set_dock_badge_label", {"label": "abcdefghijklmnopq"},
             {"rejected": "Badge label must be 16 characters or fewer"}),
            ("set_title_bar_color", {"red": 256, "green": 0, "blue": 0},
             {"rejected": "invalid args `red` for command `set_title_bar_color`: invalid value: integer `256`, "
                          "expected an integer from 0 to 255"}),
            ("no_such_command", {}, {"rejected": "Command no_such_command not allowed by ACL"}),
            ("reveal_download", {}, {"rejected": "No finished download to show"}),
            ("increment_dock_badge", {}, {"ok": None}),
            ("set_dock_badge", {}, {"ok": None}),
            ("clear_dock_badge", {}, {"ok": None}),
        ]
        for command, args, answer in cases:
            with self.subTest(command):
                self.assertEqual(self.call(command, args), answer)

    def test_zoom_theme_and_history(self):
        width = self.driver.execute("return innerWidth")
        self.assertEqual(self.call("set_zoom", {"percent": 250}), {"ok": None})  # clamped to 200 %
        wait_for(lambda: abs(self.driver.execute("return innerWidth") - width / 2) <= 1, what="the page at 200 %")

        self.assertEqual(self.call("update_theme_mode", {"mode": "dark"}), {"ok": None})
        self.assertTrue(self.driver.execute("return matchMedia('(prefers-color-scheme: dark)').matches"))
        self.assertEqual(self.driver.execute("return window.__KELO__.window.theme()"), "dark")
        self.call("update_theme_mode", {"mode": "Dark"})
        self.assertFalse(self.driver.execute("return matchMedia('(prefers-color-scheme: dark)').matches"))

        self.driver.navigate(BASE + "second.html")
        self.assertEqual(self.call("webview_navigate", {"action": "back"}), {"ok": None})
        wait_for(lambda: self.driver.url() == BASE + "index.html", what="the step back")

    def test_the_badge_reaches_the_session_bus(self):
        monitor = subprocess.Popen(["dbus-monitor", "--session", "interface='com.canonical.Unity.LauncherEntry'"],
                                   env=self.desktop.env, stdout=subprocess.PIPE)
        self.addCleanup(monitor.kill)
        seen = []

        def read_until(text):
            while text not in b"".join(seen).decode(errors="replace"):
                ready, _, _ = select.select([monitor.stdout], [], [], 30)
                chunk = os.read(monitor.stdout.fileno(), 65536) if ready else b""
                if not chunk:
                    raise AssertionError("dbus-monitor printed no %s, only %s" % (text, b"".join(seen)))
                seen.append(chunk)

        # Its own name taken away is the sign that it now sees every message.
        read_until("NameLost")
        self.call("set_dock_badge", {"count": 42})
        self.call("set_dock_badge_label", {"label": " \u2022 "})
        read_until('"urgent"')
        monitor.kill()
        output = b"".join(seen).decode()
        self.assertIn("application://%s.desktop" % IDENTIFIER, output)
        self.assertIn("int64 42", output)
        self.assertIn('"urgent"', output)

    def test_quit_saves_the_window_state_and_exits(self):
        pid = wait_for(self.driver.app_pid, what="the app")
        # The app may be gone before its answer reaches the page, so nobody waits for it.
        self.driver.execute("setTimeout(() => window.__KELO__.invoke('quit_app'), 300); return true")
        wait_for(lambda: not os.path.exists("/proc/%d" % pid) or _zombie(pid), what="the app to exit")
        self.assertTrue(os.path.exists(self.desktop.data_file(IDENTIFIER, "window-state.json")))


# Settles within the test's patience, or says that it did not.
SETTLES = """
const [body, ...rest] = arguments;
const call = new Function("...args", body);
return Promise.race([
    Promise.resolve().then(() => call(...rest)).then(v => ({ok: v}), e => ({rejected: e, kind: typeof e})),
    new Promise(resolve => setTimeout(() => resolve("no answer"), 5000))]);
"""


class AwkwardCalls(Bridge):
    def test_every_call_settles_with_a_text_of_its_command(self):
        cases = [
            # Deeper than the engine can write out.
            ("let v = []; for (let i = 0; i < 100000; i++) v = [v];"
             "return window.__KELO__.invoke('set_zoom', {percent: v});",
             {"rejected": "invalid args `percent` for command `set_zoom`: the value cannot be sent as JSON",
              "kind": "string"}),
            ("const v = {}; v.self = v; return window.__KELO__.invoke('set_dock_badge_label', {label: v});",
             {"rejected": "invalid args `label` for command `set_dock_badge_label`: the value cannot be sent as JSON",
              "kind": "string"}),
            # Lone surrogates, which script strings may hold, in a value and in a key.
            ("return window.__KELO__.invoke('set_dock_badge_label', {label: 'a\\ud800'});", {"ok": None}),
            ("return window.__KELO__.invoke('set_zoom', {percent: 100, ['\\udc00']: 1});", {"ok": None}),
        ]
        for body, answer in cases:
            with self.subTest(body):
                self.assertEqual(self.driver.execute(SETTLES, body), answer)
        # A message written by the page itself, nested far deeper than a command reads.
        raw = self.driver.execute("""
            const depth = arguments[0];
            return new Promise(resolve => {
                document.addEventListener("kelo:reply", (event) => resolve(JSON.parse(event.detail)));
                document.dispatchEvent(new CustomEvent("kelo:invoke", {detail: '{"id":"raw","command":"set_zoom",' +
                    '"args":{"percent":' + "[".repeat(depth) + "]".repeat(depth) + '}}'}));
                setTimeout(() => resolve("no answer"), 5000);
            });
        """, 100000)
        self.assertEqual(raw, {"id": "raw", "error": "invalid args `percent` for command `set_zoom`: "
                                                     "invalid type: sequence, expected a number"})


class PopupAfterItsOpener(Bridge):
    variant = "closes"  # the main window closes for good; blank popups only

    def test_a_popup_keeps_its_bridge_when_the_window_that_opened_it_is_gone(self):
        self.driver.on_click("window.open('about:blank').location = arguments[0]", BASE + "second.html")
        popup = wait_for(lambda: [h for h in self.driver.handles() if h != self.driver.main_handle],
                         what="the popup")[0]
        self.driver.call("POST", "/window", {"handle": popup})
        wait_for(lambda: self.driver.url() == BASE + "second.html", what="the site in the popup")
        self.assertEqual(self.driver.execute(SETTLES, "return window.__KELO__.invoke('set_zoom', {percent: 110});"),
                         {"ok": None})

        self.driver.call("POST", "/window", {"handle": self.driver.main_handle})
        self.driver.call("DELETE", "/window")
        wait_for(lambda: self.driver.handles() == [popup], what="the opener to close")
        self.driver.call("POST", "/window", {"handle": popup})
        for step in ("after the opener closed", "after a reload"):
            with self.subTest(step):
                self.assertEqual(
                    self.driver.execute(SETTLES, "return window.__KELO__.invoke('set_zoom', {percent: 120});"),
                    {"ok": None})
            self.driver.navigate(BASE + "index.html")


class Origins(Bridge):
    def test_another_origin_is_refused(self):
        self.driver.navigate("http://localhost:%d/index.html" % PORT)
        self.assertEqual(self.call("set_zoom", {"percent": 100}),
                         {"rejected": "Command set_zoom not allowed by ACL"})

    def test_a_subframe_cannot_reach_the_native_side(self):
        self.driver.navigate(BASE + "frames.html")
        frame = self.driver.call("POST", "/element", {"using": "css selector", "value": "#other"})
        self.driver.call("POST", "/frame", {"id": frame})
        self.assertEqual(self.driver.execute("return location.host"), "localhost:%d" % PORT)
        reach = self.driver.execute("""
            const direct = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kelo;
            let parentBridge;
            try { parentBridge = typeof parent.__KELO__; } catch (e) { parentBridge = e.name; }
            return {direct: typeof direct, own: typeof window.__KELO__, parentBridge};
        """)
        self.assertEqual(reach, {"direct": "undefined", "own": "undefined", "parentBridge": "SecurityError"})
        # Forged calls on its own document reach nothing: no answer ever comes.
        answered = self.driver.execute("""
            return new Promise(resolve => {
                document.addEventListener("kelo:reply", () => resolve(true));
                document.dispatchEvent(new CustomEvent("kelo:invoke",
                    {detail: JSON.stringify({id: 1, command: "quit_app", args: {}})}));
                setTimeout(() => resolve(false), 500);
            });
        """)
        self.assertFalse(answered)
        self.assertTrue(self.driver.app_pid())


class Popups(Bridge):
    variant = "popups"

    def test_a_blank_popup_is_a_live_window_object(self):
        title = self.driver.on_click("""
            window.popup = window.open("about:blank");
            window.popup.document.write("<title>written by the opener</title>");
            return window.popup.document.title;
        """)
        self.assertEqual(title, "written by the opener")
        wait_for(lambda: len(self.driver.handles()) == 2, what="the popup's handle")
        # Named after the site its document now belongs to: the opener's, which wrote it.
        wait_for(lambda: "127.0.0.1" in self.desktop.x("wmctrl", "-l"), what="the popup named after its site")

    def test_a_site_window_may_call_commands_and_labels_outlive_closed_windows(self):
        for round in range(2):  # the second one opens after the first has closed
            self.driver.on_click("window.site = window.open(arguments[0])", BASE + "second.html")
            handle = wait_for(lambda: [h for h in self.driver.handles() if h != self.driver.main_handle],
                              what="the new window")[0]
            self.driver.call("POST", "/window", {"handle": handle})
            wait_for(lambda: self.driver.url() == BASE + "second.html", what="the site page in the new window")
            self.assertEqual(self.call("set_zoom", {"percent": 110}), {"ok": None})
            self.assertEqual(self.call("set_title_bar_color", {"red": 1, "green": 2, "blue": 3}), {"ok": None})
            self.driver.call("POST", "/window", {"handle": self.driver.main_handle})
            self.driver.execute("window.site.close()")
            wait_for(lambda: len(self.driver.handles()) == 1, what="the window to close")
        # A further window's colour is never remembered (the main window's own page colour may be).
        colour_file = self.desktop.data_file(IDENTIFIER, "title-bar-color.txt")
        if os.path.exists(colour_file):
            with open(colour_file) as f:
                self.assertNotEqual(f.read(), "1,2,3")

    def test_the_main_window_remembers_its_colour(self):
        # The page's own colour comes first (its bar follows the page); a later colour replaces it.
        colour_file = self.desktop.data_file(IDENTIFIER, "title-bar-color.txt")
        wait_for(lambda: os.path.exists(colour_file) and open(colour_file).read() == "30,111,217",
                 what="the page's own colour")
        self.assertEqual(self.call("set_title_bar_color", {"red": 200, "green": 30, "blue": 40}), {"ok": None})
        with open(self.desktop.data_file(IDENTIFIER, "title-bar-color.txt")) as f:
            self.assertEqual(f.read(), "200,30,40")
        # The transparent bar takes the colour at once.
        wait_for(lambda: self.desktop.pixel(640, 12) == "#c81e28", what="the bar in the page's colour")


if __name__ == "__main__":
    unittest.main()
