"""Browser keys in the real app, typed on the X keyboard: one press, one action; zoom is the web view's own
and comes back on the next load; a page keeps the keys it takes; fullscreen; paste in fields."""

import os
import subprocess
import time
import unittest

from harness import PAGES_PORT, DrivenAppCase, PageServer, WaylandDesktop, WebDriver, gi_python, wait_for

PAGE = "http://127.0.0.1:%d/keys.html" % PAGES_PORT


class Keys(DrivenAppCase):
    loads = 0

    def open(self, query=""):
        Keys.loads += 1
        url = "%s?n=%d%s" % (PAGE, Keys.loads, query)
        self.driver.navigate(url)
        wait_for(lambda: self.js("return window.loads") == 1, what="the page")
        return url

    def js(self, script, *args):
        return self.driver.execute(script, *args)

    def press(self, *keys):
        subprocess.run(["xdotool", "windowactivate", "--sync", self.window, "key", "--delay", "40", *keys],
                       env=self.desktop.env, check=True)

    def width(self):
        """The viewport in CSS pixels: it narrows as the page zooms in."""
        return self.js("return window.innerWidth")

    def test_keys_pressed_as_hands_press_them_act_once_whichever_is_released_first(self):
        for releases in (["r", "ctrl"], ["ctrl", "r"]):
            with self.subTest(released_first=releases[0]):
                self.open()
                keys = ["keydown", "ctrl", "sleep", "0.06", "keydown", "r", "sleep", "0.06"]
                for key in releases:
                    keys += ["keyup", key, "sleep", "0.06"]
                subprocess.run(["xdotool", "windowactivate", "--sync", self.window, *keys], env=self.desktop.env,
                               check=True)
                wait_for(lambda: self.js("return window.loads") == 2, what="the reload")
                time.sleep(1.5)  # a second action would have come within a frame or two
                self.assertEqual(self.js("return window.loads"), 2)

    def test_ctrl_r_reloads_exactly_once(self):
        self.open()
        self.press("ctrl+r")
        wait_for(lambda: self.js("return window.loads") == 2, what="the reload")
        time.sleep(1.5)  # a second action would have come within a frame or two
        self.assertEqual(self.js("return window.loads"), 2)

    def test_zoom_steps_once_per_press_and_comes_back_on_the_next_load(self):
        self.open()
        self.addCleanup(lambda: self.js("localStorage.removeItem('htmlZoom'); setZoom('100%')"))
        normal = self.width()
        self.press("ctrl+equal")
        wait_for(lambda: abs(self.width() - normal / 1.1) <= 2, what="zoom 110%")
        time.sleep(0.5)
        self.assertLessEqual(abs(self.width() - normal / 1.1), 2, "one step only")
        self.assertEqual(self.js("return localStorage.getItem('htmlZoom')"), "110%")
        self.press("ctrl+equal")
        wait_for(lambda: abs(self.width() - normal / 1.2) <= 2, what="zoom 120%")
        self.press("ctrl+minus")
        wait_for(lambda: abs(self.width() - normal / 1.1) <= 2, what="zoom back to 110%")
        self.open()
        wait_for(lambda: abs(self.width() - normal / 1.1) <= 2, what="110% on the next load")
        self.press("ctrl+0")
        wait_for(lambda: abs(self.width() - normal) <= 1, what="actual size")
        self.assertEqual(self.js("return localStorage.getItem('htmlZoom')"), "100%")

    def test_a_page_that_takes_ctrl_w_keeps_its_window(self):
        self.open("&keep-w")
        self.press("ctrl+w")
        wait_for(lambda: self.js("return window.keptW") == 1, what="the page to take Ctrl+W")
        time.sleep(1)
        self.assertEqual(len(self.desktop.visible_windows(self.driver.app_pid())), 1)

    def test_alt_left_goes_back_and_alt_right_forward(self):
        first = self.open()
        second = self.open()
        self.press("alt+Left")
        wait_for(lambda: self.driver.url() == first, what="the step back")
        self.press("alt+Right")
        wait_for(lambda: self.driver.url() == second, what="the step forward")

    def fullscreen(self):
        return "_NET_WM_STATE_FULLSCREEN" in self.desktop.x("xprop", "-id", self.window, "_NET_WM_STATE")

    def test_f11_toggles_the_windows_fullscreen(self):
        self.open()
        self.press("F11")
        wait_for(self.fullscreen, what="fullscreen")
        self.press("F11")
        wait_for(lambda: not self.fullscreen(), what="windowed again")

    def hold_on_clipboard(self, text):
        # xclip offers one plain target, which the engine pastes into inputs but not into editable areas.
        owner = subprocess.Popen([gi_python(), "clipboard_owner.py", text], env=self.desktop.env,
                                 stdout=subprocess.PIPE, text=True)
        self.addCleanup(owner.stdout.close)
        self.addCleanup(owner.kill)
        self.assertEqual(owner.stdout.readline().strip(), "ready")

    def test_the_menus_paste_as_plain_text_pastes(self):
        self.open()
        self.hold_on_clipboard("plain words")
        self.driver.click("#rich")
        self.press("ctrl+shift+alt+v")
        wait_for(lambda: self.js("return document.querySelector('#rich').textContent") == "plain words",
                 what="the plain text")

    def test_paste_lands_once_in_an_input_and_in_an_editable_area(self):
        self.open()
        self.hold_on_clipboard("pasted words")
        for selector, read in (("#field", "value"), ("#rich", "textContent")):
            self.driver.click(selector)  # as a person would, which also puts the caret there
            self.press("ctrl+v")
            wait_for(lambda: self.js("return document.querySelector(arguments[0])." + read, selector) == "pasted words",
                     what="the text in " + selector)
            time.sleep(0.5)
            self.assertEqual(self.js("return document.querySelector(arguments[0])." + read, selector), "pasted words")


class StuckPage(DrivenAppCase):
    def test_ctrl_q_quits_while_the_page_is_stuck_in_a_loop(self):
        pid = self.driver.app_pid()
        self.driver.navigate("http://127.0.0.1:%d/stuck.html" % PAGES_PORT)
        wait_for(lambda: any(path == "/stuck" for path, _ in self.server.server.requests), what="the page to get stuck")

        def quit_pressed():
            subprocess.run(["xdotool", "windowactivate", "--sync", self.window, "key", "ctrl+q"], env=self.desktop.env)
            return not os.path.exists("/proc/%d" % pid) or open("/proc/%d/stat" % pid).read().split()[2] == "Z"

        # The engine calls the page unresponsive after a few seconds of silence; from then on the app acts itself.
        wait_for(quit_pressed, timeout=40, interval=1, what="the app to quit")



class WaylandKeys(unittest.TestCase):
    """The same presses on sway, typed through its virtual keyboard as a person types them."""

    def setUp(self):
        server = PageServer(PAGES_PORT)
        self.addCleanup(server.stop)
        self.desktop = WaylandDesktop()
        self.addCleanup(self.desktop.close)
        self.driver = WebDriver(self.desktop, "basic")
        self.addCleanup(self.driver.close)
        pid = wait_for(self.driver.app_pid, what="the app process")
        wait_for(lambda: self.desktop.focused_pid() == pid, what="the app's window with the keyboard")

    def js(self, script):
        return self.driver.execute(script)

    def open(self, number):
        self.driver.navigate("%s?wayland=%d" % (PAGE, number))
        wait_for(lambda: self.js("return window.loads") == 1, what="the page")

    def type(self, *steps):
        """wtype's steps: -M/-m a modifier down/up, -P/-p a key down/up, -s a pause in ms."""
        subprocess.run(["wtype", *steps], env=self.desktop.env, check=True)

    def test_keys_pressed_as_hands_press_them_act_once_whichever_is_released_first(self):
        releases = {"r": ["-p", "r", "-s", "60", "-m", "ctrl"], "ctrl": ["-m", "ctrl", "-s", "60", "-p", "r"]}
        for number, (first, release) in enumerate(releases.items()):
            with self.subTest(released_first=first):
                self.open(number)
                self.type("-M", "ctrl", "-s", "60", "-P", "r", "-s", "60", *release)
                wait_for(lambda: self.js("return window.loads") == 2, what="the reload")
                time.sleep(1.5)  # a second action would have come within a frame or two
                self.assertEqual(self.js("return window.loads"), 2)
        self.open(len(releases))
        self.addCleanup(lambda: self.js("localStorage.removeItem('htmlZoom'); setZoom('100%')"))
        normal = self.js("return window.innerWidth")
        self.type("-M", "ctrl", "-s", "60", "-P", "equal", "-s", "300", "-m", "ctrl", "-s", "60", "-p", "equal")
        wait_for(lambda: abs(self.js("return window.innerWidth") - normal / 1.1) <= 2, what="zoom 110%")
        time.sleep(1.5)
        self.assertLessEqual(abs(self.js("return window.innerWidth") - normal / 1.1), 2, "one step only")

if __name__ == "__main__":
    unittest.main()
