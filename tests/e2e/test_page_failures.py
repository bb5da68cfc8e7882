"""When the page cannot be had: the app's own page for a site that cannot be reached (with Retry, shown, tried
again by itself) and for a page whose process died (with Reload); and a page with unsaved work asked before the
app's quit leaves it."""

import contextlib
import os
import shutil
import signal
import subprocess
import urllib.parse
import unittest

from harness import PAGES, PAGES_PORT, App, Desktop, PageServer, WebDriver, free_port, is_web_process, process_tree, wait_for

SITE = "http://127.0.0.1:%d/" % PAGES_PORT
BUTTON_BLUE = "#3584e4"  # the own pages' button
SHOTS = os.environ.get("KELO_SCREENSHOTS")  # a folder to keep screenshots in, for a person to look at


def gone(pid):
    """The process has ended (a zombie its parent has yet to reap counts)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


class DrivenApp(unittest.TestCase):
    """The app under WebDriver on a desktop of its own; the pages' server is started by each test when it wants."""

    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.server = None

    def serve(self):
        self.server = PageServer(PAGES_PORT)
        self.addCleanup(self.server.stop)

    def start(self, variant="basic"):
        self.driver = WebDriver(self.desktop, variant)
        self.addCleanup(self.driver.close)
        self.pid = wait_for(self.driver.app_pid, what="the app process")
        self.window = wait_for(lambda: self.desktop.visible_windows(self.pid), timeout=30, what="the window")[0]

    def js(self, script, *args):
        return self.driver.execute(script, *args)

    def on_own_page(self, kind):
        return self.driver.url().startswith("kelo-page://%s/" % kind)

    def text(self):
        return self.js("return document.body.innerText")

    def shot(self, name):
        if SHOTS:
            self.desktop.screenshot(os.path.join(SHOTS, name + ".png"))

    def press(self, *keys, window=None):
        subprocess.run(["xdotool", "windowactivate", "--sync", window or self.window, "key", "--delay", "60", *keys],
                       env=self.desktop.env, check=True)


class Unreachable(DrivenApp):
    def test_a_server_that_is_down_gets_the_apps_page_then_the_site_once_it_is_back(self):
        # The app's icon, as installing the app puts it in the icon theme.
        icons = os.path.join(self.desktop.env["XDG_DATA_HOME"], "icons", "hicolor", "scalable", "apps")
        os.makedirs(icons)
        shutil.copy(os.path.join(PAGES, "icon.svg"), os.path.join(icons, "org.kelo.e2e.svg"))
        self.start()  # nothing listens on the site's port: the window is shown all the same
        wait_for(lambda: self.on_own_page("unreachable"), timeout=30, what="the app's page")
        text = self.text()
        self.assertIn("Can't reach this page", text)
        self.assertIn("refused", text)
        self.assertIn(SITE + "index.html", text)
        self.assertIn("Kelo Test", text)  # the app's name
        self.assertTrue(self.js("return document.querySelector('.app img').src.startsWith('data:image/png;base64,')"))
        self.assertEqual(self.js("return document.getElementById('retry').textContent"), "Retry")
        # No bridge and no page scripts of the app's in it.
        self.assertEqual(self.js("return typeof window.__KELO__ + ' ' + typeof window.keloConfig"), "undefined undefined")
        self.shot("unreachable")
        self.serve()
        # Tried again by itself: no click.
        wait_for(lambda: self.driver.url() == SITE + "index.html", timeout=90, what="the site once it is back")
        wait_for(lambda: self.js("return document.getElementById('state').textContent") == "loaded", what="the page")

    def test_the_address_on_the_page_is_text_however_it_reads(self):
        self.start()
        wait_for(lambda: self.on_own_page("unreachable"), timeout=30, what="the app's page")
        # An address holding what would be markup were it not escaped, on a port where nothing listens.
        hostile = "http://127.0.0.1:%d/x?q=&lt;b&gt;bold&lt;/b&gt;&amp;" % free_port()
        with contextlib.suppress(AssertionError):  # the driver may take the failed load for its own failure
            self.driver.navigate(hostile)
        address = "return (document.querySelector('.address') || {}).textContent"
        wait_for(lambda: self.on_own_page("unreachable") and self.js(address) == hostile, what="the page for it")
        self.assertEqual(self.js("return document.querySelectorAll('b, script, iframe').length"), 0)


class OwnPagesOutOfReach(DrivenApp):
    def test_a_site_can_neither_show_nor_frame_the_apps_page_nor_retry_through_it(self):
        self.start()
        wait_for(lambda: self.on_own_page("unreachable"), timeout=30, what="the app's page")
        own = self.driver.url()
        page_id = own.rsplit("/", 1)[1]
        self.serve()
        wait_for(lambda: self.driver.url() == SITE + "index.html", timeout=90, what="the site")
        # The site knows the id, even: it gets nothing of it.
        self.js("""
            const [own, id] = arguments;
            window.attempts = {};
            const frame = document.createElement("iframe");
            frame.src = own;
            frame.onload = () => { try { window.attempts.frame = frame.contentDocument ? frame.contentDocument.body.innerText : "opaque"; } catch (e) { window.attempts.frame = "denied"; } };
            document.body.appendChild(frame);
            fetch(own).then(r => r.text()).then(t => window.attempts.fetch = t, e => window.attempts.fetch = "refused");
            setTimeout(() => { location.href = own; }, 50);
            setTimeout(() => { location.href = "kelo-page://retry/" + id; window.attempts.navigated = true; }, 100);
        """, own, page_id)
        wait_for(lambda: self.js("return window.attempts && window.attempts.fetch && window.attempts.navigated"),
                 what="the site's attempts")
        self.assertEqual(self.js("return window.attempts.fetch"), "refused")
        self.assertNotIn("Can't reach", str(self.js("return window.attempts.frame || ''")))
        # Still the site, with nothing of the app's page in it.
        self.assertEqual(self.driver.url(), SITE + "index.html")
        self.assertIn("Kelo test page", self.text())
        self.assertNotIn("Can't reach", self.text())


class RunningApp(unittest.TestCase):
    """The app as a person runs it, without WebDriver, on the served pages, once its window shows `page_title`."""

    variant = "basic"
    page_title = "Kelo test page"

    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.server = PageServer(PAGES_PORT)
        self.addCleanup(self.server.stop)
        self.app = App(self.desktop, self.variant)
        self.addCleanup(self.app.kill)
        self.window = wait_for(lambda: self.desktop.visible_windows(self.app.process.pid), what="the window")[0]
        wait_for(lambda: self.title() == self.page_title, what="the page")

    def title(self):
        return self.desktop.x("xdotool", "getwindowname", self.window).strip()


class StoppedPage(RunningApp):
    """WebDriver ends its session when the page's process dies."""

    def kill_web_processes(self):
        """As the system's out-of-memory killer or a crash ends them."""
        pages = [pid for pid in process_tree(self.app.process.pid) if is_web_process(pid)]
        self.assertTrue(pages)
        for pid in pages:
            os.kill(pid, signal.SIGKILL)
        wait_for(lambda: self.title().endswith("This page stopped"), timeout=30, what="the app's page for it")

    def button_centre(self):
        """Where the own page's blue button is on screen, found by its colour; None while it is not painted."""
        path = os.path.join(self.desktop.home, "button.png")
        self.desktop.screenshot(path)
        box = subprocess.run(["convert", path, "-fill", "black", "+opaque", BUTTON_BLUE, "-fill", "white", "-opaque",
                              BUTTON_BLUE, "-trim", "-format", "%w %h %X %Y", "info:"],
                             capture_output=True, text=True, check=True).stdout.split()
        width, height, left, top = (int(value) for value in box)
        if left < 0 or width < 20:  # nothing of that blue: the trimmed picture is one pixel "before" the screen
            return None
        return left + width // 2, top + height // 2

    def test_a_killed_web_process_gets_the_apps_page_and_reload_brings_the_site_back(self):
        # The page reports each of its loads.
        loads = lambda: self.server.paths("/seen?")
        wait_for(lambda: len(loads()) == 1, what="the site's first load")
        self.kill_web_processes()
        self.shot()
        x, y = wait_for(self.button_centre, what="the Reload button on screen")
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], env=self.desktop.env,
                       check=True)
        wait_for(lambda: self.title() == "Kelo test page" and len(loads()) == 2, what="the site again")
        self.assertTrue(self.app.alive())

    def test_the_quit_key_works_on_the_apps_own_page(self):
        self.kill_web_processes()
        subprocess.run(["xdotool", "windowactivate", "--sync", self.window, "key", "ctrl+q"], env=self.desktop.env,
                       check=True)
        self.assertEqual(self.app.wait(), 0)

    def shot(self):
        if SHOTS:
            self.desktop.screenshot(os.path.join(SHOTS, "stopped.png"))


class UnsavedWork(RunningApp):
    """A draft typed into a page that asks to confirm before it is left (under WebDriver the engine asks nobody),
    with the window closing for good."""

    variant = "drafts"
    page_title = "Draft"

    def setUp(self):
        super().setUp()
        self.type("hello")  # into the draft, which has the focus

    def type(self, text):
        subprocess.run(["xdotool", "windowactivate", "--sync", self.window, "type", "--delay", "60", text],
                       env=self.desktop.env, check=True)
        wait_for(lambda: self.draft() and self.draft().endswith(text), what="the typing")

    def draft(self):
        """The draft as the page last reported it."""
        reports = self.server.paths("/draft?")
        return urllib.parse.unquote(reports[-1].split("?", 1)[1]) if reports else None

    def press(self, keys, window=None):
        subprocess.run(["xdotool", "windowactivate", "--sync", window or self.window, "key", keys],
                       env=self.desktop.env, check=True)

    def question(self):
        found = self.desktop.x("xdotool", "search", "--onlyvisible", "--name", "^Leave page\\?$").split()
        return found[0] if found else None

    def cancel(self, dialog):
        self.press("alt+c", window=dialog)
        wait_for(lambda: not self.question(), what="the question to go")
        # The app, its window and the draft are all still there: the page takes more typing.
        self.assertTrue(self.app.alive())
        self.assertEqual(self.desktop.visible_windows(self.app.process.pid), [self.window])
        self.type("!")
        self.assertEqual(self.draft(), "hello!")


class LeavingUnsavedWork(UnsavedWork):
    def test_the_quit_key_asks_and_cancel_keeps_the_app_and_the_draft_and_leave_quits(self):
        self.press("ctrl+q")
        dialog = wait_for(self.question, what="the question before leaving")
        self.shot()
        self.cancel(dialog)
        self.press("ctrl+q")
        dialog = wait_for(self.question, what="the question, asked again")
        self.press("alt+l", window=dialog)
        self.assertEqual(self.app.wait(), 0)

    def test_the_pages_own_quit_does_not_ask(self):
        subprocess.run(["xdotool", "type", "--delay", "60", "quit"], env=self.desktop.env, check=True)
        self.assertEqual(self.app.wait(), 0)

    def shot(self):
        if SHOTS:
            self.desktop.screenshot(os.path.join(SHOTS, "leave_page.png"))


class ClosingUnsavedWork(UnsavedWork):
    def test_closing_the_window_asks_and_cancel_keeps_it_and_leave_closes_it(self):
        subprocess.run(["wmctrl", "-i", "-c", self.window], env=self.desktop.env, check=True)
        self.cancel(wait_for(self.question, what="the question before closing"))
        subprocess.run(["wmctrl", "-i", "-c", self.window], env=self.desktop.env, check=True)
        self.press("alt+l", window=wait_for(self.question, what="the question, asked again"))
        self.assertEqual(self.app.wait(), 0)  # its only window closed


if __name__ == "__main__":
    unittest.main()
