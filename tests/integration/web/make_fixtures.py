#!/usr/bin/env python3
"""Sources for the serve tests, made afresh in OUTDIR:

  fat.img       a FAT image (mkfs.vfat, mtools) read through the Sleuth Kit engine:
                DOCS/readme.txt, DOCS/notes.txt, PICS/dot.png (a real 120x80 PNG),
                PICS/SUB/deep.txt, rand.bin, and DOCS/gone.txt deleted
  carve.img     fat.img with dot.png's bytes also at 6 MiB, in free space (for carving)
  photos.img    a FAT image of pictures (see photos_image) with known modified dates, and a
                JPEG in free space that only carving finds
  formats.img   a FAT image of pictures in every format the server decodes (see formats_image)
  hostile.scn   names that are markup, control or bidirectional characters (scripted engine)
  many.scn      a folder "many" of 20,000 files (scripted engine)
  slow.scn      40 files of 1 MiB, each save holding on for 150 ms after its write, to cancel (scripted engine)
  huge.scn      a file past the 10 MiB preview limit (scripted engine)

  make_fixtures.py OUTDIR [--files N]
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + b"".join(bytes((x * 6 % 256, y * 8 % 256, 160)) for x in range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def fat_image(out):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
    image = os.path.join(out, "fat.img")
    with tempfile.TemporaryDirectory() as work:
        files = {
            "readme.txt": b"hello from salvor\n" * 20,
            "notes.txt": b"second file\n",
            "dot.png": png(120, 80),
            "deep.txt": b"deep inside\n",
            "rand.bin": random.Random(7).randbytes(200_000),
            "gone.txt": b"gone soon\n",
        }
        for name, data in files.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        if os.path.exists(image):
            os.remove(image)
        with open(image, "wb") as f:
            f.truncate(8 << 20)
        run = lambda *args: subprocess.run(args, check=True, env=env, stdout=subprocess.DEVNULL)
        run("mkfs.vfat", "-n", "WEBFAT", image)
        for folder in ("::/DOCS", "::/PICS", "::/PICS/SUB"):
            run("mmd", "-i", image, folder)
        for name, where in (("readme.txt", "DOCS"), ("notes.txt", "DOCS"), ("dot.png", "PICS"), ("deep.txt", "PICS/SUB"),
                            ("gone.txt", "DOCS")):
            run("mcopy", "-i", image, os.path.join(work, name), f"::/{where}/{name}")
        run("mcopy", "-i", image, os.path.join(work, "rand.bin"), "::/rand.bin")
        run("mdel", "-i", image, "::/DOCS/gone.txt")
        for name, data in files.items():
            with open(os.path.join(out, "expected-" + name), "wb") as f:
                f.write(data)
        # The same image with the picture's bytes once more in space no file holds: only
        # carving finds them.
        with open(image, "rb") as f:
            carve = bytearray(f.read())
        carve[6 << 20: (6 << 20) + len(files["dot.png"])] = files["dot.png"]
        with open(os.path.join(out, "carve.img"), "wb") as f:
            f.write(carve)


def jpeg(path, width, height, pattern):
    """A real JPEG of ffmpeg's test patterns."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"{pattern}=size={width}x{height}",
                    "-frames:v", "1", "-q:v", "4", path], check=True)


# The pictures of photos.img: its name, folder, how it is made, and its modified date
# (seconds since 2020-01-01), so that modified order is not name order.
PHOTOS = [
    ("beach.jpg", "DCIM", ("jpeg", 1600, 1200, "testsrc"), 5 * 86400),
    ("city.jpg", "DCIM", ("jpeg", 1200, 1600, "testsrc2"), 2 * 86400),
    ("dog.jpg", "DCIM", ("jpeg", 800, 600, "smptebars"), 9 * 86400),
    ("sunset.png", "DCIM", ("png", 300, 200), 1 * 86400),
    ("broken.jpg", "DCIM", ("bytes", b"\xff\xd8\xff\xe0" + b"\x00" * 3000), 7 * 86400),
    ("notes.txt", "DCIM", ("bytes", b"not a picture\n"), 3 * 86400),
    ("deep.jpg", "DCIM/TRIP", ("jpeg", 640, 480, "rgbtestsrc"), 4 * 86400),
]
EPOCH_2020 = 1577836800


def photos_image(out):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
    image = os.path.join(out, "photos.img")
    run = lambda *args: subprocess.run(args, check=True, env=env, stdout=subprocess.DEVNULL)
    with tempfile.TemporaryDirectory() as work:
        if os.path.exists(image):
            os.remove(image)
        with open(image, "wb") as f:
            f.truncate(16 << 20)
        run("mkfs.vfat", "-n", "PHOTOS", image)
        for folder in ("::/DCIM", "::/DCIM/TRIP"):
            run("mmd", "-i", image, folder)
        for name, folder, (kind, *how), modified in PHOTOS:
            path = os.path.join(work, name)
            if kind == "jpeg":
                jpeg(path, *how)
            elif kind == "png":
                with open(path, "wb") as f:
                    f.write(png(*how))
            else:
                with open(path, "wb") as f:
                    f.write(how[0])
            os.utime(path, (EPOCH_2020 + modified, EPOCH_2020 + modified))
            run("mcopy", "-m", "-i", image, path, f"::/{folder}/{name}")
            os.replace(path, os.path.join(out, "photo-" + name))
        # A picture whose file is gone: only its bytes in free space are left.
        lost = os.path.join(work, "lost.jpg")
        jpeg(lost, 400, 300, "testsrc")
        with open(lost, "rb") as f:
            data = f.read()
        with open(image, "r+b") as f:
            f.seek(12 << 20)
            f.write(data)


# The unit tests' small pictures (64x32, left half red, right half blue) that formats.img
# holds, under the names they have there.
UNIT_PICTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "unit", "web", "pictures")
FORMATS = [("anim.gif", "animated.gif"), ("chart.bmp", "halves.bmp"), ("leaf.webp", "halves.webp"),
           ("scan.tif", "halves.tif"), ("cut.bmp", "cut.bmp"), ("huge.gif", "huge.gif")]


def sideways_photo(path):
    """A 2000x1500 photo stored as a camera turned a quarter left saw it, EXIF orientation 6:
    upright it is 1500x2000, its top half red, its bottom half blue."""
    from PIL import Image
    upright = Image.new("RGB", (1500, 2000), (20, 20, 230))
    upright.paste((230, 20, 20), (0, 0, 1500, 1000))
    exif = Image.Exif()
    exif[0x0112] = 6
    upright.transpose(Image.Transpose.ROTATE_90).save(path, "JPEG", quality=90, exif=exif.tobytes())


def formats_image(out):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
    image = os.path.join(out, "formats.img")
    run = lambda *args: subprocess.run(args, check=True, env=env, stdout=subprocess.DEVNULL)
    with tempfile.TemporaryDirectory() as work:
        if os.path.exists(image):
            os.remove(image)
        with open(image, "wb") as f:
            f.truncate(8 << 20)
        run("mkfs.vfat", "-n", "FORMATS", image)
        run("mmd", "-i", image, "::/PICS")
        photo = os.path.join(work, "sideways.jpg")
        sideways_photo(photo)
        run("mcopy", "-i", image, photo, "::/PICS/sideways.jpg")
        for name, unit in FORMATS:
            run("mcopy", "-i", image, os.path.join(UNIT_PICTURES, unit), f"::/PICS/{name}")


def write(out, name, lines):
    with open(os.path.join(out, name), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    out = sys.argv[1]
    count = int(sys.argv[sys.argv.index("--files") + 1]) if "--files" in sys.argv else 20000
    os.makedirs(out, exist_ok=True)
    fat_image(out)
    photos_image(out)
    formats_image(out)
    write(out, "hostile.scn", [
        'result 1',
        'element type=1 id=1 name="C:"',
        'element type=2 id=2 parent=0 volume=1 name="<b onclick=alert(4)>bold"',
        'element type=4 id=3 parent=2 volume=1 size=5 name="<img src=x onerror=alert(1)>.txt"',
        'element type=4 id=4 parent=2 volume=1 size=5 name="\\"><script>alert(2)</script>"',
        'element type=4 id=5 parent=2 volume=1 size=5 name="bell\\u0007\\u001b[2J\\u000a.txt" attributes="DELETED"',
        'element type=4 id=6 parent=2 volume=1 size=5 name="evil\\u202egnp.exe"',
        'save-default pattern=text:<script>alert(3)</script>',
    ])
    many = ['result 1', 'element type=1 id=1 name="C:"', 'element type=2 id=2 parent=0 volume=1 name="many"']
    many += [f'element type=4 id={10 + i} parent=2 volume=1 size={i % 5000} name="file{i:05d}.dat"'
             + (' attributes="DELETED"' if i % 10 == 0 else '') for i in range(count)]
    write(out, "many.scn", many)
    slow = ['result 1', 'element type=1 id=1 name="C:"', 'element type=2 id=2 parent=0 volume=1 name="big"']
    slow += [f'element type=4 id={10 + i} parent=2 volume=1 size=1048576 name="part{i:02d}.bin"' for i in range(40)]
    slow += ['save-default hold=150 pattern=counter']
    write(out, "slow.scn", slow)
    write(out, "huge.scn", [
        'result 1', 'element type=1 id=1 name="C:"',
        'element type=4 id=3 parent=0 volume=1 size=10485760 name="huge.png"',
        'element type=4 id=4 parent=0 volume=1 size=10485759 name="just-under.bin"',
    ])


if __name__ == "__main__":
    main()
