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
    from selenium.common.exceptions import NoAlertPresentException, StaleElementReferenceException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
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
    window = (1500, 950)

    def setUp(self):
        if not self.engine:
            self.skipTest("no Sleuth Kit engine in this build")
        os.makedirs(SCREENSHOTS, exist_ok=True)
        self.serve = Serve(SALVOR, self.engine, self.source)
        self.profile = tempfile.TemporaryDirectory(prefix="chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        # The sandbox cannot start as root.
        sandbox = ("--no-sandbox",) if os.geteuid() == 0 else ()
        for arg in ("--headless=new", *sandbox, "--disable-gpu", "--disable-dev-shm-usage",
                    f"--window-size={self.window[0]},{self.window[1]}", f"--user-data-dir={self.profile.name}"):
            options.add_argument(arg)
        self.driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        self.driver.set_page_load_timeout(60)
        # A window narrower than the browser's own least width: the page is laid out for it.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": self.window[0], "height": self.window[1], "deviceScaleFactor": 1, "mobile": False})
        self.driver.get(self.serve.url)  # the token becomes the cookie; the address loses it
        # Rows are rebuilt as more arrive: a row found a moment ago may be gone; look again.
        self.wait = WebDriverWait(self.driver, 60, poll_frequency=0.05, ignored_exceptions=[StaleElementReferenceException])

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

    def confirm_recovery(self):
        """The recovery's total is shown first; Recover in it starts the run."""
        def clicked(d):
            go = d.find_element(By.ID, "plan-go")
            if not (go.is_displayed() and go.is_enabled()):
                return False
            go.click()
            return True
        self.wait.until(clicked)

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

    def click_item(self, name):
        def clicked(d):
            try:
                self.item_row(name).click()
                return True
            except StaleElementReferenceException:
                return False
        self.wait.until(clicked)


class RealImage(Page):
    engine = TSK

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
        self.click_item("readme.txt")
        preview = self.find("pre.text-preview")
        self.wait.until(lambda d: preview.text.startswith("hello from salvor"))
        deleted = self.driver.find_elements(By.CSS_SELECTOR, "#item-rows tr.deleted")
        self.assertEqual(len(deleted), 1)
        self.tree_row("PICS").click()
        self.click_item("dot.png")
        image = self.find("#preview-image")
        self.wait.until(lambda d: d.execute_script("return arguments[0].complete && arguments[0].naturalWidth", image))
        self.assertEqual(self.driver.execute_script("return arguments[0].naturalWidth", image), 120)

    def test_previews_that_fit(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 1280, "height": 900, "deviceScaleFactor": 1, "mobile": False})
        self.open_image()
        self.tree_row("WEBFAT").click()
        self.click_item("rand.bin")
        hexed = self.find("pre.hex")
        self.wait.until(lambda d: hexed.text.startswith("00000000"))
        # No text made of a binary file's bytes; 16 bytes a line with their characters, uncut.
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "pre.text-preview"), [])
        with open(fixture("expected-rand.bin"), "rb") as f:
            data = f.read(32)
        for number, line in enumerate(hexed.text.splitlines()[:2]):
            part = data[16 * number: 16 * number + 16]
            self.assertEqual(line[:8], f"{16 * number:08x}")
            self.assertEqual(line[10:57].split(), [f"{b:02x}" for b in part])
            self.assertEqual(line[59:], "".join(chr(b) if 32 <= b < 127 else "." for b in part))
        self.assertLessEqual(self.driver.execute_script("return arguments[0].scrollWidth - arguments[0].clientWidth", hexed), 0)
        # Sizes and dates are whole at this width.
        cut = self.driver.execute_script(
            "return [...document.querySelectorAll('#item-rows td')].filter(td => td.scrollWidth > td.clientWidth "
            "&& td.textContent && !td.classList.contains('name')).map(td => td.textContent)")
        self.assertEqual(cut, [])
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, "hex_preview_1280.png"))
        self.tree_row("PICS").click()
        self.click_item("dot.png")
        image = self.find("#preview-image")
        self.wait.until(lambda d: d.execute_script("return arguments[0].complete && arguments[0].naturalWidth", image))
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "pre.text-preview"), [])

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
            self.confirm_recovery()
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
        self.click_item('<img src=x onerror=alert(1)>.txt')
        self.find("pre.text-preview")
        # The only elements are the page's own: no picture named x, no script but ours, no <b>.
        self.assertEqual(self.driver.execute_script("return document.querySelectorAll('img[src=x], b').length"), 0)
        self.assertEqual(self.driver.execute_script("return document.scripts.length"), 1)
        cells = self.driver.execute_script(
            "return [...document.querySelectorAll('#item-rows td.name .name')].map(e => e.textContent)")
        # Control and bidirectional characters are shown, not obeyed.
        self.assertIn("bell\u27e8U+0007\u27e9\u27e8U+001B\u27e9[2J\u27e8U+000A\u27e9.txt", cells)
        self.assertIn("evil\u27e8U+202E\u27e9gnp.exe", cells)
        self.assertNotIn("evil\u202egnp.exe", cells)

    def test_orphaned_question_explained(self):
        dialog = self.find("#form-dialog")
        self.wait.until(lambda d: dialog.is_displayed())
        self.assertIn("remains of deleted folders", dialog.text)
        self.assertIn("takes much longer", dialog.text)
        # Enter alone does not start the long search.
        self.assertEqual(self.driver.execute_script("return document.activeElement.textContent"), "No")
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, "orphaned_question.png"))
        self.answer_orphaned("No")
        self.wait_ready()
        self.assertEqual(self.driver.execute_script(f"return sessionStorage.getItem('salvor-orphaned-{self.serve.port}')"),
                         "132")

    def test_any_number_of_tabs(self):
        # A browser opens six connections to a server at most: the tabs share one event stream.
        self.answer_orphaned("No")
        self.wait_ready()
        for _ in range(8):
            self.driver.switch_to.new_window("tab")
            self.driver.get(f"http://127.0.0.1:{self.serve.port}/")
            self.wait_ready()
        self.assertIn("hostile.scn", self.find("#phase").text)
        self.open_tree_folder("C:")
        self.tree_row("<b onclick=alert(4)>bold").click()
        self.item_row('<img src=x onerror=alert(1)>.txt')

    def test_keyboard(self):
        self.answer_orphaned("No")
        self.wait_ready()
        volume = self.tree_row("C:")
        volume.click()
        keys = lambda *k: webdriver.ActionChains(self.driver).send_keys(*k).perform()
        keys(Keys.ARROW_RIGHT)
        self.tree_row("<b onclick=alert(4)>bold")
        keys(Keys.ARROW_DOWN, Keys.ENTER)
        self.item_row('<img src=x onerror=alert(1)>.txt')
        self.find("#list-scroll").click()
        keys(Keys.HOME, Keys.ARROW_DOWN, " ")
        self.assertIn("1 file", self.find("#selection").text)
        current = self.driver.find_elements(By.CSS_SELECTOR, "#item-rows tr.current td.name .name")
        self.assertEqual([c.text for c in current], ['"><script>alert(2)</script>'])
        keys(Keys.ENTER)
        self.wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "#details h3").text == '"><script>alert(2)</script>')

    def test_server_gone(self):
        self.answer_orphaned("No")
        self.wait_ready()
        self.serve.process.send_signal(2)
        self.serve.process.wait(timeout=30)
        self.wait.until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-phase") == "gone")
        self.assertIn("the server has ended", self.find("#phase").text)
        self.assertFalse(self.find("#recover-all").is_enabled())

    def test_without_token(self):
        self.answer_orphaned("No")
        self.driver.delete_all_cookies()
        self.driver.get(f"http://127.0.0.1:{self.serve.port}/")
        self.assertIn("forbidden", self.driver.find_element(By.TAG_NAME, "body").text)
        self.driver.get(f"http://localhost:{self.serve.port}/?token={'0' * 64}")
        self.assertIn("forbidden", self.driver.find_element(By.TAG_NAME, "body").text)


class Narrow(Page):
    source = fixture("hostile.scn")
    window = (400, 800)

    def test_one_pane_above_another(self):
        self.answer_orphaned("No")
        self.wait_ready()
        self.open_tree_folder("C:")
        self.tree_row("<b onclick=alert(4)>bold").click()
        self.click_item('<img src=x onerror=alert(1)>.txt')
        self.find("#details h3")
        boxes = self.driver.execute_script(
            "return ['tree-pane', 'list-pane', 'details-pane'].map(id => document.getElementById(id).getBoundingClientRect())"
            ".map(r => [r.top, r.bottom, r.width])")
        (tree_top, tree_bottom, tree_width), (list_top, list_bottom, list_width), (details_top, _, _) = boxes
        self.assertLessEqual(tree_bottom, list_top + 1)
        self.assertLessEqual(list_bottom, details_top + 1)
        self.assertGreater(list_width, 350)
        self.assertEqual(self.driver.execute_script("return document.documentElement.scrollWidth"), 400)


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
            self.confirm_recovery()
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
