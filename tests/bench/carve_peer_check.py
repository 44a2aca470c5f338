#!/usr/bin/python3
"""Carving checked against independent validators and against PhotoRec, and its speed
against cat. Not a test: a program that prints figures.

    carve_peer_check.py BUILD_DIR [WORK_DIR] [--gib N]

  BUILD_DIR  the native build (bin/salvor, engines/tsk/libkqdemo.so)
  WORK_DIR   where the images and outputs go (default: a temporary folder, removed)

1. The images of tools/make_carve_images.sh and an exFAT one (every sample written through
   exfat-fuse, then formatted again; made only where root, a loop device and FUSE are
   there), each recovered with `salvor recover --carve`
   and carved by PhotoRec (Debian's testdisk, run with /cmd). Every file salvor carves is
   checked by a validator that is not salvor's: Python's zipfile testzip, sqlite3's
   integrity_check, wave, python3-pil's verify and load, qpdf --check, python3-mutagen's
   MP4 and MP3 readers, ffmpeg decoding every frame (3GP, M4A, MKV, WebM, Ogg, Opus),
   heif-info, flac -t, 7z t, gzip -t, xz -t, bzip2 -t, bsdtar extracting every RAR member, exiftool's file type for the camera
   raw files and RTF, olefile reading every stream of DOC, XLS, PPT and MSG (AVI has
   none here: counted as unchecked). Every file PhotoRec
   writes of the same types that passes the same check must be among salvor's results,
   carved or recovered by the walk, by SHA-256.
2. A page-cached image of N GiB (default 1) of random bytes with samples spread in it:
   the engine's parse with carving (loaded through ctypes, nothing else running) against
   `cat IMAGE > /dev/null`, as a ratio of speeds, and PhotoRec's time per GiB beside it.
"""
import collections
import ctypes
import hashlib
import io
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import wave
import zipfile

import mutagen.mp3
import mutagen.mp4
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ZIP_TYPES = {"zip", "docx", "xlsx", "pptx", "odt", "ods", "odp", "epub", "jar"}
IMAGE_TYPES = {"jpg", "png", "gif", "bmp", "webp", "ico", "psd", "tif"}
OLE_TYPES = {"doc": "WordDocument", "xls": "Workbook", "ppt": "PowerPoint Document", "msg": "__properties_version1.0"}
EXIFTOOL_TYPES = {"rtf", "cr3", "dng", "cr2", "nef", "arw", "orf", "rw2", "pef", "raf"}  # exiftool names these by their own marks
MEDIA_TYPES = {"3gp", "m4a", "mkv", "webm", "ogg", "opus"}
# The formats' own tools, each given the file's path last; status 0 is a valid file.
TOOL_CHECKS = {"heic": ["heif-info"], "avif": ["heif-info"], "7z": ["7z", "t"], "gz": ["gzip", "-t"],
               "xz": ["xz", "-t"], "bz2": ["bzip2", "-t"], "flac": ["flac", "-s", "-t"],
               "rar": ["bsdtar", "-xOf"]}
# What PhotoRec names the formats salvor carves.
PHOTOREC_TYPES = {"jpg": "jpg", "png": "png", "gif": "gif", "bmp": "bmp", "pdf": "pdf", "zip": "zip",
                  "docx": "docx", "xlsx": "xlsx", "pptx": "pptx", "odt": "odt", "jar": "jar",
                  "sqlite": "sqlite", "wav": "wav", "avi": "avi", "mp4": "mp4", "mov": "mov", "mp3": "mp3",
                  "heic": "heic", "avif": "avif", "cr3": "cr3", "3gp": "3gp", "m4a": "m4a", "mkv": "mkv",
                  "webm": "webm", "ogg": "ogg", "opus": "opus", "7z": "7z", "gz": "gz", "xz": "xz", "bz2": "bz2",
                  "webp": "webp", "ico": "ico", "psd": "psd", "flac": "flac", "tif": "tif", "dng": "dng",
                  "cr2": "cr2", "nef": "nef", "arw": "arw", "orf": "orf", "rw2": "rw2", "pef": "pef", "raf": "raf",
                  "doc": "doc", "xls": "xls", "ppt": "ppt", "msg": "msg",
                  "rtf": "rtf", "rar": "rar"}


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def independent_check(path, kind):
    """True or False from a validator that is not salvor's; None when there is none."""
    try:
        if kind in ZIP_TYPES:
            with zipfile.ZipFile(path) as z:
                return z.testzip() is None
        if kind == "sqlite":
            db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
            try:
                return db.execute("pragma integrity_check").fetchone()[0] == "ok"
            finally:
                db.close()
        if kind == "wav":
            with wave.open(path) as w:
                return len(w.readframes(w.getnframes())) == w.getnframes() * w.getsampwidth() * w.getnchannels()
        if kind in IMAGE_TYPES:
            with Image.open(path) as im:
                im.verify()
            with Image.open(path) as im:
                im.load()
            return True
        if kind in TOOL_CHECKS:
            return subprocess.run(TOOL_CHECKS[kind] + [path], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0
        if kind in MEDIA_TYPES:
            # Every frame decoded, stopping at the first error.
            return subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", path, "-f", "null", "-"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        if kind in OLE_TYPES:
            import olefile
            with olefile.OleFileIO(path) as o:
                for stream in o.listdir():
                    o.openstream(stream).read()
                return o.exists(OLE_TYPES[kind])
        if kind in EXIFTOOL_TYPES:
            done = subprocess.run(["exiftool", "-s3", "-FileType", path], capture_output=True, text=True)
            if kind == "rtf":
                # exiftool reads the header alone: a cut RTF (PhotoRec stops at \bin data) must
                # still close its outer group.
                with open(path, "rb") as f:
                    if not f.read().rstrip(b"\0\r\n ").endswith(b"}"):
                        return False
            return done.returncode == 0 and done.stdout.strip() == kind.upper()
        if kind in ("mp4", "mov"):
            mutagen.mp4.MP4(path)  # every atom of the file, by its size
            return True
        if kind == "mp3":
            return mutagen.mp3.MP3(path).info.length > 0
        if kind == "pdf":
            return subprocess.run(["qpdf", "--check", path], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode in (0, 3)  # 3: warnings only
    except Exception:
        return False
    return None


def files_below(folder):
    for base, _, names in os.walk(folder):
        for n in names:
            yield os.path.join(base, n)


def salvor_has_start(path, lengths, ours):
    """Whether the file is one of salvor's carved files with more bytes after it."""
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        data = f.read()
    return any(n < size and hashlib.sha256(data[:n]).hexdigest() in ours for n in lengths)


def run_salvor(build, image, out):
    os.makedirs(out, exist_ok=True)
    start = time.monotonic()
    done = subprocess.run([os.path.join(build, "bin", "salvor"), "recover", image, out, "--carve", "--no-hash",
                           "--engine", os.path.join(build, "engines", "tsk", "libkqdemo.so")],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # 1: the run ended with parts of the source skipped (a partition without a file system).
    if done.returncode not in (0, 1):
        raise SystemExit(f"salvor recover failed on {image} with status {done.returncode}")
    seconds = time.monotonic() - start
    carved, walked = [], []
    for path in files_below(out):
        # The report, and the run's log that salvor leaves in OUTDIR itself, are no recovered files.
        if path.endswith("salvor-report.csv") or os.path.dirname(path) == out:
            continue
        (carved if f"{os.sep}Carved files{os.sep}" in path else walked).append(path)
    return seconds, carved, walked


def run_photorec(image, out):
    os.makedirs(out, exist_ok=True)
    start = time.monotonic()
    subprocess.run(["photorec", "/log", "/d", os.path.join(out, "recup"), "/cmd", image,
                    "partition_none,fileopt,everything,enable,search"],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   cwd=out, env=dict(os.environ, TERM="xterm"))
    seconds = time.monotonic() - start
    return seconds, [p for p in files_below(out) if not p.endswith((".xml", ".log", ".ses"))]


def extension(path):
    return os.path.splitext(path)[1][1:].lower()


def compare_image(build, work, image, name):
    """Prints the counts of one image; returns the number of findings."""
    failures = 0
    s_time, carved, walked = run_salvor(build, image, os.path.join(work, "salvor", name))
    p_time, written = run_photorec(image, os.path.join(work, "photorec", name))
    ours = {sha256(p) for p in carved + walked}
    lengths = {os.path.getsize(p) for p in carved}  # PhotoRec may name a type otherwise (a PEF "tif")
    rows = collections.defaultdict(lambda: [0, 0, 0, 0, 0, 0, 0, 0])
    for path in carved:
        kind = extension(path)
        rows[kind][0] += 1
        verdict = independent_check(path, kind)
        if verdict is True:
            rows[kind][1] += 1
        elif verdict is None:
            rows[kind][5] += 1
        else:
            print(f"  salvor carved a file that fails its check: {path}")
            failures += 1
    for path in written:
        kind = extension(path)
        if kind not in PHOTOREC_TYPES.values():
            continue
        rows[kind][2] += 1
        if sha256(path) not in ours:
            rows[kind][6] += 1
        if independent_check(path, kind) is not True:
            continue  # only what passes a check of its own is held against salvor
        rows[kind][3] += 1
        if sha256(path) not in ours:
            if salvor_has_start(path, lengths, ours):
                rows[kind][7] += 1
                continue
            rows[kind][4] += 1
            print(f"  PhotoRec found a valid file salvor did not: {path}")
            failures += 1
    for kind in sorted(rows):
        r = rows[kind]
        print(f"{name:<20} {kind:<7} {r[0]:>6} {r[1]:>5} {r[5]:>9} {r[2]:>8} {r[3]:>5} {r[4]:>6} {r[6]:>5} {r[7]:>6}")
    print(f"{name:<20} time: salvor recover --carve {s_time:.2f} s, photorec {p_time:.2f} s")
    return failures


def print_heading():
    # valid: passed the independent check; unchecked: no such check for the type here;
    # missed: valid PhotoRec files salvor does not have (a finding); other: PhotoRec files
    # salvor does not have, valid or not (for information); longer: valid PhotoRec files that
    # are one of salvor's with more bytes after its end (the rest of its last sector, or all
    # up to the next file PhotoRec knows): a validator that ignores trailing bytes passes
    # them, and salvor has the file itself.
    print(f"{'image':<20} {'type':<7} {'salvor':>6} {'valid':>5} {'unchecked':>9} "
          f"{'photorec':>8} {'valid':>5} {'missed':>6} {'other':>5} {'longer':>6}")


def make_exfat_image(images):
    """exfat_reformat.img: exFAT with every sample copied in through exfat-fuse (on a loop
    device, in a mount namespace of its own), then a second mkfs.exfat over it. Needs root,
    a free loop device and /dev/fuse: where one is missing, says so and makes nothing."""
    image = os.path.join(images, "exfat_reformat.img")
    mount = tempfile.mkdtemp(prefix="exfat_mount_")
    samples = sorted(os.path.join(images, "samples", n) for n in os.listdir(os.path.join(images, "samples"))
                     if n.startswith("sample."))
    script = ('dev=$(losetup -f --show "$1") || exit 1; shift; mnt=$1; shift; '
              'mount.exfat-fuse "$dev" "$mnt" >/dev/null && cp "$@" "$mnt"/; s=$?; '
              'umount "$mnt"; losetup -d "$dev"; exit $s')
    try:
        subprocess.run(["truncate", "-s", "48M", image], check=True)
        subprocess.run(["mkfs.exfat", "-L", "CARVE", image], check=True, stdout=subprocess.DEVNULL)
        done = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", image, mount] + samples,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            print(f"no exFAT image: writing it through exfat-fuse failed ({done.stderr.strip() or done.returncode})")
            os.remove(image)
            return
        subprocess.run(["mkfs.exfat", "-L", "AGAIN", image], check=True, stdout=subprocess.DEVNULL)
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"no exFAT image: {e}")
        if os.path.exists(image):
            os.remove(image)
    finally:
        os.rmdir(mount)


def compare_on_images(build, work):
    images = os.path.join(work, "images")
    subprocess.run([os.path.join(ROOT, "tools", "make_carve_images.sh"), images], check=True)
    make_exfat_image(images)
    print_heading()
    return sum(compare_image(build, work, os.path.join(images, name), name)
               for name in sorted(n for n in os.listdir(images) if n.endswith(".img")))


class Engine:
    """The Sleuth Kit engine loaded alone, for a parse with nothing else in the way."""
    ELEMENT = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p)

    def __init__(self, build):
        self.lib = ctypes.CDLL(os.path.join(build, "engines", "tsk", "libkqdemo.so"))
        self.lib.KqSetCarving.argtypes = [ctypes.c_int32]
        self.lib.RunUGParse.restype = ctypes.c_int32
        self.lib.RunUGParse.argtypes = [ctypes.c_char_p, ctypes.c_char_p, self.ELEMENT, ctypes.c_char_p,
                                        ctypes.c_int32, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]

    def parse(self, image, carve):
        self.lib.KqSetCarving(1 if carve else 0)
        count = [0]

        def added(_):
            count[0] += 1
            return 0
        callback = self.ELEMENT(added)
        path = image.encode("utf-16-le") + b"\0\0"
        start = time.monotonic()
        self.lib.RunUGParse(path, "k".encode("utf-16-le") + b"\0\0", callback, b"\0", 0, None, None, None)
        return time.monotonic() - start, count[0]


def timed_cat(image):
    start = time.monotonic()
    with open(image, "rb") as f, open(os.devnull, "wb") as null:
        subprocess.run(["cat"], stdin=f, stdout=null, check=True)
    return time.monotonic() - start


def speed(build, work, gib):
    samples = os.path.join(work, "images", "samples")
    kinds = sorted(n for n in os.listdir(samples) if n.startswith("sample."))
    image = os.path.join(work, "speed.img")
    size = gib << 30
    rnd = random.Random(5)
    placed = 0
    with open(image, "wb") as f:
        chunk = 64 << 20
        for _ in range(size // chunk):
            f.write(os.urandom(chunk))
        # A sample every 16 MiB, at a sector, in random bytes: all of them to be carved.
        for at in range(1 << 20, size - (1 << 20), 16 << 20):
            f.seek(at + rnd.randrange(0, 1 << 20) // 512 * 512)
            f.write(open(os.path.join(samples, kinds[placed % len(kinds)]), "rb").read())
            placed += 1
    engine = Engine(build)
    # cat and the parse on one core: cores of a shared machine differ, and neither side
    # should get the better one by chance.
    cores = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {min(cores)})
    for _ in range(2):
        timed_cat(image)  # into the page cache
    # The best of several rounds, taken in turns: the machine is shared, the best is the
    # least disturbed, and a disturbance that lasts a while falls on each of them alike.
    cats, carves, walks = [], [], []
    for _ in range(11):
        cats.append(timed_cat(image))
        carves.append(engine.parse(image, True))
        walks.append(engine.parse(image, False)[0])
    cat, (carve, elements), walk = min(cats), min(carves), min(walks)
    os.sched_setaffinity(0, cores)
    p_time, written = run_photorec(image, os.path.join(work, "photorec_speed"))
    # The volume and a folder per type besides the files.
    print(f"speed image: {gib} GiB, {placed} samples placed, salvor reported {elements} elements "
          f"(1 volume, 1 + {len(kinds)} folders expected beside the files), PhotoRec wrote {len(written)} files")
    print(f"cat: {cat:.3f} s ({gib / cat:.2f} GiB/s); salvor carving parse: {carve:.3f} s ({gib / carve:.2f} GiB/s)")
    print(f"speed ratio salvor/cat: {cat / carve:.2f} for the whole parse, {cat / max(carve - walk, 1e-6):.2f} "
          f"for the scan alone (the parse less one without carving, {walk:.3f} s) (goal: at least 0.80)")
    print(f"cost per GiB: salvor {carve / gib:.3f} s, PhotoRec {p_time / gib:.3f} s")
    print_heading()
    failures = compare_image(build, work, image, "speed.img")
    os.remove(image)
    return failures


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    gib = int(sys.argv[sys.argv.index("--gib") + 1]) if "--gib" in sys.argv else 1
    if "--gib" in sys.argv:
        args.remove(str(gib))
    build = os.path.abspath(args[0])
    work = os.path.abspath(args[1]) if len(args) > 1 else tempfile.mkdtemp(prefix="carve_peer_")
    os.makedirs(work, exist_ok=True)
    try:
        failures = compare_on_images(build, work)
        failures += speed(build, work, gib)
    finally:
        if len(args) < 2:
            shutil.rmtree(work, ignore_errors=True)
    print("peer check: " + ("passed" if failures == 0 else f"{failures} findings"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
