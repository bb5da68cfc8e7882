"""The app driven over WebDriver: what its pages see, and the address it reopens."""

import json
import os
import subprocess
import unittest

from harness import PAGES_PORT as PORT, DesktopCase, WebDriver, wait_for

BASE = "http://127.0.0.1:%d/" % PORT
IDENTIFIER = "org.kelo.e2e"


class DrivenApp(DesktopCase):
    def drive(self, variant):
        driver = WebDriver(self.desktop, variant)
        self.addCleanup(driver.close)
        return driver

    def save_last_url(self, text):
        path = self.desktop.data_file(IDENTIFIER, "last-url.txt")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def read_last_url(self):
        with open(self.desktop.data_file(IDENTIFIER, "last-url.txt")) as f:
            return f.read()


class Pages(DrivenApp):
    def test_the_page_gets_its_window_settings(self):
        driver = self.drive("basic")
        self.assertEqual(driver.url(), BASE + "index.html")
        config = json.loads(driver.execute("return JSON.stringify(window.keloConfig)"))
        self.assertEqual(list(config)[:3], ["url", "hide_title_bar", "transparent_title_bar"])
        self.assertEqual(len(config), 29)
        self.assertEqual(config["url"], BASE + "index.html")
        self.assertIsNone(config["title"])
        self.assertEqual(driver.execute("return navigator.userAgent"), "KeloTest/1.0 (X11; Linux x86_64)")

    def test_a_local_page(self):
        driver = self.drive("local")
        self.assertEqual(driver.url(), "kelo://localhost/index.html")
        self.assertEqual(driver.execute("return document.querySelector('h1').textContent"), "Kelo")
        self.assertEqual(driver.execute("return window.keloConfig.url_type"), "local")


class LastAddress(DrivenApp):
    def close_main_window(self, driver):
        pid = wait_for(driver.app_pid, what="the app process")
        window = wait_for(lambda: self.desktop.visible_windows(pid), what="the main window")[0]
        subprocess.run(["wmctrl", "-i", "-c", window], env=self.desktop.env, check=True)
        wait_for(lambda: not self.desktop.visible_windows(pid), what="close-to-hide")

    def test_restored_after_a_restart(self):
        driver = self.drive("basic")
        driver.navigate(BASE + "second.html")
        self.close_main_window(driver)  # the close request saves the address
        self.assertEqual(self.read_last_url(), BASE + "second.html")
        driver.close()
        self.assertEqual(self.drive("basic").url(), BASE + "second.html")

    def test_ignored_unless_an_http_address(self):
        for text in ["file:///etc/hosts", "not an address", "about:blank"]:
            with self.subTest(text):
                self.save_last_url(text)
                driver = self.drive("basic")
                self.assertEqual(driver.url(), BASE + "index.html")
                driver.close()

    def test_ignored_and_never_saved_in_private_browsing(self):
        self.save_last_url(BASE + "second.html")
        driver = self.drive("incognito")
        self.assertEqual(driver.url(), BASE + "index.html")
        self.close_main_window(driver)
        self.assertEqual(self.read_last_url(), BASE + "second.html")


if __name__ == "__main__":
    unittest.main()
