#!/usr/bin/env python3
"""How fast a whole recovery stops when the user cancels it (a program to run, not a test),
on an ext4 image of 20,000 small files made with `mkfs.ext4 -d`, through the Sleuth Kit
engine: `salvor serve`'s Cancel (the page's button, through the API) and `salvor recover`'s
Ctrl-C. Each way is cancelled once 2,000 files are on the disk; it prints the time from
the cancel to the run's end (aim: 0.5 s) and how many files were written after it, beside
the same for `tsk_recover -e` ended by SIGINT (the peer: a process that just dies).

  tests/bench/recover_cancel_bench.py BUILD_DIR [--files N] [--runs N]
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "integration", "web"))
if len(sys.argv) > 1:
    for key, path in (("SALVOR", "bin/salvor"), ("SCRIPTED_ENGINE", "engines/scripted/libkqdemo.so"),
                      ("TSK_ENGINE", "engines/tsk/libkqdemo.so"), ("FIXTURES", ".")):
        os.environ.setdefault(key, os.path.join(sys.argv[1], path))
from serve_harness import Serve  # noqa: E402

CANCEL_AT = 2000


def option(name, default):
    return sys.argv[sys.argv.index(name) + 1] if name in sys.argv else default


def make_image(work, files):
    stage = os.path.join(work, "tree")
    for i in range(files):
        folder = os.path.join(stage, "many", f"part{i // 1000}")
        if i % 1000 == 0:
            os.makedirs(folder)
        with open(os.path.join(folder, f"f{i}.txt"), "w") as f:
            f.write(f"small file {i}\n")
    image = os.path.join(work, "many.img")
    subprocess.run(["truncate", "-s", f"{64 + files // 100}M", image], check=True)
    subprocess.run(["mkfs.ext4", "-q", "-F", "-b", "4096", "-N", str(files + 1000), "-d", stage, image], check=True)
    subprocess.run(["rm", "-rf", stage], check=True)
    return image


def files_below(folder):
    return sum(len([n for n in names if n.endswith(".txt")]) for _, _, names in os.walk(folder))


def wait_for_files(folder, count, process=None):
    while files_below(folder) < count:
        if process is not None and process.poll() is not None:
            raise RuntimeError("the run ended before it could be cancelled")
        time.sleep(0.005)


def serve_cancel(salvor, engine, image, out):
    s = Serve(salvor, engine, image)
    try:
        s.open_and_answer()
        assert s.post("/api/recover", {"ids": "all", "out": out}).status == 200
        wait_for_files(out, CANCEL_AT)
        at = files_below(out)
        started = time.monotonic()
        s.post("/api/recover/cancel")
        state = s.wait(lambda st: not st["recovering"] and st["lastRecovery"], "end of the recovery", timeout=120)
        stopped = time.monotonic() - started
        assert state["lastRecovery"]["ending"] == "cancelled", state["lastRecovery"]
        return stopped, files_below(out) - at
    finally:
        s.stop()


def ctrl_c(command, out):
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for_files(out, CANCEL_AT, process)
    at = files_below(out)
    started = time.monotonic()
    process.send_signal(signal.SIGINT)
    process.wait()
    return time.monotonic() - started, files_below(out) - at


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__)
    build = sys.argv[1]
    files = int(option("--files", "20000"))
    runs = int(option("--runs", "3"))
    salvor = os.path.join(build, "bin", "salvor")
    engine = os.path.join(build, "engines", "tsk", "libkqdemo.so")
    with tempfile.TemporaryDirectory(prefix="recover-cancel-") as work:
        image = make_image(work, files)
        ways = {
            "salvor serve, Cancel": lambda out: serve_cancel(salvor, engine, image, out),
            "salvor recover, Ctrl-C": lambda out: ctrl_c([salvor, "recover", image, out, "--engine", engine, "-q"], out),
            "tsk_recover -e, SIGINT": lambda out: ctrl_c(["tsk_recover", "-e", image, out], out),
        }
        results = {name: [] for name in ways}
        for _ in range(runs):
            for name, way in ways.items():  # the ways take turns
                with tempfile.TemporaryDirectory(dir=work) as out:
                    results[name].append(way(out))
        peer = statistics.median(s for s, _ in results["tsk_recover -e, SIGINT"])
        print(f"a whole recovery of {files:,} files cancelled after {CANCEL_AT:,} (median of {runs}):")
        for name, got in results.items():
            seconds = statistics.median(s for s, _ in got)
            more = statistics.median(n for _, n in got)
            print(f"  {name:24} stops {seconds:6.2f} s after the cancel (aim 0.5 s), {more:5.0f} files more; "
                  f"ratio to tsk_recover {seconds / peer:6.1f}")


if __name__ == "__main__":
    main()
