"""The app's own process stays flat over many same-site navigations: nothing kept per page left behind
grows without bound (history swipe snapshots took ~3.8 MiB a page, up to 400 MiB)."""

import unittest

from harness import PAGES_PORT, DrivenAppCase, rss_mib

BASE = "http://127.0.0.1:%d/" % PAGES_PORT


class Navigations(DrivenAppCase):
    def test_the_app_stays_within_40_mib_of_its_size_after_the_first_page(self):
        pid = self.driver.app_pid()
        self.driver.navigate(BASE + "index.html?n=0")
        first = rss_mib(pid)
        for n in range(1, 151):
            self.driver.navigate(BASE + ("second.html" if n % 2 else "index.html") + "?n=%d" % n)
        self.assertLess(rss_mib(pid) - first, 40)


if __name__ == "__main__":
    unittest.main()
