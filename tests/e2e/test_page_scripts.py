"""The style injector and the toast in the real engine: on an ordinary page and on one whose content
security policy forbids inline styles, checked on the screen as well as in the page."""

import subprocess
import unittest

from harness import ELEMENT, DrivenAppCase, wait_for

PORT = 8741
BASE = "http://127.0.0.1:%d/" % PORT
ORDINARY = BASE + "index.html"  # blue page with its own inline style sheet
STRICT = BASE + "strict_styles.html"  # style-src 'self': white, no inline styles allowed


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


class PageScripts(DrivenAppCase):
    """One app for the whole class; every test starts on a freshly loaded page."""

    loads = 0

    def open(self, url):
        # A fresh document every time, even for the address already shown.
        PageScripts.loads += 1
        self.driver.navigate("%s?load=%d" % (url, PageScripts.loads))
        wait_for(lambda: self.driver.execute("return typeof window.keloToast === 'function'"),
                 what="the page scripts of " + url)

    def js(self, script, *args):
        return self.driver.execute(script, *args)

    def screen_point(self, element_script):
        """Screen coordinates of the top-left corner of the element that the expression names."""
        left, top = self.js("const r = (%s).getBoundingClientRect(); return [r.left, r.top]" % element_script)
        pid = wait_for(self.driver.app_pid, what="the app process")
        window = wait_for(lambda: self.desktop.visible_windows(pid), what="the main window")[0]
        info = self.desktop.x("xwininfo", "-id", window)
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return int(fields["Absolute upper-left X"]) + int(left), int(fields["Absolute upper-left Y"]) + int(top)

    def assertPaintedNear(self, x, y, expected, tolerance=4):
        def near():
            actual = self.desktop.pixel(x, y)
            return all(abs(a - e) <= tolerance for a, e in zip(rgb(actual), rgb(expected))) or seen.append(actual)
        seen = []
        try:
            wait_for(near)
        except AssertionError:
            self.fail("not about %s on screen at (%d, %d), last %s" % (expected, x, y, seen[-1:]))

    def assertPainted(self, x, y, expected):
        wait_for(lambda: self.desktop.pixel(x, y) == expected,
                 what="%s on screen at (%d, %d), got %s" % (expected, x, y, self.desktop.pixel(x, y)))


class StyleInjector(PageScripts):
    def test_an_ordinary_page_gets_a_style_element_once_per_id(self):
        self.open(ORDINARY)
        result = self.js("""
            window.first = __KELO_INJECT_STYLE__('body { background: rgb(0, 160, 0) !important }', 'kelo-e2e');
            window.second = __KELO_INJECT_STYLE__('body { background: rgb(200, 0, 0) !important }', 'kelo-e2e');
            return [first.tagName, first.parentNode === document.head, second === first,
                    document.querySelectorAll('#kelo-e2e').length, getComputedStyle(document.body).backgroundColor]""")
        self.assertEqual(result, ["STYLE", True, True, 1, "rgb(0, 160, 0)"])
        self.assertPainted(640, 400, "#00a000")

    def test_a_strict_policy_gets_an_adopted_sheet_and_keeps_no_empty_element(self):
        self.open(STRICT)
        # The policy is in force: a plain style element is refused.
        blocked = self.js("""
            const plain = document.createElement('style');
            plain.textContent = 'body { background: rgb(200, 0, 0) !important }';
            document.head.appendChild(plain);
            const refused = plain.sheet === null && getComputedStyle(document.body).backgroundColor !== 'rgb(200, 0, 0)';
            plain.remove();
            return refused""")
        self.assertTrue(blocked)
        result = self.js("""
            const before = document.querySelectorAll('style').length;
            const sheetsBefore = document.adoptedStyleSheets.length;  // the app's own content style is one
            window.first = __KELO_INJECT_STYLE__('body { background: rgb(0, 160, 0) !important }', 'kelo-e2e');
            window.second = __KELO_INJECT_STYLE__('body { background: rgb(200, 0, 0) !important }', 'kelo-e2e');
            return [first instanceof CSSStyleSheet, document.adoptedStyleSheets.includes(first), second === first,
                    document.adoptedStyleSheets.length - sheetsBefore, document.getElementById('kelo-e2e'),
                    document.querySelectorAll('style').length - before,
                    getComputedStyle(document.body).backgroundColor]""")
        self.assertEqual(result, [True, True, True, 1, None, 0, "rgb(0, 160, 0)"])
        self.assertPainted(640, 400, "#00a000")

    def test_a_strict_policy_keeps_css_with_imports_as_a_blocked_element(self):
        cases = [
            ("@IMPORT url(extra.css); body { background: rgb(0, 160, 0) !important }", True),
            ("@\\69mport url(extra.css); body { background: rgb(0, 160, 0) !important }", True),
            ("/* @import url(extra.css); */ body { background: rgb(0, 160, 0) !important }", False),
            ("body::after { content: '@import' } body { background: rgb(0, 160, 0) !important }", False),
        ]
        for css, has_import in cases:
            with self.subTest(css):
                self.open(STRICT)
                result = self.js("""
                    const sheetsBefore = document.adoptedStyleSheets.length;
                    const result = __KELO_INJECT_STYLE__(arguments[0], 'kelo-e2e');
                    return [result instanceof HTMLStyleElement, result.isConnected === true,
                            document.adoptedStyleSheets.length - sheetsBefore,
                            getComputedStyle(document.body).backgroundColor === 'rgb(0, 160, 0)']""", css)
                if has_import:
                    self.assertEqual(result, [True, True, 0, False])
                else:
                    self.assertEqual(result, [False, False, 1, True])


class Toast(PageScripts):
    def watch_toasts(self):
        """Records, in page time, when each toast is removed; the time they were raised is set by the caller."""
        self.js("""
            window.toastRemoved = [];
            new MutationObserver((records) => {
              for (const record of records)
                for (const node of record.removedNodes) toastRemoved.push([node.textContent, performance.now()]);
            }).observe(document.body, { childList: true })""")

    def lifetimes(self):
        """How long each removed toast lived, from the moment before it was raised."""
        start = self.js("return toastsRaisedAt")
        return {text: at - start for text, at in self.js("return toastRemoved")}

    def test_two_toasts_overlap_at_the_bottom_right_and_leave_on_their_own_timers(self):
        self.open(ORDINARY)
        self.watch_toasts()
        # Raised as native code raises them: a call of its own, with no layout forced in the same task.
        self.js("window.toastsRaisedAt = performance.now();"
                "keloToast('Download started'); keloToast('Saved <b>report.pdf</b>, click to show', 'reveal_download')")
        boxes = self.js("""
            const boxes = [...document.body.children].slice(-2), edge = document.documentElement;
            return boxes.map((box) => {
              const r = box.getBoundingClientRect();
              return [edge.clientWidth - r.right, edge.clientHeight - r.bottom, r.height, getComputedStyle(box).borderRadius,
                      getComputedStyle(box).fontSize, getComputedStyle(box).cursor];
            })""")
        self.assertEqual(boxes, [[28, 24, 32, "8px", "13px", "auto"], [28, 24, 32, "8px", "13px", "pointer"]])
        # 80 % black over the page's blue, in the box's left padding.
        x, y = self.screen_point("document.body.lastElementChild")
        self.assertPaintedNear(x + 5, y + 16, "#06162b")
        lifetimes = wait_for(lambda: len(self.lifetimes()) == 2 and self.lifetimes(), what="both toasts to leave")
        # Timed from before the toasts were raised: timers never fire early, so 3.5 s and 6.5 s (shown, then the
        # fade) are lower bounds however loaded the machine, less the page clock's coarse millisecond.
        self.assertGreaterEqual(lifetimes["Download started"], 3499)
        self.assertGreaterEqual(lifetimes["Saved report.pdf, click to show"], 6499)
        self.assertEqual(self.js("return document.body.children.length"), 3)

    def test_each_click_on_a_toast_with_an_action_invokes_it(self):
        self.open(ORDINARY)
        # The bridge is frozen, so its traffic is watched where it leaves the page; without a bridge, a stand-in.
        self.js("""
            window.invoked = [];
            if (window.__KELO__) {
              document.addEventListener('kelo:invoke', (event) => invoked.push(JSON.parse(event.detail).command));
            } else {
              window.__KELO__ = { invoke: (command) => { invoked.push(command); return Promise.reject('refused'); } };
            }""")
        box = self.js("keloToast('Saved, click to show', 'reveal_download'); return document.body.lastElementChild")
        for _ in range(2):
            self.driver.call("POST", "/element/%s/click" % box[ELEMENT], {})
        wait_for(lambda: self.js("return invoked.length") == 2, what="two invocations")
        self.assertEqual(self.js("return invoked"), ["reveal_download", "reveal_download"])
        self.assertTrue(self.js("return arguments[0].isConnected", box))

    def test_a_toast_is_styled_under_a_strict_policy(self):
        self.open(STRICT)
        # Kept on screen until it is seen painted, however long a loaded machine takes to paint it.
        self.js("const timer = window.setTimeout; window.setTimeout = () => 0;"
                "try { keloToast('Download started'); } finally { window.setTimeout = timer; }")
        style = self.js("""
            const box = document.body.lastElementChild, s = getComputedStyle(box), r = box.getBoundingClientRect();
            const edge = document.documentElement;
            return [s.position, s.backgroundColor, s.color, edge.clientWidth - r.right, edge.clientHeight - r.bottom]""")
        self.assertEqual(style, ["fixed", "rgba(0, 0, 0, 0.8)", "rgb(255, 255, 255)", 28, 24])
        x, y = self.screen_point("document.body.lastElementChild")
        self.assertPaintedNear(x + 5, y + 16, "#333333")


if __name__ == "__main__":
    unittest.main()
