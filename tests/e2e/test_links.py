"""Links in the real app, between two loopback origins (127.0.0.1 and localhost on other ports, so that
subframes are truly cross-origin): what stays in the window, what opens an app window, what reaches the
desktop's default application (observed through a recorder registered as the default handler), and what
a click downloads."""

import os
import stat
import subprocess
import time
import unittest

from harness import PAGES_PORT, DrivenAppCase, PageServer, free_port, wait_for

HOME = "http://127.0.0.1:%d/" % PAGES_PORT


class LinkCase(DrivenAppCase):
    """One app for the class, a recorder for the desktop's default application, a second site on localhost
    and a file server; every test starts on a fresh load of the links page."""

    loads = 0

    @classmethod
    def prepare_desktop(cls):
        cls.opened_log = cls.desktop.record_opened_addresses()
        cls.other = PageServer(free_port())
        cls.files = PageServer(free_port())

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.other.stop()
        cls.files.stop()

    def open_links(self):
        LinkCase.loads += 1
        url = "%slinks.html?other=%d&files=%d&n=%d" % (HOME, self.other.server.server_address[1],
                                                      self.files.server.server_address[1], LinkCase.loads)
        self.driver.navigate(url)
        return url

    def opened(self):
        if not os.path.exists(self.opened_log):
            return []
        with open(self.opened_log) as f:
            return f.read().splitlines()

    def wait_opened(self, address):
        wait_for(lambda: address in self.opened(), what=address + " at the default application")

    def frame_ready(self):
        """Waits for the links page's frame of the other site to have loaded."""
        wait_for(lambda: self.driver.execute("return document.getElementById('frame').contentWindow.length === 0"),
                 what="the frame")
        self.driver.switch_to_frame("#frame")
        try:
            wait_for(lambda: self.driver.execute("return document.readyState") == "complete", what="the frame's page")
        finally:
            self.driver.switch_to_frame(None)

    def downloads(self):
        folder = os.path.join(self.desktop.home, "Downloads")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


class Links(LinkCase):
    def test_a_link_to_another_site_opens_in_the_default_browser_and_the_window_stays(self):
        page = self.open_links()
        self.driver.real_click("#external")
        self.wait_opened("http://localhost:%d/second.html" % self.other.server.server_address[1])
        # The browser gets the user's environment, not what the app set for its own engine.
        with open(self.opened_log + ".environment") as f:
            browser = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        for name in ("WEBKIT_DISABLE_COMPOSITING_MODE", "GDK_GL"):
            self.assertEqual(browser.get(name), self.desktop.env.get(name), name)
        time.sleep(0.5)
        self.assertEqual(self.driver.url(), page)

    def test_an_internal_new_tab_link_navigates_in_place_without_new_window(self):
        self.open_links()
        handles = self.driver.handles()
        self.driver.click("#blank")
        wait_for(lambda: self.driver.url() == HOME + "second.html", what="the link in this window")
        self.assertEqual(self.driver.handles(), handles)

    def test_a_sign_in_link_stays_in_the_app(self):
        self.open_links()
        before = self.opened()
        self.driver.click("#sign-in")
        wait_for(lambda: self.driver.url() == HOME + "oauth2/authorize?client=kelo", what="the sign-in page here")
        self.assertEqual(self.opened(), before)

    def test_mailto_goes_to_the_mail_application(self):
        page = self.open_links()
        self.driver.real_click("#mail")
        self.wait_opened("mailto:someone@example.com?subject=Hi")
        self.assertEqual(self.driver.url(), page)

    def test_a_subframes_external_link_is_opened_for_it(self):
        self.open_links()
        self.frame_ready()
        self.driver.real_click("#away", frame="#frame")
        self.wait_opened("https://example.org/from-frame")

    def test_a_frame_link_from_a_window_that_is_no_frame_of_the_page_is_ignored(self):
        self.open_links()
        self.driver.on_click("window.testPopup = window.open('')")
        # In a click of its own, so that only the receiver's check can stop a launch.
        self.driver.on_click("""
            const link = { type: "kelo:frame-external-link", url: "https://example.org/from-the-page" };
            window.postMessage(link, "*");
            new window.testPopup.Function("link", "opener.postMessage(link, '*')")(link);
            window.testPopup.close();
        """)
        time.sleep(1)
        self.assertNotIn("https://example.org/from-the-page", self.opened())

    def test_a_route_with_download_in_its_path_stays_a_page(self):
        self.open_links()
        before = self.downloads()
        self.driver.execute("""
            const route = document.createElement("a");
            route.id = "route";
            route.href = "/app/download/linux";
            route.textContent = "Linux";
            document.body.prepend(route);
        """)
        self.driver.real_click("#route")
        wait_for(lambda: self.driver.url() == HOME + "app/download/linux", what="the route in the window")
        self.assertEqual(self.downloads(), before)

    def test_a_pdf_link_is_saved_by_the_engine_with_the_pages_cookie(self):
        self.open_links()
        self.driver.click("#pdf")
        wait_for(lambda: "report.pdf" in self.downloads(), what="report.pdf in the download folder")
        headers = [headers for path, headers in self.files.server.requests if path == "/files/report.pdf"][-1]
        self.assertIn("session=s3cret", headers.get("Cookie", ""))

    def test_a_blob_link_is_saved_by_the_web_view(self):
        self.open_links()
        self.driver.click("#blob")
        wait_for(lambda: "made-here.txt" in self.downloads(), what="the blob's file")
        path = os.path.join(self.desktop.home, "Downloads", "made-here.txt")
        # The user's file like any other, though the engine keeps its own data private.
        umask = os.umask(0)
        os.umask(umask)
        wait_for(lambda: stat.S_IMODE(os.stat(path).st_mode) == 0o666 & ~umask, what="the file's usual mode")
        with open(path) as f:
            self.assertEqual(f.read(), "made in the page")

    def test_a_page_the_bridge_refuses_still_saves_its_pdf(self):
        self.driver.navigate("http://localhost:%d/refused.html" % self.other.server.server_address[1])
        self.driver.click("#pdf")
        wait_for(lambda: "refused.pdf" in self.downloads(), what="refused.pdf through the web view")


class ContextMenu(LinkCase):
    MENU = "document.getElementById('kelo-context-menu')"

    def right_click(self, selector):
        """A right click of the X pointer in the middle of the element."""
        left, top = self.driver.execute(
            "const box = document.querySelector(arguments[0]).getBoundingClientRect();"
            "return [box.left + box.width / 2, box.top + box.height / 2]", selector)
        x, y = self.desktop.window_origin(self.window)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + int(left)), str(y + int(top)), "click", "3"],
                       env=self.desktop.env, check=True)

    def menu_items(self):
        return self.driver.execute("const menu = %s; return menu && menu.style.display !== 'none' ? "
                                   "[...menu.children].map((item) => item.textContent) : null" % self.MENU)

    def menu_colour(self):
        """The menu's background on screen, in its top padding."""
        left, top = self.driver.execute("const box = %s.getBoundingClientRect(); return [box.left, box.top]" % self.MENU)
        x, y = self.desktop.window_origin(self.window)
        return self.desktop.pixel(x + int(left) + 60, y + int(top) + 2)

    def shot(self, name):
        shots = os.environ.get("KELO_E2E_SHOTS")
        if shots:
            self.desktop.screenshot(os.path.join(shots, name))

    def test_our_menu_on_an_image_and_a_link_in_light_and_dark_and_the_engines_on_text(self):
        self.open_links()
        self.right_click("#picture")
        wait_for(lambda: self.menu_items() == ["Download Image", "Copy Address", "Open in Browser"], what="the image menu")
        wait_for(lambda: self.menu_colour() == "#ffffff", what="the light menu")
        self.shot("context-menu-light.png")
        self.right_click("#pdf")
        wait_for(lambda: self.menu_items() == ["Download File", "Copy Address", "Open in Browser"], what="the link menu")

        self.driver.execute("return window.__KELO__.invoke('update_theme_mode', {mode: 'dark'})")
        self.addCleanup(lambda: self.driver.execute("return window.__KELO__.invoke('update_theme_mode', {mode: 'light'})"))
        wait_for(lambda: self.driver.execute("return matchMedia('(prefers-color-scheme: dark)').matches"), what="dark")
        self.right_click("#picture")
        wait_for(lambda: self.menu_colour() == "#2d2d2d", what="the dark menu")
        self.shot("context-menu-dark.png")
        self.driver.execute("document.body.click()")
        self.assertIsNone(self.menu_items())

        self.right_click("#text")
        time.sleep(0.5)
        self.assertIsNone(self.menu_items())
        subprocess.run(["xdotool", "key", "Escape"], env=self.desktop.env, check=True)  # the engine's own menu

    def test_download_image_saves_it(self):
        self.open_links()
        self.right_click("#picture")
        wait_for(lambda: self.menu_items() is not None, what="the image menu")
        self.driver.execute("[...%s.children][0].click()" % self.MENU)
        wait_for(lambda: "pixel.svg" in self.downloads(), what="the picture in the download folder")


class NewWindows(LinkCase):
    variant = "popups"

    def test_an_internal_new_tab_link_opens_an_app_window_with_new_window(self):
        page = self.open_links()
        handles = self.driver.handles()
        pid = self.driver.app_pid()
        windows = len(self.desktop.visible_windows(pid))
        self.driver.real_click("#blank")
        wait_for(lambda: len(self.desktop.visible_windows(pid)) > windows, what="a second app window")
        self.assertEqual(self.driver.url(), page)
        self.assertTrue(len(self.driver.handles()) >= len(handles))


if __name__ == "__main__":
    unittest.main()
