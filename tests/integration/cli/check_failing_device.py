#!/usr/bin/env python3
"""salvor image of a failing drive served by failing_device (FUSE): every good sector
copied, bad sectors left as holes and tried no more often than allowed, the map's areas
exactly the bad ranges (and readable by ddrescuelog where it is installed), and a run
killed with SIGKILL in its first pass resumed to the same image and map as a run never
stopped. Mounts in a private mount namespace where `unshare -m` works; exits 77 (skipped)
with the reason where FUSE cannot be mounted."""
import os
import random
import shutil
import signal
import subprocess
import sys
import time

import failing_drive
from failing_drive import SECTOR, in_private_namespace

SALVOR, DEVICE, WORK = sys.argv[1:4]
SIZE = 16384 * SECTOR  # 8 MiB
# Bad ranges of sectors, inclusive: inside a block, across 4 KiB and 1 MiB boundaries,
# at the very end.
BAD = [(1000, 1003), (5000, 5099), (8191, 8192), (16380, 16383)]
FLAKY = (3000, 1)  # fails its first read, then reads
RETRIES = 1


def Mounted(name, source, extra):
    flaky = ["--flaky", "%d-%d:%d" % (FLAKY[0], FLAKY[0], FLAKY[1])]
    return failing_drive.Mounted(DEVICE, WORK, name, source, BAD, flaky + extra)


def areas(map_path):
    """The map's position line and its areas, as (start, size, status)."""
    lines = [l.split() for l in open(map_path) if l.strip() and not l.startswith("#")]
    return lines[0], [(int(a, 0), int(b, 0), c) for a, b, c in lines[1:]]


def expected_areas():
    result, pos = [], 0
    for first, last in BAD:
        if first * SECTOR > pos:
            result.append((pos, first * SECTOR - pos, "+"))
        result.append((first * SECTOR, (last - first + 1) * SECTOR, "-"))
        pos = (last + 1) * SECTOR
    if pos < SIZE:
        result.append((pos, SIZE - pos, "+"))
    return result


def image(source, target, *extra):
    return subprocess.run([SALVOR, "image", source, target, "--retries", str(RETRIES)] + list(extra),
                          capture_output=True, text=True)


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def refusals(source):
    """What salvor image will not do, each with its exit status and words."""
    def put(path, text):
        with open(path, "w") as f:
            f.write(text)
    lone = os.path.join(WORK, "lone.img")
    put(lone, "")
    orphan = os.path.join(WORK, "orphan.img")
    put(orphan + ".map", "0 ?\n0 512 +\n")
    larger = os.path.join(WORK, "larger.img")
    put(larger, "")
    put(larger + ".map", "0 ?\n0 %d ?\n" % (SIZE + 512))
    broken = os.path.join(WORK, "broken.img")
    put(broken, "")
    put(broken + ".map", "0 ?\n0 512 +\n0 512 +\n")
    cases = [
        ([lone], 4, "the image .*lone.img is there without its map"),
        ([orphan], 4, "the map .*orphan.img.map is there without its image"),
        ([larger], 4, "is of another source: it covers %d bytes, the source has %d" % (SIZE + 512, SIZE)),
        ([broken], 4, "broken.img.map line 3: the area does not start where the one before it ends"),
        ([source], 2, "is the source itself"),
        ([os.path.join(WORK, "x.img"), "--retries", "-1"], 2, "--retries"),
    ]
    import re
    for args, status, words in cases:
        run = subprocess.run([SALVOR, "image", source] + args, capture_output=True, text=True)
        check(run.returncode == status and re.search(words, run.stderr) is not None,
              "salvor image %s: %d %r, not %d %r" % (args, run.returncode, run.stderr, status, words))
    check(open(lone).read() == "" and not os.path.exists(orphan), "a refused run wrote something")


def main():
    in_private_namespace()
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    source = os.path.join(WORK, "source.img")
    data = random.Random(29).randbytes(SIZE)
    with open(source, "wb") as f:
        f.write(data)
    refusals(source)
    bad = {s for first, last in BAD for s in range(first, last + 1)}

    # An uninterrupted run.
    drive = Mounted("whole", source, [])
    whole = os.path.join(WORK, "whole.img")
    run = image(drive.disk, whole)
    counts = drive.unmount()
    print(run.stdout + run.stderr)
    check(run.returncode == 1, "exit status %d, not 1 (incomplete)" % run.returncode)
    check("incomplete: rescued " in run.stdout, "the summary says incomplete")
    got = open(whole, "rb").read()
    check(len(got) == SIZE, "the image is %d bytes, not %d" % (len(got), SIZE))
    wrong = [s for s in range(SIZE // SECTOR)
             if got[s * SECTOR:(s + 1) * SECTOR] != (bytes(SECTOR) if s in bad else data[s * SECTOR:(s + 1) * SECTOR])]
    check(not wrong, "sectors not as on the drive (or bad ones not holes): %s" % wrong[:10])
    check(os.stat(whole).st_blocks * 512 < SIZE, "the image has no holes")
    position, found = areas(whole + ".map")
    check(position[1] == "+", "the map's phase is %s, not finished" % position[1])
    check(found == expected_areas(), "the map's areas %s, not %s" % (found, expected_areas()))
    check(not failing_drive.too_often_read(counts, bad, RETRIES),
          "bad sectors read too often or never: %s" % failing_drive.too_often_read(counts, bad, RETRIES))
    for s in range(SIZE // SECTOR):
        reads, _ = counts.get(s, (0, 0))
        if s in bad:
            continue
        elif s == FLAKY[0]:
            check(reads == 2, "the flaky sector read %d times, not 2" % reads)
        else:
            check(reads == 1, "good sector %d read %d times" % (s, reads))
    if shutil.which("ddrescuelog"):
        listed = subprocess.run(["ddrescuelog", "-b", str(SECTOR), "--list-blocks=-", whole + ".map"],
                                capture_output=True, text=True)
        check(listed.returncode == 0 and {int(x) for x in listed.stdout.split()} == bad,
              "ddrescuelog lists other bad sectors: " + listed.stdout[:200] + listed.stderr)
    else:
        print("ddrescuelog is not installed: the map is not checked by the field's tools")

    # A slow drive, the run killed in its first pass, then resumed.
    drive = Mounted("killed", source, ["--delay", "100"])
    killed = os.path.join(WORK, "killed.img")
    process = subprocess.Popen([SALVOR, "image", drive.disk, killed, "--retries", str(RETRIES), "--save-every", "1"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2.5)
    process.send_signal(signal.SIGKILL)
    process.wait()
    position, found = areas(killed + ".map")
    check(position[1:] == ["?", "1"], "killed in phase %s, not the first pass" % position[1:])
    check(any(status == "+" for _, _, status in found), "the map saved before the kill holds nothing read")
    check(any(status == "?" for _, _, status in found), "the run ended before it was killed")
    # Then stopped with SIGTERM: it ends cleanly, its map written, and says so.
    process = subprocess.Popen([SALVOR, "image", drive.disk, killed, "--retries", str(RETRIES)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    time.sleep(1.0)
    process.send_signal(signal.SIGTERM)
    out, err = process.communicate(timeout=60)
    check(process.returncode == 143, "SIGTERM: exit status %d, not 143 (%s)" % (process.returncode, err))
    check("stopped: rescued " in out, "SIGTERM: the summary says stopped: " + out[-300:])
    rescued_before = sum(size for _, size, status in found if status == "+")
    _, found = areas(killed + ".map")
    check(sum(size for _, size, status in found if status == "+") > rescued_before,
          "the map written at SIGTERM holds no more than the one before")
    run = image(drive.disk, killed)
    drive.unmount()
    check(run.returncode == 1, "the resumed run's exit status is %d, not 1" % run.returncode)
    check(open(killed, "rb").read() == got, "the resumed image differs from the uninterrupted one")
    check(open(killed + ".map").read() == open(whole + ".map").read(), "the resumed map differs")

    if failures:
        sys.exit(1)
    print("all good")


main()
