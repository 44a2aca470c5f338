#!/usr/bin/env python3
"""The page in headless Chromium (Debian's chromium, chromium-driver, python3-selenium):
open an image, walk the tree, preview a text file and a picture, recover a selection and
compare it with the source, cancel a larger recovery, fill a 20,000-file folder by
scrolling, and show hostile names as text. Each test saves a screenshot into SCREENSHOTS.

Environment: SALVOR, SCRIPTED_ENGINE, TSK_ENGINE, FIXTURES, SCREENSHOTS. Exits 77 (skipped)
when Chromium, its driver or Selenium is missing."""
import csv
import os
import shutil
import sys
import tempfile
import time
import unittest

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(77)

from serve_harness import FIXTURES, SALVOR, SCRIPTED, TSK, Serve, fixture, sha256

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
DRIVER = shutil.which("chromedriver")
if not CHROMIUM or not DRIVER:
    print("skipped: chromium or chromedriver is not installed")
    sys.exit(77)

SCREENSHOTS = os.environ["SCREENSHOTS"]


class Page(unittest.TestCase):
    source = None
    engine = SCRIPTED

    def setUp(self):
        os.makedirs(SCREENSHOTS, exist_ok=True)
        self.serve = Serve(SALVOR, self.engine, self.source)
        self.profile = tempfile.TemporaryDirectory(prefix="chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--window-size=1500,950", f"--user-data-dir={self.profile.name}"):
            options.add_argument(arg)
        self.driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        self.driver.set_page_load_timeout(60)
        self.driver.get(self.serve.url)  # the token becomes the cookie; the address loses it
        self.wait = WebDriverWait(self.driver, 60, poll_frequency=0.05)

    def tearDown(self):
        os.makedirs(SCREENSHOTS, exist_ok=True)
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, f"{self.id().split('.')[-1]}.png"))
        self.assertNoScriptRan()
        self.driver.quit()
        self.profile.cleanup()
        self.assertEqual(self.serve.stop(), 0)

    def assertNoScriptRan(self):
        try:
            alert = self.driver.switch_to.alert
            text = alert.text
            alert.dismiss()
            self.fail(f"a script of the source ran: alert {text!r}")
        except NoAlertPresentException:
            pass

    def find(self, css):
        return self.wait.until(lambda d: d.find_element(By.CSS_SELECTOR, css))

    def answer_orphaned(self, button_text="No"):
        button = self.wait.until(lambda d: next((b for b in d.find_elements(By.CSS_SELECTOR, "#form-dialog button")
                                                 if b.is_displayed() and b.text == button_text), None))
        button.click()

    def wait_ready(self):
        self.wait.until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-phase") == "ready")
        return self.find("#tree > li")

    def tree_row(self, name):
        return self.wait.until(lambda d: next((r for r in d.find_elements(By.CSS_SELECTOR, "#tree .row")
                                               if r.find_element(By.CSS_SELECTOR, ".name").text == name), None))

    def open_tree_folder(self, name):
        row = self.tree_row(name)
        row.find_element(By.CSS_SELECTOR, ".toggle").click()
        return row

    def item_row(self, name):
        return self.wait.until(lambda d: next((r for r in d.find_elements(By.CSS_SELECTOR, "#item-rows tr")
                                               if r.find_element(By.CSS_SELECTOR, "td.name .name").text == name), None))


class RealImage(Page):
    engine = TSK

    def setUp(self):
        if not TSK:
            self.skipTest("no Sleuth Kit engine in this build")
        super().setUp()

    def open_image(self):
        # The Sleuth Kit engine can carve: the page offers it before the parse.
        self.wait.until(lambda d: d.find_element(By.ID, "carve-box").is_displayed())
        path = self.find("#source-path")
        path.send_keys(fixture("fat.img"))
        self.find("#open-button").click()
        self.answer_orphaned("No")
        self.wait_ready()
        self.open_tree_folder("WEBFAT")

    def test_tree_and_previews(self):
        self.open_image()
        self.open_tree_folder("PICS")
        self.tree_row("SUB")  # the second level arrived on demand
        self.tree_row("DOCS").click()
        self.item_row("readme.txt").click()
        preview = self.find("pre.text-preview")
        self.wait.until(lambda d: preview.text.startswith("hello from salvor"))
        deleted = self.driver.find_elements(By.CSS_SELECTOR, "#item-rows tr.deleted")
        self.assertEqual(len(deleted), 1)
        self.tree_row("PICS").click()
        self.item_row("dot.png").click()
        image = self.find("#preview-image")
        self.wait.until(lambda d: d.execute_script("return arguments[0].complete && arguments[0].naturalWidth", image))
        self.assertEqual(self.driver.execute_script("return arguments[0].naturalWidth", image), 120)

    def test_select_and_recover(self):
        out = tempfile.mkdtemp(prefix="serve-browser-out-")
        try:
            self.open_image()
            self.tree_row("DOCS").click()
            for name in ("readme.txt", "notes.txt"):
                self.item_row(name).find_element(By.CSS_SELECTOR, "input[type=checkbox]").click()
            self.tree_row("PICS").find_element(By.CSS_SELECTOR, "input[type=checkbox]").click()
            self.assertIn("2 files", self.find("#selection").text)
            self.assertIn("1 folder", self.find("#selection").text)
            self.find("#out-dir").send_keys(out)
            self.find("#recover-selected").click()
            account = self.find("#account")
            self.wait.until(lambda d: account.get_attribute("data-ending") == "finished")
            self.assertIn("recovered 4, partial 0, not recovered 0", account.text)
            [run] = os.listdir(out)
            for name, where in (("readme.txt", "DOCS"), ("notes.txt", "DOCS"), ("dot.png", "PICS"), ("deep.txt", "PICS/SUB")):
                self.assertEqual(sha256(os.path.join(out, run, "WEBFAT", where, name)), sha256(fixture("expected-" + name)))
        finally:
            shutil.rmtree(out, ignore_errors=True)


class Hostile(Page):
    source = fixture("hostile.scn")

    def test_names_show_as_text(self):
        self.answer_orphaned("No")
        self.wait_ready()
        self.open_tree_folder("C:")
        self.tree_row("<b onclick=alert(4)>bold").click()
        for name in ('<img src=x onerror=alert(1)>.txt', '"><script>alert(2)</script>'):
            self.item_row(name)
        self.item_row('<img src=x onerror=alert(1)>.txt').click()
        self.find("pre.text-preview")
        # The only elements are the page's own: no picture named x, no script but ours, no <b>.
        self.assertEqual(self.driver.execute_script("return document.querySelectorAll('img[src=x], b').length"), 0)
        self.assertEqual(self.driver.execute_script("return document.scripts.length"), 1)
        cells = self.driver.execute_script(
            "return [...document.querySelectorAll('#item-rows td.name .name')].map(e => e.textContent)")
        self.assertIn("bell\x07\x1b[2J\n.txt", cells)

    def test_without_token(self):
        self.answer_orphaned("No")
        self.driver.delete_all_cookies()
        self.driver.get(f"http://127.0.0.1:{self.serve.port}/")
        self.assertIn("forbidden", self.driver.find_element(By.TAG_NAME, "body").text)
        self.driver.get(f"http://localhost:{self.serve.port}/?token={'0' * 64}")
        self.assertIn("forbidden", self.driver.find_element(By.TAG_NAME, "body").text)


class LargeFolder(Page):
    source = fixture("many.scn")

    def test_fills_as_the_user_scrolls(self):
        self.answer_orphaned("No")
        self.wait_ready()
        self.open_tree_folder("C:")
        started = time.time()
        self.tree_row("many").click()
        rows = self.find("#item-rows")
        self.wait.until(lambda d: int(rows.get_attribute("data-loaded") or 0) >= 40)
        print(f"first screen of 20,000 files after {time.time() - started:.2f} s", file=sys.stderr)
        scroller = self.find("#list-scroll")
        # The protocol hands a folder's files over at a few hundred a second: 20,000 take
        # about a minute to arrive.
        deadline = time.time() + 240
        last_report = time.time()
        while int(rows.get_attribute("data-loaded") or 0) < 20000 and time.time() < deadline:
            self.driver.execute_script("arguments[0].scrollTop = arguments[0].scrollHeight", scroller)
            time.sleep(0.05)
            if time.time() - last_report > 10:
                last_report = time.time()
                print(f"{time.time() - started:.0f} s: {rows.get_attribute('data-loaded')} rows", file=sys.stderr)
        self.assertEqual(int(rows.get_attribute("data-loaded")), 20000)
        # Only the rows in view are in the document; at the end, the last file is among them.
        self.driver.execute_script("arguments[0].scrollTop = arguments[0].scrollHeight", scroller)
        self.assertLess(len(self.driver.find_elements(By.CSS_SELECTOR, "#item-rows tr")), 200)
        self.item_row("file19999.dat")
        self.assertIn("20000 of 20000 files", self.find("#list-count").text)


class Cancel(Page):
    source = fixture("slow.scn")

    def test_cancel_in_the_middle(self):
        out = tempfile.mkdtemp(prefix="serve-browser-cancel-")
        try:
            self.answer_orphaned("No")
            self.wait_ready()
            self.find("#out-dir").send_keys(out)
            self.find("#recover-all").click()
            box = self.find("#recovery")
            self.wait.until(lambda d: int(box.get_attribute("data-files-done") or 0) >= 3)
            self.driver.save_screenshot(os.path.join(SCREENSHOTS, "recovery_in_progress.png"))
            self.find("#cancel-recovery").click()
            account = self.find("#account")
            self.wait.until(lambda d: account.get_attribute("data-ending") == "cancelled")
            self.assertIn("before it was cancelled", account.text)
            [run] = [d for d in os.listdir(out) if d.startswith("Recovered")]
            with open(os.path.join(out, run, "salvor-report.csv"), newline="") as f:
                rows = [r for r in csv.DictReader(f) if r["kind"] == "file"]
            whole = [r for r in rows if r["status"] == "recovered"]
            self.assertTrue(0 < len(whole) < 40, len(whole))
            for row in whole:
                self.assertEqual(os.path.getsize(row["output_path"]), 1048576)
        finally:
            shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
