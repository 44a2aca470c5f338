#!/usr/bin/env python3
"""A whole `salvor recover` run beside its peers, as ratios measured in one run.

On ext4 images made with mkfs.ext4 -d (no mounting): one file; 2,000 and 20,000 small
files (a thousand to a folder); four files of 256 MiB. salvor runs as people run it,
with the report's hashes, the log and the report on, through the Sleuth Kit engine;
beside it Debian's `tsk_recover -e` of the same image and, for the large files, `cp -r`
of the files themselves. The tools take turns (salvor, peer, salvor, peer ...), every run
into a fresh folder on the same disk, and each figure is the median of the runs (or, with
--best, the fastest run: on a machine others load too, the run least disturbed). A run
counts only when it exits with 0 and writes as many files as the first untimed run of
its way, which must succeed too. Printed:

  one file       salvor's whole run, start-up and shut-down included
  per file       the slope from 2,000 to 20,000 files (the cost of one more file, free of
                 a run's fixed cost) of salvor and of tsk_recover -e, and their ratio
  large files    salvor, tsk_recover -e and cp of the four files, salvor/tsk and salvor/cp

  recover_peer_bench.py BUILD_DIR WORKDIR [--runs N] [--best] [--cpus 2,3] [--keep]

BUILD_DIR is build/native (its bin/salvor and engines/tsk/libkqdemo.so); WORKDIR holds
the images (kept with --keep, made again only when missing) and the runs' output.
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

MiB = 1 << 20


def make_image(path, fill, size_mib, inodes):
    """An ext4 image of a folder that `fill(folder)` fills."""
    if os.path.exists(path):
        return
    with tempfile.TemporaryDirectory(dir=os.path.dirname(path)) as stage:
        fill(stage)
        with open(path + ".part", "wb") as f:
            f.truncate(size_mib * MiB)
        subprocess.run(["mkfs.ext4", "-q", "-F", "-b", "4096", "-N", str(inodes), "-d", stage, path + ".part"],
                       check=True)
        os.rename(path + ".part", path)


def small_files(count):
    def fill(stage):
        for i in range(count):
            folder = os.path.join(stage, "many", "part%d" % (i // 1000))
            if i % 1000 == 0:
                os.makedirs(folder)
            with open(os.path.join(folder, "f%d.txt" % i), "w") as f:
                f.write("small file %d\n" % i)
    return fill


def one_file(stage):
    with open(os.path.join(stage, "a.txt"), "w") as f:
        f.write("hello\n")


def large_files(stage):
    folder = os.path.join(stage, "big")
    os.makedirs(folder)
    rng = random.Random(256)
    for i in range(4):
        with open(os.path.join(folder, "big%d.bin" % i), "wb") as f:
            for _ in range(256):
                f.write(rng.randbytes(MiB))


def files_below(folder):
    return sum(len(names) for _, _, names in os.walk(folder))


class Ways:
    def __init__(self, build, work, cpus):
        self.salvor = os.path.join(build, "bin", "salvor")
        self.engine = os.path.join(build, "engines", "tsk", "libkqdemo.so")
        self.work = work
        self.pin = ["taskset", "-c", cpus] if cpus else []
        for tool in (self.salvor, self.engine):
            if not os.path.exists(tool):
                sys.exit("recover_peer_bench: %s is not built" % tool)
        for tool in ["tsk_recover", "mkfs.ext4", "cp"] + self.pin[:1]:
            if shutil.which(tool) is None:
                sys.exit("recover_peer_bench: %s is not installed" % tool)

    def command(self, way, image, out):
        if way == "salvor":
            return [self.salvor, "recover", image, out, "--engine", self.engine, "-q"]
        if way == "tsk":
            return ["tsk_recover", "-e", image, os.path.join(out, "o")]
        if way == "cp":
            return ["cp", "-r", image, os.path.join(out, "o")]  # `image` is the files' folder here
        raise ValueError(way)

    def run(self, way, image):
        """(seconds, files written) of one run into a fresh folder, or None when it failed."""
        out = tempfile.mkdtemp(dir=self.work, prefix="out-")
        try:
            start = time.perf_counter()
            done = subprocess.run(self.pin + self.command(way, image, out), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
            seconds = time.perf_counter() - start
            if done.returncode != 0:
                return None
            # salvor's own files (its report and log) are no recovered files.
            written = files_below(out)
            if way == "salvor":
                written -= 2
            return seconds, written
        finally:
            shutil.rmtree(out, ignore_errors=True)


def figures(ways, pairs, runs, pick):
    """Each (way, source) of `pairs` run in turn `runs` times: `pick` of its times in seconds, or None."""
    expected, times = {}, {}
    for key in pairs:
        first = ways.run(*key)
        expected[key] = first[1] if first else None
        times[key] = []
    for _ in range(runs):
        for key in pairs:
            if expected[key] is None:
                continue
            got = ways.run(*key)
            if got is not None and got[1] == expected[key]:
                times[key].append(got[0])
    return {key: (pick(t) if t else None) for key, t in times.items()}, expected


def text(seconds):
    return "failed" if seconds is None else "%.3f s" % seconds


def ratio(a, b):
    return "-" if a is None or b is None or b <= 0 else "%.2f" % (a / b)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("work")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--best", action="store_true", help="the fastest run of each way instead of the median")
    parser.add_argument("--cpus", default="", help="processors every run is pinned to (taskset -c)")
    parser.add_argument("--keep", action="store_true", help="keep the images")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    work = os.path.abspath(args.work)
    ways = Ways(os.path.abspath(args.build), work, args.cpus)

    images = {
        "one": (one_file, 16, 64),
        "files2000": (small_files(2000), 64, 4096),
        "files20000": (small_files(20000), 256, 24000),
        "big": (large_files, 1200, 64),
    }
    paths = {}
    for name, (fill, size, inodes) in images.items():
        paths[name] = os.path.join(work, name + ".img")
        make_image(paths[name], fill, size, inodes)
    # cp's source: the large files themselves, as tsk_recover gives them back.
    copy_source = os.path.join(work, "big-files")
    if not os.path.isdir(copy_source):
        subprocess.run(["tsk_recover", "-e", paths["big"], copy_source], check=True, stdout=subprocess.DEVNULL)

    pick = min if args.best else statistics.median
    try:
        one, _ = figures(ways, [("salvor", paths["one"]), ("tsk", paths["one"])], args.runs, pick)
        small, counts = figures(ways, [(w, paths[n]) for n in ("files2000", "files20000") for w in ("salvor", "tsk")],
                                args.runs, pick)
        large, _ = figures(ways, [("salvor", paths["big"]), ("tsk", paths["big"]), ("cp", copy_source)], args.runs,
                           pick)
    finally:
        if not args.keep:
            for path in list(paths.values()):
                os.remove(path)
            shutil.rmtree(copy_source, ignore_errors=True)

    print("%s of %d runs each, the tools taking turns%s" %
          ("best" if args.best else "median", args.runs, ", pinned to processors " + args.cpus if args.cpus else ""))
    print("one file:    salvor recover %s, tsk_recover -e %s" %
          (text(one[("salvor", paths["one"])]), text(one[("tsk", paths["one"])])))

    def slope(way):
        a, b = small[(way, paths["files2000"])], small[(way, paths["files20000"])]
        na, nb = counts[(way, paths["files2000"])], counts[(way, paths["files20000"])]
        if a is None or b is None or not na or not nb or nb == na:
            return None
        return (b - a) / (nb - na)

    s, t = slope("salvor"), slope("tsk")
    for name in ("files2000", "files20000"):
        print("%-12s salvor recover %s, tsk_recover -e %s (%s files)" %
              (name + ":", text(small[("salvor", paths[name])]), text(small[("tsk", paths[name])]),
               counts[("tsk", paths[name])]))
    print("per file:    salvor recover %s, tsk_recover -e %s; ratio salvor/tsk %s" %
          ("failed" if s is None else "%.1f us" % (s * 1e6), "failed" if t is None else "%.1f us" % (t * 1e6),
           ratio(s, t)))
    ls, lt, lc = large[("salvor", paths["big"])], large[("tsk", paths["big"])], large[("cp", copy_source)]
    print("large files: salvor recover %s, tsk_recover -e %s, cp %s; ratio salvor/tsk %s, salvor/cp %s" %
          (text(ls), text(lt), text(lc), ratio(ls, lt), ratio(ls, lc)))


if __name__ == "__main__":
    main()
