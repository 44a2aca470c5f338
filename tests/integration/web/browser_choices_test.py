#!/usr/bin/env python3
"""The page's choices in headless Chromium: the Modified column and its order, a range
selected with Shift and a whole folder with the header's box, the recovery's total
before it starts, the picture gallery and the folder browser. Each test saves a
screenshot into SCREENSHOTS.

Environment: as browser_test.py. Exits 77 (skipped) when Chromium, its driver or
Selenium is missing."""
import os
import shutil
import sys
import tempfile
import unittest

from browser_test import SCREENSHOTS, Page
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from serve_harness import TSK, fixture, sha256
import make_fixtures


class Photos(Page):
    engine = TSK
    source = fixture("photos.img")

    def setUp(self):
        if not TSK:
            self.skipTest("no Sleuth Kit engine in this build")
        super().setUp()
        self.answer_orphaned("No")
        self.wait_ready()
        self.open_tree_folder("PHOTOS")

    def shot(self, name):
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, name + ".png"))

    def names(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#item-rows td.name .name')].map(e => e.textContent)")

    def box(self, name):
        return self.item_row(name).find_element(By.CSS_SELECTOR, "input[type=checkbox]")

    def open_dcim(self):
        self.tree_row("DCIM").click()
        self.wait.until(lambda d: d.find_element(By.ID, "item-rows").get_attribute("data-complete") == "true"
                        and len(self.names()) == 6)

    def test_modified_column_sorts(self):
        self.open_dcim()
        self.find('#item-header th[data-sort="modified"]').click()
        by_date = [name for _, name in sorted((m, n) for n, f, _, m in make_fixtures.PHOTOS if f == "DCIM")]
        self.wait.until(lambda d: self.names() == by_date)
        cells = self.driver.execute_script(
            "return [...document.querySelectorAll('#item-rows tr')].map(tr => tr.children[6].textContent)")
        self.assertTrue(all(".2020 " in c for c in cells), cells)
        self.shot("modified_sorted")
        self.find('#item-header th[data-sort="modified"]').click()
        self.wait.until(lambda d: self.names() == by_date[::-1])

    def test_shift_range_and_whole_folder(self):
        self.open_dcim()
        self.find('#item-header th[data-sort="name"]').click()
        self.wait.until(lambda d: self.names() == sorted(self.names()) and len(self.names()) == 6)
        names = self.names()
        self.box(names[1]).click()
        ActionChains(self.driver).key_down(Keys.SHIFT).click(self.box(names[4])).key_up(Keys.SHIFT).perform()
        chosen = [n for n in names if self.box(n).is_selected()]
        self.assertEqual(chosen, names[1:5])
        self.assertIn("4 files", self.find("#selection").text)
        self.assertTrue(self.driver.execute_script("return document.getElementById('select-all').indeterminate"))
        self.shot("shift_range")
        # Shift with the box off takes the range from the last one clicked off again.
        ActionChains(self.driver).key_down(Keys.SHIFT).click(self.box(names[2])).key_up(Keys.SHIFT).perform()
        self.assertEqual([n for n in names if self.box(n).is_selected()], names[1:2])
        whole = self.find("#select-all")
        whole.click()
        self.wait.until(lambda d: "6 files" in d.find_element(By.ID, "selection").text)
        self.assertTrue(all(self.box(n).is_selected() for n in names))
        self.assertTrue(whole.is_selected())
        self.shot("whole_folder_selected")
        whole.click()
        self.wait.until(lambda d: d.find_element(By.ID, "selection").text == "nothing selected")

    def test_total_before_recovery(self):
        out = tempfile.mkdtemp(prefix="serve-browser-plan-")
        try:
            self.tree_row("DCIM").find_element(By.CSS_SELECTOR, "input[type=checkbox]").click()
            self.find("#out-dir").send_keys(out)
            self.find("#recover-selected").click()
            words = self.find("#plan-words")
            sizes = {n: os.path.getsize(fixture("photo-" + n)) for n, _, _, _ in make_fixtures.PHOTOS}
            self.wait.until(lambda d: words.text.startswith("7 files, "))
            self.assertRegex(words.text, r"^7 files, %s KiB into %s \(\d+(\.\d)? [KMGT]iB free\)$"
                             % (int(sum(sizes.values()) / 1024), out))
            self.shot("recovery_total")
            self.find("#plan-back").click()
            self.assertEqual(os.listdir(out), [])  # going back starts nothing
            self.find("#recover-selected").click()
            self.confirm_recovery()
            account = self.find("#account")
            self.wait.until(lambda d: account.get_attribute("data-ending") == "finished")
            [run] = os.listdir(out)
            for name, folder, _, _ in make_fixtures.PHOTOS:
                self.assertEqual(sha256(os.path.join(out, run, "PHOTOS", folder, name)), sha256(fixture("photo-" + name)))
        finally:
            shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
