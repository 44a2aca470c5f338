#!/usr/bin/env python3
"""The speed of `salvor image` on a healthy source against dd (a program to run, not a
test): a 1 GiB file of random bytes imaged by both, alternately, the median of a few runs
each. salvor puts the image on the disk before it writes the map that vouches for it, so
the like-for-like peer is `dd bs=1M conv=fsync`; plain `dd bs=1M` (whose copy may still sit
in the page cache when it ends) is shown too. Aim: at least 0.9 x the peer's speed.

Then, where the tests' failing drive can be mounted (FUSE, bin/failing_device), the same
source served by it, once healthy and once with 1 % of its sectors bad in 20 clusters:
the first pass over the bad one (the copying phase, until trimming starts) against the
whole run over the healthy one. Aim: within 2 x.

  tests/bench/image_bench.py BUILD_DIR [--size-mib N] [--runs N] [--dir DIR]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "integration", "cli"))
import failing_drive  # noqa: E402


def timed(args):
    began = time.monotonic()
    subprocess.run(args, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - began


def first_pass(salvor, disk, out):
    """Seconds until the copying phase ends (salvor prints a line at each phase off a
    terminal); the rest of the run is stopped."""
    began = time.monotonic()
    process = subprocess.Popen([salvor, "image", disk, out], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
    ended = None
    for line in process.stdout:
        if not line.startswith("copying"):
            ended = time.monotonic() - began
            break
    process.terminate()
    process.communicate()
    return ended if ended is not None else time.monotonic() - began


def bad_clusters(sectors, count=20, share=0.01):
    """`count` runs of bad sectors, `share` of all in all, one at a random place in each
    `count`-th of the source, as inclusive (first, last) pairs."""
    length = int(sectors * share) // count
    slice_ = sectors // count
    r = random.Random(29)
    firsts = [i * slice_ + r.randrange(slice_ - length) for i in range(count)]
    return [(first, first + length - 1) for first in firsts]


def failing_source(salvor, device, source, work, runs):
    sectors = os.path.getsize(source) // failing_drive.SECTOR
    bad = bad_clusters(sectors)
    out = os.path.join(work, "copy.img")
    healthy, failing = [], []
    for _ in range(runs):
        for name, ranges, times in (("healthy", [], healthy), ("failing", bad, failing)):
            for leftover in (out, out + ".map"):
                if os.path.exists(leftover):
                    os.remove(leftover)
            drive = failing_drive.Mounted(device, work, name, source, ranges)
            if name == "healthy":
                times.append(timed([salvor, "image", drive.disk, out]))
            else:
                times.append(first_pass(salvor, drive.disk, out))
            drive.unmount()
    h, f = statistics.median(healthy), statistics.median(failing)
    print("through the failing drive (FUSE): healthy %.2f s, first pass with %d bad sectors in %d clusters %.2f s"
          % (h, sum(last - first + 1 for first, last in bad), len(bad), f))
    print("first pass over 1 %% bad against the healthy run: %.2f x (aim: <= 2)" % (f / h))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--dir", default=None, help="where the source and the copies go (default: a temporary folder)")
    options = parser.parse_args()
    failing_drive.in_private_namespace()
    salvor = os.path.join(options.build_dir, "bin", "salvor")
    work = tempfile.mkdtemp(prefix="salvor-image-bench-", dir=options.dir)
    try:
        source = os.path.join(work, "source.img")
        with open(source, "wb") as f:
            for _ in range(options.size_mib):
                f.write(os.urandom(1 << 20))
        out = os.path.join(work, "copy.img")
        times = {"salvor image": [], "dd bs=1M conv=fsync": [], "dd bs=1M": []}
        for _ in range(options.runs):
            for name in times:
                for leftover in (out, out + ".map"):
                    if os.path.exists(leftover):
                        os.remove(leftover)
                if name == "salvor image":
                    args = [salvor, "image", source, out]
                else:
                    args = ["dd", "if=" + source, "of=" + out, "bs=1M"] + (["conv=fsync"] if "fsync" in name else [])
                times[name].append(timed(args))
        size = options.size_mib << 20
        medians = {name: statistics.median(t) for name, t in times.items()}
        for name, t in medians.items():
            print("%-22s %6.2f s  %7.1f MiB/s" % (name, t, size / t / (1 << 20)))
        ours = medians["salvor image"]
        print("ratio against dd bs=1M conv=fsync: %.2f x (aim: >= 0.9)" % (medians["dd bs=1M conv=fsync"] / ours))
        print("ratio against plain dd bs=1M:      %.2f x" % (medians["dd bs=1M"] / ours))
        device = os.path.join(options.build_dir, "bin", "failing_device")
        if os.path.exists(device):
            try:
                failing_source(salvor, device, source, work, options.runs)
            except SystemExit:
                print("the failing drive cannot be mounted here: no first-pass figure")
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
