"""What a person writing in a page expects of the window around it, tried with real input: the engine's
spelling suggestions in a field's context menu, and printing with Ctrl+P through the desktop's dialog,
unless the page takes the key itself."""

import os
import subprocess
import unittest

from harness import PAGES_PORT, DrivenAppCase, wait_for

PAGE = "http://127.0.0.1:%d/writing.html" % PAGES_PORT


class Writing(DrivenAppCase):
    loads = 0

    def open(self, query=""):
        Writing.loads += 1
        self.driver.navigate("%s?load=%d%s" % (PAGE, Writing.loads, query))
        wait_for(lambda: self.js("return document.readyState === 'complete'"), what="the page")
        self.driver.real_click("#draft")
        wait_for(lambda: self.js("return document.activeElement.id === 'draft'"), what="the field's focus")

    def js(self, script, *args):
        return self.driver.execute(script, *args)

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.desktop.env, check=True)

    def press_ctrl(self, key):
        # As hands press it: Ctrl down, the key down and up, Ctrl up, each its own event.
        for action, name in (("keydown", "ctrl"), ("keydown", key), ("keyup", key), ("keyup", "ctrl")):
            self.xdotool(action, "--delay", "40", name)

    def print_dialogs(self):
        return self.desktop.x("xdotool", "search", "--onlyvisible", "--name", "^Print$").split()

    def test_a_misspelt_word_gets_the_engines_suggestions(self):
        self.open()
        self.xdotool("type", "--delay", "30", "speling ")
        wait_for(lambda: self.js("return document.getElementById('draft').value") == "speling ", what="the typing")
        # A right click on the word, as the pointer gives it; the menu's first entries are the guesses.
        windows = set(self.desktop.x("xdotool", "search", "--onlyvisible", "--name", ".*").split())
        self.driver.pointer_click(40 + 9 + 30, 40 + 9 + 16, button=3)
        wait_for(lambda: set(self.desktop.x("xdotool", "search", "--onlyvisible", "--name", ".*").split()) - windows,
                 what="the context menu")
        # Hunspell's English dictionary guesses "spieling" first, then "spelling".
        self.xdotool("key", "--delay", "60", "Down", "Down", "Return")
        wait_for(lambda: self.js("return document.getElementById('draft').value") == "spelling ",
                 what="the chosen suggestion in place of the word")

    def test_ctrl_p_prints_through_the_desktops_dialog(self):
        self.open()
        self.press_ctrl("p")
        dialog = wait_for(self.print_dialogs, what="the print dialog")[0]
        # With no printer on this desktop the dialog offers only GTK's own, to a PDF file: chosen from
        # the keyboard, and the choice starts the printing.
        self.xdotool("windowactivate", "--sync", dialog, "key", "--delay", "100", "Down", "Return")
        # Named after the page, in the user's folder (this desktop has no documents folder set).
        written = os.path.join(self.desktop.home, "Writing.pdf")
        wait_for(lambda: os.path.exists(written) and os.path.getsize(written) > 0, what="the printed file")
        wait_for(lambda: not self.print_dialogs(), what="the dialog to close")
        with open(written, "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")
        self.assertEqual(self.js("return document.getElementById('draft').value"), "")

    def test_a_page_that_prints_its_own_way_keeps_the_key(self):
        self.open("&own-print")
        self.press_ctrl("p")
        wait_for(lambda: self.js("return window.printKeys") == 1, what="the page's own handler")
        self.press_ctrl("p")
        wait_for(lambda: self.js("return window.printKeys") == 2, what="the page's own handler, again")
        self.assertEqual(self.print_dialogs(), [])


if __name__ == "__main__":
    unittest.main()
