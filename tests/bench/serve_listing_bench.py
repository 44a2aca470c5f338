#!/usr/bin/env python3
"""Figures of `salvor serve` in headless Chromium on a real image (a program to run, not a
test): an ext4 image made with `mkfs.ext4 -d` holding one folder of --files files (default
100,000), opened through the page with the Sleuth Kit engine. It prints the time from the
click on the folder to its first screen (aim: 0.3 s) and to the whole folder listed (aim:
2 s), then to a sort by name and to a name filter over the whole folder, with `fls` of the
folder on the same image for scale; then the frame times of scrolling the whole folder
(the page's requestAnimationFrame intervals while the list scrolls 400 px a frame: aim 60
frames a second, 16.7 ms), beside the same scroll of an empty box of the same height in
the same page (the browser's own pace), and saves a screenshot.

  tests/bench/serve_listing_bench.py BUILD_DIR [--files N] [--screenshot FILE]

Needs Debian's chromium, chromium-driver and python3-selenium.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "integration", "web"))
# The harness reads what ctest gives the tests; here the build folder says it.
if len(sys.argv) > 1:
    for key, path in (("SALVOR", "bin/salvor"), ("SCRIPTED_ENGINE", "engines/scripted/libkqdemo.so"),
                      ("TSK_ENGINE", "engines/tsk/libkqdemo.so"), ("FIXTURES", ".")):
        os.environ.setdefault(key, os.path.join(sys.argv[1], path))
from serve_harness import Serve  # noqa: E402

from selenium import webdriver  # noqa: E402
from selenium.common.exceptions import StaleElementReferenceException  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402


def option(name, default):
    return sys.argv[sys.argv.index(name) + 1] if name in sys.argv else default


def make_image(work, files):
    root = os.path.join(work, "tree", "big")
    os.makedirs(root)
    for i in range(files):
        open(os.path.join(root, f"file{i:07d}.dat"), "w").close()
    image = os.path.join(work, "big.img")
    subprocess.run(["truncate", "-s", f"{64 + files // 400}M", image], check=True)
    subprocess.run(["mkfs.ext4", "-q", "-F", "-N", str(files + 1000), "-d", os.path.join(work, "tree"), image],
                   check=True)
    shutil.rmtree(os.path.join(work, "tree"))
    return image


def fls_folder_seconds(image):
    """`fls` of the big folder alone: the peer's time for the same listing."""
    top = subprocess.run(["fls", image], capture_output=True, text=True, check=True).stdout
    inode = next(line.split()[1].rstrip(":") for line in top.splitlines() if line.endswith("\tbig"))
    start = time.monotonic()
    subprocess.run(["fls", image, inode], stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - start


# Scrolls `scroller` by `step` px a frame for `frames` frames: the intervals between the
# frames, in ms.
SCROLL_FRAMES = """
const [scroller, step, frames, done] = arguments;
const intervals = [];
let last = null;
function frame(now) {
  if (last !== null) intervals.push(now - last);
  last = now;
  scroller.scrollTop = (scroller.scrollTop + step) % Math.max(1, scroller.scrollHeight - scroller.clientHeight);
  if (intervals.length < frames) requestAnimationFrame(frame); else done(intervals);
}
requestAnimationFrame(frame);
"""

# A box of the list's size and height with nothing in it: the browser's own frame pace.
EMPTY_BOX = """
const list = arguments[0];
const box = document.createElement('div');
const r = list.getBoundingClientRect();
Object.assign(box.style, {position: 'fixed', left: r.left + 'px', top: r.top + 'px', width: r.width + 'px',
                          height: r.height + 'px', overflow: 'auto', background: '#fff'});
const tall = document.createElement('div');
tall.style.height = list.scrollHeight + 'px';
box.append(tall);
document.body.append(box);
return box;
"""


def frame_figures(intervals):
    ordered = sorted(intervals)
    p95 = ordered[int(0.95 * (len(ordered) - 1))]
    late = sum(1 for t in intervals if t > 1000 / 60 * 1.5)
    return statistics.median(ordered), p95, max(ordered), late


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__)
    build = sys.argv[1]
    files = int(option("--files", "100000"))
    screenshot = option("--screenshot", os.path.abspath("serve_listing.png"))
    salvor = os.path.join(build, "bin", "salvor")
    engine = os.path.join(build, "engines", "tsk", "libkqdemo.so")
    with tempfile.TemporaryDirectory(prefix="serve-listing-") as work:
        image = make_image(work, files)
        fls_s = fls_folder_seconds(image)
        serve = Serve(salvor, engine, image)
        profile = tempfile.TemporaryDirectory(prefix="chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or shutil.which("chromium-browser")
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--window-size=1500,950", f"--user-data-dir={profile.name}"):
            options.add_argument(arg)
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        try:
            driver.get(serve.url)
            # Rows are rebuilt as pages arrive: one found a moment ago may be gone; look again.
            wait = WebDriverWait(driver, 120, poll_frequency=0.01, ignored_exceptions=[StaleElementReferenceException])
            button = wait.until(lambda d: next((b for b in d.find_elements(By.CSS_SELECTOR, "#form-dialog button")
                                                if b.is_displayed() and b.text == "No"), None))
            button.click()
            wait.until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-phase") == "ready")

            def tree_row(name):
                return wait.until(lambda d: next((r for r in d.find_elements(By.CSS_SELECTOR, "#tree .row")
                                                  if r.find_element(By.CSS_SELECTOR, ".name").text == name), None))

            volume = tree_row(wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "#tree .row .name")).text)
            volume.find_element(By.CSS_SELECTOR, ".toggle").click()
            folder = tree_row("big")
            rows = driver.find_element(By.ID, "item-rows")
            count = driver.find_element(By.ID, "list-count")
            whole = f"{files} of {files} files"
            started = time.monotonic()
            folder.click()
            wait.until(lambda d: int(rows.get_attribute("data-loaded") or 0) >= 40)
            first_screen = time.monotonic() - started
            wait.until(lambda d: count.text == whole)
            listed = time.monotonic() - started

            started = time.monotonic()
            driver.find_element(By.CSS_SELECTOR, 'th[data-sort="name"]').click()
            wait.until(lambda d: count.text == whole and rows.find_element(By.CSS_SELECTOR, "td.name .name").text
                       == "file0000000.dat")
            driver.find_element(By.CSS_SELECTOR, 'th[data-sort="name"]').click()  # descending
            last = f"file{files - 1:07d}.dat"
            wait.until(lambda d: rows.find_element(By.CSS_SELECTOR, "td.name .name").text == last)
            sorted_s = time.monotonic() - started

            started = time.monotonic()
            driver.find_element(By.ID, "name-filter").send_keys("file00099")
            matched = f"{sum(1 for i in range(files) if 'file00099' in f'file{i:07d}.dat')} of {files} files"
            wait.until(lambda d: count.text == matched)
            filtered_s = time.monotonic() - started
            driver.find_element(By.ID, "name-filter").clear()
            driver.find_element(By.ID, "name-filter").send_keys("0")
            wait.until(lambda d: count.text.endswith(f"of {files} files"))
            driver.find_element(By.ID, "name-filter").clear()
            wait.until(lambda d: count.text == whole)
            scroller = driver.find_element(By.ID, "list-scroll")
            driver.set_script_timeout(120)
            ours = driver.execute_async_script(SCROLL_FRAMES, scroller, 400, 600)
            scroll_height = driver.execute_script("return arguments[0].scrollHeight", scroller)
            driver.execute_script("arguments[0].scrollTop = 5000", scroller)
            time.sleep(0.5)
            driver.save_screenshot(screenshot)
            box = driver.execute_script(EMPTY_BOX, scroller)
            peer = driver.execute_async_script(SCROLL_FRAMES, box, 400, 600)
        finally:
            driver.quit()
            profile.cleanup()
            serve.stop()
        print(f"salvor serve, a folder of {files:,} files (ext4, Sleuth Kit engine), in headless Chromium:")
        print(f"  first screen {first_screen:.2f} s after the click (aim 0.3 s); whole folder listed after "
              f"{listed:.2f} s (aim 2 s); fls of the folder {fls_s:.2f} s, ratio {listed / fls_s:.1f}")
        print(f"  sorted by name both ways over the whole folder in {sorted_s:.2f} s; filtered in {filtered_s:.2f} s")
        print(f"  scroll bar for the whole folder: {scroll_height:,} px ({scroll_height // 22:,} rows of 22 px)")
        (o_med, o_p95, o_max, o_late), (p_med, p_p95, p_max, p_late) = frame_figures(ours), frame_figures(peer)
        print(f"  scrolling 600 frames: median {o_med:.1f} ms ({1000 / o_med:.0f} fps), 95th percentile {o_p95:.1f} ms, "
              f"longest {o_max:.1f} ms, {o_late} frames over 25 ms (aim 16.7 ms, 60 fps)")
        print(f"  an empty box of the same height: median {p_med:.1f} ms, 95th percentile {p_p95:.1f} ms, "
              f"longest {p_max:.1f} ms, {p_late} over 25 ms; ratio of the 95th percentiles {o_p95 / p_p95:.2f}")
        print(f"  screenshot: {screenshot}")


if __name__ == "__main__":
    main()
