#!/usr/bin/env python3
"""An ext4 and an NTFS image with bad sectors inside two known files, inside a folder's
entries and over a third file's record (its inode, its MFT record), imaged by salvor image
off the failing drive, then recovered with the image's map: exactly the two files are
partial, with their unread byte ranges, the folder and the third file are named as
problems, and every other file comes back whole (by SHA-256). The bad areas are placed
from the files' own blocks and records as debugfs and istat tell them."""
import csv
import glob
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys

import failing_drive
from failing_drive import SECTOR, in_private_namespace, skip

SALVOR, DEVICE, ENGINE, WORK = sys.argv[1:5]
NTFS_FILL = sys.argv[5] if len(sys.argv) > 5 else ""  # the tools' NTFS filler, where it was built
BLOCK = 4096
SIZE = 16 << 20
RETRIES = 1
FOLDER_ENTRIES = 40  # enough for an NTFS folder's index to leave its record
RECORD = 512  # an inode as mkfs.ext4 -I makes it here, and half an MFT record: whole sectors
LOST_RECORD = "/keep/c.txt"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def make_tree(root):
    """The files of the image, by their path in it, with their contents."""
    r = random.Random(29)
    files = {"/big/a.bin": r.randbytes(300000), "/big/b.bin": r.randbytes(200000), "/keep/c.txt": b"kept\n" * 900}
    for i in range(6):
        files["/docs/d%d.bin" % i] = r.randbytes(20000 + 333 * i)
    for i in range(FOLDER_ENTRIES):
        files["/many/an entry with a long name %02d.txt" % i] = r.randbytes(1500)
    for path, data in files.items():
        os.makedirs(os.path.dirname(root + path), exist_ok=True)
        with open(root + path, "wb") as f:
            f.write(data)
    return files


def make_ext4(image, root):
    subprocess.run(["mkfs.ext4", "-q", "-F", "-b", str(BLOCK), "-I", str(RECORD), "-d", root, image, "16M"],
                   check=True)


def make_ntfs(image, root, files):
    with open(image, "wb") as f:
        f.truncate(SIZE)
    subprocess.run(["mkntfs", "-q", "-F", "-f", "-c", str(BLOCK), image], check=True, capture_output=True)
    folders = sorted({os.path.dirname(p) for p in files})
    ops = "".join("mkdir\t%s\n" % d for d in folders) + "".join("file\t%s\t%s\n" % (p, root + p) for p in files)
    subprocess.run([NTFS_FILL, image], input=ops.encode(), check=True)


def ext4_blocks(image, path):
    out = subprocess.run(["debugfs", "-R", "blocks " + path, image], capture_output=True, text=True, check=True)
    return [int(b) for b in out.stdout.split()]


def ntfs_blocks(image, path, attribute):
    inode = subprocess.run(["ifind", "-n", path, image], capture_output=True, text=True, check=True).stdout.strip()
    lines = subprocess.run(["istat", image, inode], capture_output=True, text=True, check=True).stdout.splitlines()
    blocks, inside = [], False
    for line in lines:
        if line.startswith("Type: "):
            inside = line.startswith("Type: " + attribute) and "Non-Resident" in line
        elif inside:
            blocks += [int(b) for b in line.split()]
    return blocks


def ext4_record(image, path):
    out = subprocess.run(["debugfs", "-R", "imap " + path, image], capture_output=True, text=True, check=True).stdout
    block, offset = re.search(r"located at block (\d+), offset (0x[0-9a-f]+)", out).groups()
    first = (int(block) * BLOCK + int(offset, 16)) // SECTOR
    return (first, first + RECORD // SECTOR - 1)


def ntfs_record(image, path):
    """The sectors of the file's MFT record (1 KiB, as mkntfs makes them) in the MFT's runs."""
    inode = int(subprocess.run(["ifind", "-n", path, image], capture_output=True, text=True, check=True).stdout)
    mft = ntfs_blocks(image, "/$MFT", "$DATA")
    at = inode * 1024
    first = (mft[at // BLOCK] * BLOCK + at % BLOCK) // SECTOR
    return (first, first + 1024 // SECTOR - 1)


def sectors_of(block, first=0, count=BLOCK // SECTOR):
    start = block * BLOCK // SECTOR + first
    return (start, start + count - 1)


def report_rows(outdir):
    reports = glob.glob(os.path.join(outdir, "Recovered *", "salvor-report.csv"))
    check(len(reports) == 1, "one report, not %s" % reports)
    with open(reports[0], newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def run_one(kind, files, root):
    image = os.path.join(WORK, kind + ".img")
    if kind == "ext4":
        make_ext4(image, root)
        blocks = lambda p: ext4_blocks(image, p)
        folder_blocks = blocks("/many")
        record = ext4_record(image, LOST_RECORD)
    else:
        make_ntfs(image, root, files)
        blocks = lambda p: ntfs_blocks(image, p, "$DATA")
        folder_blocks = ntfs_blocks(image, "/many", "$INDEX_ALLOCATION")
        record = ntfs_record(image, LOST_RECORD)
    a, b = blocks("/big/a.bin"), blocks("/big/b.bin")
    check(len(a) > 8 and len(b) > 3 and folder_blocks, "%s: the files' blocks are known" % kind)
    # Four sectors inside a.bin's ninth block, b.bin's fourth block whole, the first block
    # of the folder's entries and c.txt's record.
    bad = sorted([sectors_of(a[8], 2, 4), sectors_of(b[3]), sectors_of(folder_blocks[0]), record])
    unread = {"/big/a.bin": "bytes %d-%d (2048 bytes)" % (8 * BLOCK + 1024, 8 * BLOCK + 3071),
              "/big/b.bin": "bytes %d-%d (4096 bytes)" % (3 * BLOCK, 4 * BLOCK - 1)}

    drive = failing_drive.Mounted(DEVICE, WORK, kind, image, bad)
    copy = os.path.join(WORK, kind + " copy.img")
    run = subprocess.run([SALVOR, "image", drive.disk, copy, "--retries", str(RETRIES)], capture_output=True, text=True)
    counts = drive.unmount()
    check(run.returncode == 1, "%s: salvor image exit status %d, not 1: %s" % (kind, run.returncode, run.stderr))
    bad_sectors = {s for first, last in bad for s in range(first, last + 1)}
    drive_bytes, copied = open(image, "rb").read(), open(copy, "rb").read()
    expected = bytearray(drive_bytes)
    for s in bad_sectors:
        expected[s * SECTOR:(s + 1) * SECTOR] = bytes(SECTOR)
    check(copied == bytes(expected), "%s: the image is not every good sector with holes at the bad ones" % kind)
    check(not failing_drive.too_often_read(counts, bad_sectors, RETRIES),
          "%s: bad sectors read too often: %s" % (kind, failing_drive.too_often_read(counts, bad_sectors, RETRIES)))

    outdir = os.path.join(WORK, kind + " out")
    run = subprocess.run([SALVOR, "recover", copy, outdir, "--engine", ENGINE], capture_output=True, text=True)
    print(run.stdout + run.stderr)
    check(run.returncode == 1, "%s: recover exit status %d, not 1" % (kind, run.returncode))
    check("2 files have unread parts: 6.0 KiB in all" in run.stdout, "%s: the summary names the unread parts" % kind)
    rows = report_rows(outdir)
    by_path = {}
    for row in rows:
        if row["kind"] == "file":
            by_path[row["source_path"].split("/", 1)[1] if "/" in row["source_path"] else row["source_path"]] = row
    partial = {"/" + p: r["reason"] for p, r in by_path.items() if r["status"] == "partial"}
    check(set(partial) == set(unread), "%s: partial files %s, not %s" % (kind, sorted(partial), sorted(unread)))
    for path, ranges in unread.items():
        check(ranges in partial.get(path, ""), "%s: %s's reason %r does not name %s" % (kind, path, partial.get(path), ranges))
    problems = [r for r in rows if r["kind"] == "source part" and r["source_path"].endswith("/many")]
    check(any("lie where the image could not be read" in r["reason"] for r in problems),
          "%s: the folder is not named as a problem: %s" % (kind, [r for r in rows if r["kind"] == "source part"]))
    lost = [r for r in rows if r["kind"] == "source part" and r["source_path"].endswith(LOST_RECORD)]
    check(len(lost) == 1 and "its record lies where the image could not be read" in lost[0]["reason"],
          "%s: %s is not named once as a problem: %s" % (kind, LOST_RECORD, lost))
    for path, data in files.items():
        row = by_path.get(path[1:])
        if path in unread or path == LOST_RECORD:
            continue
        if row is None:
            # An entry of the damaged folder may be lost with it; every other file is there.
            check(path.startswith("/many/"), "%s: %s is not in the report" % (kind, path))
            continue
        check(row["status"] == "recovered" and row["sha256"] == hashlib.sha256(data).hexdigest(),
              "%s: %s is %s with SHA-256 %s" % (kind, path, row["status"], row["sha256"]))
    # The partial files hold what was read, and zeros (never invented bytes) where nothing was.
    for path in unread:
        row = by_path.get(path[1:])
        if row is None:
            continue
        got = open(row["output_path"], "rb").read()
        check(len(got) == len(files[path]), "%s: %s has %d bytes" % (kind, path, len(got)))
        match = re.search(r"bytes (\d+)-(\d+)", row["reason"])
        if match:
            first, last = int(match.group(1)), int(match.group(2))
            expected = files[path][:first] + bytes(last - first + 1) + files[path][last + 1:]
            check(got == expected, "%s: %s is not its bytes with zeros over the unread part" % (kind, path))


def main():
    in_private_namespace()
    for tool in ("mkfs.ext4", "debugfs", "mkntfs", "ifind", "istat"):
        if shutil.which(tool) is None:
            skip(tool + " is not installed")
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    root = os.path.join(WORK, "tree")
    files = make_tree(root)
    run_one("ext4", files, root)
    if NTFS_FILL and os.path.exists(NTFS_FILL):
        run_one("ntfs", files, root)
    else:
        print("no ntfs_sample_fill: the NTFS image is not made")
    if failures:
        sys.exit(1)
    print("all good")


main()
