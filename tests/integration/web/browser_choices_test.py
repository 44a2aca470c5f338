#!/usr/bin/env python3
"""The page's choices in headless Chromium: the Modified column and its order, a range
selected with Shift and a whole folder with the header's box, the recovery's total
before it starts, the picture gallery and the folder browser. Each test saves a
screenshot into SCREENSHOTS.

Environment: as browser_test.py. Exits 77 (skipped) when Chromium, its driver or
Selenium is missing."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from browser_test import SCREENSHOTS, Page
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait
from serve_harness import TSK, fixture, sha256
import choices_test
import make_fixtures


class Photos(Page):
    engine = TSK
    source = fixture("photos.img")

    def setUp(self):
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


class Gallery(Page):
    """photos.img opened from the page with carving: its lost picture is found too."""
    engine = TSK

    def setUp(self):
        super().setUp()
        self.wait.until(lambda d: d.find_element(By.ID, "carve-box").is_displayed())
        self.find("#source-path").send_keys(fixture("photos.img"))
        self.find("#carve").click()
        self.find("#open-button").click()
        self.answer_orphaned("No")
        self.wait_ready()
        self.open_tree_folder("PHOTOS")

    def tiles(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#gallery .tile')].map(t => [t.querySelector('.name').textContent, "
            "t.querySelector('img') ? t.querySelector('img').naturalWidth + 'x' + t.querySelector('img').naturalHeight : "
            "t.querySelector('.why').textContent, t.classList.contains('carved')])")

    def loaded(self, count):
        """The tiles once every thumbnail has arrived or said why not."""
        def done(d):
            tiles = self.tiles()
            return tiles if len(tiles) == count and all(size != "0x0" for _, size, _ in tiles) else None
        return WebDriverWait(self.driver, 120, poll_frequency=0.2).until(done)

    def test_thumbnails_of_a_folder_and_of_the_volume(self):
        self.tree_row("DCIM").click()
        self.find('#view-switch button[data-view="folder"]').click()
        tiles = {name: size for name, size, _ in self.loaded(5)}
        # Thumbnails the server made: the pictures' proportions within 160 pixels.
        self.assertEqual(tiles["beach.jpg"], "160x120")
        self.assertEqual(tiles["city.jpg"], "120x160")
        self.assertEqual(tiles["dog.jpg"], "160x120")
        self.assertEqual(tiles["sunset.png"], "160x106")
        self.assertIn("cannot be read", tiles["broken.jpg"])
        self.assertFalse(self.find("#list-scroll").is_displayed())
        self.shot("gallery_folder")
        self.find('#view-switch button[data-view="volume"]').click()
        tiles = self.loaded(7)
        self.assertEqual(sorted(n for n, _, _ in tiles),
                         sorted(["beach.jpg", "city.jpg", "dog.jpg", "sunset.png", "broken.jpg", "deep.jpg", "f24576.jpg"]))
        [carved] = [(n, size) for n, size, is_carved in tiles if is_carved]
        self.assertEqual(carved, ("f24576.jpg", "160x120"))
        self.assertIn("every picture of PHOTOS", self.find("#gallery-count").text)
        # Selected as the list is: a box, and Shift for a range.
        boxes = self.driver.find_elements(By.CSS_SELECTOR, "#gallery .tile input[type=checkbox]")
        boxes[0].click()
        ActionChains(self.driver).key_down(Keys.SHIFT).click(boxes[2]).key_up(Keys.SHIFT).perform()
        self.assertIn("3 files", self.find("#selection").text)
        self.driver.find_elements(By.CSS_SELECTOR, "#gallery .tile")[6].click()
        self.wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "#details h3").text == "f24576.jpg")
        self.shot("gallery_volume")
        # The keyboard: left to the picture before, Space selects it, Enter shows it.
        ActionChains(self.driver).send_keys(Keys.ARROW_LEFT, " ", Keys.ENTER).perform()
        self.assertIn("4 files", self.find("#selection").text)
        self.wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "#details h3").text == tiles[5][0])
        chosen = [n for n, _, _ in tiles[:3]]
        self.find('#view-switch button[data-view="list"]').click()
        self.assertTrue(self.find("#list-scroll").is_displayed())
        # The list's boxes show what the gallery selected.
        checked = self.driver.execute_script(
            "return [...document.querySelectorAll('#item-rows tr')].filter(tr => tr.querySelector('input').checked)"
            ".map(tr => tr.querySelector('td.name .name').textContent)")
        self.assertEqual(sorted(checked), sorted(chosen))

    shot = Photos.shot


class FolderBrowser(Page):
    """The source and the output chosen by clicking through this machine's folders."""
    engine = TSK

    def setUp(self):
        super().setUp()
        self.work = tempfile.mkdtemp(prefix="serve-browser-picker-")
        os.makedirs(os.path.join(self.work, "rescue", "inner"))
        shutil.copy(fixture("photos.img"), os.path.join(self.work, "photos.img"))

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.work, ignore_errors=True)

    def picker_row(self, name):
        return self.wait.until(lambda d: next((r for r in d.find_elements(By.CSS_SELECTOR, "#picker-dialog tr")
                                               if r.get_attribute("data-name") == name), None))

    def test_choose_source_and_output_by_clicking(self):
        # The browser starts at the folder of what the field holds, and goes down and up.
        self.find("#source-path").send_keys(os.path.join(self.work, "rescue", "typed-so-far"))
        self.find("#browse-source").click()
        self.wait.until(lambda d: d.find_element(By.ID, "picker-path").text == os.path.realpath(os.path.join(self.work, "rescue")))
        self.find("#picker-up").click()
        self.picker_row("photos.img")
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, "folder_browser_source.png"))
        self.picker_row("photos.img").click()
        self.assertEqual(self.find("#source-path").get_attribute("value"), os.path.realpath(os.path.join(self.work, "photos.img")))
        self.find("#open-button").click()
        self.answer_orphaned("No")
        self.wait_ready()
        # An output folder that is not there yet: the browser starts at the nearest one that is.
        self.find("#out-dir").send_keys(os.path.join(self.work, "not", "yet"))
        self.find("#browse-out").click()
        self.wait.until(lambda d: d.find_element(By.ID, "picker-path").text == os.path.realpath(self.work))
        self.picker_row("rescue").click()
        self.picker_row("inner")
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, "folder_browser_output.png"))
        self.find("#picker-choose").click()
        self.assertEqual(self.find("#out-dir").get_attribute("value"), os.path.realpath(os.path.join(self.work, "rescue")))
        self.wait.until(lambda d: d.find_element(By.ID, "out-words").text == "the folder can be written")


class DrivesDialog(Page):
    """The drive form with each drive's size and file systems."""
    engine = TSK

    def setUp(self):
        super().setUp()
        self.work = tempfile.mkdtemp(prefix="serve-browser-drives-")
        shutil.copy(fixture("photos.img"), os.path.join(self.work, "stick.img"))
        self.loop = choices_test.attach_loop(os.path.join(self.work, "stick.img"))

    def tearDown(self):
        super().tearDown()
        if self.loop:
            subprocess.run(["losetup", "-d", "/dev/" + self.loop])
        shutil.rmtree(self.work, ignore_errors=True)

    def test_sizes_and_file_systems_shown(self):
        if not self.loop:
            self.skipTest("no loop device to attach an image to")
        self.find("#drives-button").click()
        row = self.find(f'#drive-body tr[data-name="HDD {self.loop}"]')
        self.assertEqual(row.find_element(By.CSS_SELECTOR, "td.size").text, "16.0 MiB")
        self.assertEqual(row.find_element(By.CSS_SELECTOR, "td.file-systems").text, "vfat")
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, "drives_with_sizes.png"))
        row.find_element(By.TAG_NAME, "button").click()
        self.answer_orphaned("No")
        self.wait_ready()
        self.tree_row("PHOTOS")


class Formats(Page):
    """formats.img: a picture of every format the server decodes, in the gallery and in
    the details pane, a sideways photo upright."""
    engine = TSK
    source = fixture("formats.img")
    tiles = Gallery.tiles
    loaded = Gallery.loaded

    def setUp(self):
        super().setUp()
        self.answer_orphaned("No")
        self.wait_ready()
        self.open_tree_folder("FORMATS")

    def shown_picture(self):
        """The details pane's picture once loaded: its size and the colours a quarter from
        its top and from its bottom."""
        image = self.find("#preview-image")
        self.wait.until(lambda d: d.execute_script("return arguments[0].complete && arguments[0].naturalWidth", image))
        return self.driver.execute_script("""
            const img = arguments[0], canvas = document.createElement('canvas');
            canvas.width = img.naturalWidth; canvas.height = img.naturalHeight;
            const g = canvas.getContext('2d');
            g.drawImage(img, 0, 0);
            const at = (y) => [...g.getImageData(img.naturalWidth / 2, y, 1, 1).data.slice(0, 3)];
            return [img.naturalWidth, img.naturalHeight, at(img.naturalHeight / 4), at(img.naturalHeight * 3 / 4)];""", image)

    def assertColour(self, got, want):
        self.assertLess(max(abs(a - b) for a, b in zip(got, want)), 20, got)

    def test_every_format_in_the_gallery_and_the_details(self):
        self.tree_row("PICS").click()
        self.find('#view-switch button[data-view="folder"]').click()
        tiles = {name: size for name, size, _ in self.loaded(7)}
        for name in ("anim.gif", "chart.bmp", "leaf.webp", "scan.tif"):
            self.assertEqual(tiles[name], "64x32", name)
        self.assertEqual(tiles["sideways.jpg"], "120x160")  # upright: taller than wide
        self.assertEqual(tiles["cut.bmp"], "40x160")
        self.assertIn("40000x40000 pixels, more than salvor decodes", tiles["huge.gif"])
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, "gallery_formats.png"))
        names = [n for n, _, _ in self.tiles()]
        tile = lambda name: self.driver.find_elements(By.CSS_SELECTOR, "#gallery .tile")[names.index(name)]
        tile("sideways.jpg").click()
        width, height, top, bottom = self.shown_picture()
        self.assertEqual((width, height), (960, 1280))
        self.assertColour(top, (230, 20, 20))
        self.assertColour(bottom, (20, 20, 230))
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, "details_sideways_photo.png"))
        tile("huge.gif").click()
        error = self.find("#details .bytes-preview .error")
        self.wait.until(lambda d: "more than salvor decodes" in error.text)
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, "details_refused_picture.png"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
