#!/usr/bin/env python3
"""Figures of `salvor browse --json` on real file systems, against The Sleuth Kit's
`fls -r -p` on the same image in the same run (a program to run, not a test):

  - ext4 images made with `mkfs.ext4 -d` of each size of --steps (files spread over ten
    folders, or more of 10,000 each): the time of both, their ratio and the cost per item, which should stay flat
    as the images grow;
  - an NTFS image of --ntfs files in five folders (mkntfs, filled through ntfs-3g; needs
    root and /dev/fuse, else it is skipped): the time ratio against fls, and the peak memory
    against `salvor recover` of the same image.

  tests/bench/browse_scale.py BUILD_DIR [--steps 10000,100000,1000000] [--ntfs 100000]
                              [--work DIR]      (BUILD_DIR: e.g. build/native)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


def option(name, default):
    return sys.argv[sys.argv.index(name) + 1] if name in sys.argv else default


def run(command, out=subprocess.DEVNULL):
    """Wall seconds and peak resident KiB of one child, which must succeed."""
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=out, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - start
    err = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)} failed ({os.waitstatus_to_exitcode(status)}): {err.strip()}")
    return seconds, usage.ru_maxrss


def fill(root, files, folders):
    for f in range(folders):
        d = os.path.join(root, f"dir{f:02d}")
        os.makedirs(d)
        for i in range(f, files, folders):
            # Empty files: the listing's cost is the items', not the blocks'.
            open(os.path.join(d, f"file{i:07d}.dat"), "w").close()


def counted_files(listing_path):
    with open(listing_path, encoding="utf-8") as f:
        tree = json.load(f)
    count, stack = 0, list(tree["volumes"])
    while stack:
        node = stack.pop()
        if node["kind"] == "file":
            count += 1
        stack.extend(node.get("children", []))
    return count


class Tools:
    def __init__(self, build):
        self.salvor = os.path.join(build, "bin", "salvor")
        self.engine = os.path.join(build, "engines", "tsk", "libkqdemo.so")

    def browse(self, image, listing):
        with open(listing, "wb") as out:
            return run([self.salvor, "browse", image, "--json", "--engine", self.engine], out)

    def recover(self, image, out_dir):
        return run([self.salvor, "recover", image, out_dir, "-q", "--no-hash", "--engine", self.engine])

    @staticmethod
    def fls(image):
        return run(["fls", "-r", "-p", image])


def ext4_step(tools, work, files, fixed_s=0.0):
    root = os.path.join(work, f"tree-{files}")
    image = os.path.join(work, f"ext4-{files}.img")
    # Folders of at most 10,000 files: mkfs.ext4 -d slows down with the square of a folder's.
    fill(root, files, max(10, files // 10000))
    # Room for the inodes and the directories' blocks, little else.
    size_mb = 64 + files // 400
    subprocess.run(["truncate", "-s", f"{size_mb}M", image], check=True)
    subprocess.run(["mkfs.ext4", "-q", "-F", "-N", str(files + 1000), "-d", root, image], check=True)
    shutil.rmtree(root)
    listing = image + ".json"
    browse_s, browse_kib = tools.browse(image, listing)
    fls_s, _ = tools.fls(image)
    found = counted_files(listing)
    os.remove(listing)
    os.remove(image)
    if found != files:
        sys.exit(f"the listing of the ext4 image of {files} files holds {found}")
    if fixed_s == 0.0:
        print(f"fixed cost, an ext4 image of {files} files: browse --json {browse_s:.2f} s, fls -r -p {fls_s:.2f} s",
              flush=True)
        return browse_s
    per_item = max(browse_s - fixed_s, 0.0) / files
    print(f"ext4 {files:>9,} files: browse --json {browse_s:7.2f} s ({per_item * 1e6:6.2f} us/item beyond the fixed cost, "
          f"{browse_kib / 1024:7.1f} MiB)   fls -r -p {fls_s:6.2f} s   ratio {browse_s / fls_s:5.2f}", flush=True)
    return per_item


def ntfs_image(work, files):
    if os.geteuid() != 0 or not os.path.exists("/dev/fuse") or shutil.which("ntfs-3g") is None:
        return None
    image = os.path.join(work, f"ntfs-{files}.img")
    mount = os.path.join(work, "mnt")
    os.makedirs(mount)
    subprocess.run(["truncate", "-s", f"{256 + files // 200}M", image], check=True)
    subprocess.run(["mkntfs", "-q", "-F", "-f", image], check=True, stderr=subprocess.DEVNULL)
    subprocess.run(["ntfs-3g", image, mount], check=True)
    try:
        fill(mount, files, 5)
    finally:
        subprocess.run(["fusermount", "-u", mount], check=True)
    return image


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__)
    tools = Tools(sys.argv[1])
    steps = [int(s) for s in option("--steps", "10000,100000,1000000").split(",")]
    ntfs_files = int(option("--ntfs", "100000"))
    with tempfile.TemporaryDirectory(prefix="browse-scale-", dir=option("--work", None)) as work:
        # What every run costs whatever the image holds (loading, the parse's start, closing
        # the plug-in), measured on an image of ten files and taken off the cost per item.
        fixed_s = ext4_step(tools, work, 10)
        costs = [ext4_step(tools, work, files, fixed_s) for files in steps]
        if len(costs) > 1:
            print(f"cost per item, largest against smallest image: {costs[-1] / costs[0]:.2f}")
        if ntfs_files == 0:
            return
        image = ntfs_image(work, ntfs_files)
        if image is None:
            print("NTFS: skipped (needs root, /dev/fuse and ntfs-3g)")
            return
        listing = image + ".json"
        browse_s, browse_kib = tools.browse(image, listing)
        found = counted_files(listing)
        fls_s, _ = tools.fls(image)
        recover_s, recover_kib = tools.recover(image, os.path.join(work, "recovered"))
        print(f"NTFS {ntfs_files:,} files ({found:,} listed): browse --json {browse_s:.2f} s, fls -r -p {fls_s:.2f} s, "
              f"time ratio {browse_s / fls_s:.2f} (goal <= 2)")
        print(f"NTFS peak memory: browse --json {browse_kib / 1024:.1f} MiB, recover {recover_kib / 1024:.1f} MiB "
              f"({recover_s:.2f} s), ratio {browse_kib / recover_kib:.2f} (goal <= 2)")


if __name__ == "__main__":
    main()
