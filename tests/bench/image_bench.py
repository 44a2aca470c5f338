#!/usr/bin/env python3
"""The speed of `salvor image` on a healthy source against dd (a program to run, not a
test): a 1 GiB file of random bytes imaged by both, alternately, the median of a few runs
each. salvor puts the image on the disk before it writes the map that vouches for it, so
the like-for-like peer is `dd bs=1M conv=fsync`; plain `dd bs=1M` (whose copy may still sit
in the page cache when it ends) is shown too. Aim: at least 0.9 x the peer's speed.

  tests/bench/image_bench.py BUILD_DIR [--size-mib N] [--runs N] [--dir DIR]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def timed(args):
    began = time.monotonic()
    subprocess.run(args, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - began


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--dir", default=None, help="where the source and the copies go (default: a temporary folder)")
    options = parser.parse_args()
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
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
