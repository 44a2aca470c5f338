#!/usr/bin/python3
"""A FAT32 image (4 KiB clusters) whose JPEGs and PNGs each lie in two pieces with
another file between them, quick-formatted afterwards so that only carving finds them.

    make_two_piece_image.py IMAGE ORIGINALS_DIR [--seed N]

For each picture a placeholder as long as its first piece is copied in, then the file
that is to lie between (another JPEG, a PNG, random bytes or text), the placeholder is
deleted and the FSInfo sector's next-free hint cleared, so that mcopy fills the hole
first and puts the rest after the file between, as a driver that searches from the
start does. mshowfat must show each picture in exactly those two runs, or the script
fails. ORIGINALS_DIR gets split_*.{jpg,png} (the pictures) and between_* (the others).
The last JPEG has a restart marker every 16 blocks, as many cameras write them: python3-pil
has no such option, so a small encoder of the script's own codes it with the tables PIL
writes (PIL and ffmpeg decode it).
"""
import io
import math
import os
import random
import re
import struct
import subprocess
import sys

from PIL import Image

CLUSTER = 4096
IMAGE_KIB = 272 * 1024  # enough clusters for FAT32 at 4 KiB


def picture(rnd, w, h, gray=False):
    small = Image.frombytes("RGB", (max(w // 8, 2), max(h // 8, 2)), rnd.randbytes(max(w // 8, 2) * max(h // 8, 2) * 3))
    img = small.resize((w, h), Image.BICUBIC)
    return img.convert("L") if gray else img


def jpeg(rnd, index):
    w, h = rnd.choice([(640, 480), (800, 600), (1024, 768), (720, 540)])
    img = picture(rnd, w, h, gray=index == 4)
    out = io.BytesIO()
    options = {"quality": rnd.choice([75, 85, 92])}
    if index == 2:
        options["optimize"] = True  # tables of its own
    if index == 6:
        options["subsampling"] = 0  # 4:4:4
    if index % 3 == 0:
        exif = Image.Exif()
        exif[0x0132] = "2022:03:%02d 09:15:00" % (index + 1)
        options["exif"] = exif.tobytes()
    img.save(out, "JPEG", **options)
    return out.getvalue()


def zigzag():
    order = []
    for s in range(15):
        cells = [(i, s - i) for i in range(8) if 0 <= s - i < 8]
        order += cells if s % 2 else cells[::-1]
    return order  # (row, col) by zigzag index


def segments(data):
    pos, out = 2, {}
    while pos < len(data):
        marker = data[pos + 1]
        length = struct.unpack_from(">H", data, pos + 2)[0]
        out.setdefault(marker, []).append(data[pos + 4:pos + 2 + length])
        if marker == 0xDA:
            break
        pos += 2 + length
    return out


def restart_jpeg(rnd, w=512, h=384, interval=16):
    """A grayscale baseline JPEG with a restart marker every `interval` blocks, coded
    with the tables python3-pil writes (its own encoder has no restart option)."""
    pixels = Image.frombytes("L", (w // 4, h // 4), rnd.randbytes((w // 4) * (h // 4))).resize((w, h), Image.BICUBIC)
    made = io.BytesIO()
    pixels.save(made, "JPEG", quality=90)
    seg = segments(made.getvalue())
    dqt = seg[0xDB][0]
    q = list(dqt[1:65])  # zigzag order
    tables = {}
    for dht in seg[0xC4]:
        p = 0
        while p < len(dht):
            cls, counts = dht[p], dht[p + 1:p + 17]
            symbols = dht[p + 17:p + 17 + sum(counts)]
            code, k, codes = 0, 0, {}
            for length in range(1, 17):
                for _ in range(counts[length - 1]):
                    codes[symbols[k]] = (code, length)
                    code += 1
                    k += 1
                code <<= 1
            tables[cls] = codes
            p += 17 + sum(counts)
    dc, ac = tables[0x00], tables[0x10]
    zz = zigzag()
    cos = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]
    px = pixels.tobytes()
    out, acc, nbits = bytearray(), 0, 0

    def put(value, length):
        nonlocal acc, nbits
        acc, nbits = (acc << length) | (value & ((1 << length) - 1)), nbits + length
        while nbits >= 8:
            b = (acc >> (nbits - 8)) & 0xFF
            out.append(b)
            if b == 0xFF:
                out.append(0)
            nbits -= 8

    def pad():
        nonlocal nbits
        if nbits:
            put(0x7F, 8 - nbits)

    def magnitude(v):
        size = abs(v).bit_length()
        return size, v if v >= 0 else v + (1 << size) - 1

    pred, blocks, restart = 0, 0, 0
    for by in range(h // 8):
        for bx in range(w // 8):
            if blocks and blocks % interval == 0:
                pad()
                out += bytes([0xFF, 0xD0 + restart])
                restart, pred = (restart + 1) % 8, 0
            f = [[px[(by * 8 + y) * w + bx * 8 + x] - 128 for x in range(8)] for y in range(8)]
            rows = [[sum(f[y][x] * cos[u][x] for x in range(8)) for u in range(8)] for y in range(8)]
            full = [[sum(rows[y][u] * cos[v][y] for y in range(8)) for u in range(8)] for v in range(8)]
            coef = [full[v][u] * (0.7071067811865476 if u == 0 else 1) * (0.7071067811865476 if v == 0 else 1) / 4
                    for (v, u) in zz]
            qc = [int(round(c / q[i])) for i, c in enumerate(coef)]
            size, bits = magnitude(qc[0] - pred)
            pred = qc[0]
            put(*dc[size])
            put(bits, size)
            run = 0
            for c in qc[1:]:
                if c == 0:
                    run += 1
                    continue
                while run > 15:
                    put(*ac[0xF0])
                    run -= 16
                size, bits = magnitude(c)
                put(*ac[(run << 4) | size])
                put(bits, size)
                run = 0
            if run:
                put(*ac[0x00])
            blocks += 1
    pad()

    def segment(marker, body):
        return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body
    head = b"\xff\xd8" + segment(0xDB, dqt) + segment(0xC0, struct.pack(">BHHB", 8, h, w, 1) + b"\x01\x11\x00")
    head += b"".join(segment(0xC4, d) for d in seg[0xC4]) + segment(0xDD, struct.pack(">H", interval))
    head += segment(0xDA, b"\x01\x01\x00\x00\x3f\x00")
    return head + bytes(out) + b"\xff\xd9"


def png(rnd):
    w, h = rnd.choice([(300, 200), (400, 300), (256, 256)])
    img = picture(rnd, w, h)
    # Some noise on top, so that the picture does not compress to a cluster or two.
    noisy = Image.frombytes("RGB", (w, h), bytes(min(255, b + n % 24) for b, n in zip(img.tobytes(), rnd.randbytes(w * h * 3))))
    out = io.BytesIO()
    noisy.save(out, "PNG")
    return out.getvalue()


def between(rnd, i):
    kind = i % 4
    if kind == 0:
        return "jpg", jpeg(rnd, 1)
    if kind == 1:
        return "bin", rnd.randbytes(rnd.randrange(20, 600) * 1000)
    if kind == 2:
        return "png", png(rnd)
    words = [b"card", b"photo", b"holiday", b"beach", b"notes", b"list"]
    return "txt", b" ".join(rnd.choice(words) for _ in range(rnd.randrange(2000, 40000)))


def clusters(n):
    return (n + CLUSTER - 1) // CLUSTER


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def runs_of(image, name):
    shown = subprocess.run(["mshowfat", "-i", image, "::/" + name], check=True, capture_output=True, text=True).stdout
    return [tuple(int(x) for x in r.split("-")) if "-" in r else (int(r), int(r)) for r in re.findall(r"<([0-9-]+)>", shown)]


def clear_next_free_hint(image):
    # FSInfo (sector 1): the next free cluster, 0xFFFFFFFF for "not known".
    with open(image, "r+b") as f:
        f.seek(512 + 0x1EC)
        f.write(b"\xff\xff\xff\xff")


def main():
    image, originals = sys.argv[1], sys.argv[2]
    seed = int(sys.argv[sys.argv.index("--seed") + 1]) if "--seed" in sys.argv else 30
    rnd = random.Random(seed)
    os.makedirs(originals, exist_ok=True)
    if os.path.exists(image):
        os.remove(image)
    run("mkfs.vfat", "-F", "32", "-s", str(CLUSTER // 512), "-n", "CAMERA", "-C", image, str(IMAGE_KIB))
    pictures = [("jpg", jpeg(rnd, i)) for i in range(9)] + [("jpg", restart_jpeg(rnd))] + [("png", png(rnd)) for _ in range(5)]
    placeholder = os.path.join(originals, "placeholder.bin")
    for i, (ext, data) in enumerate(pictures):
        name = f"split_{i:02d}.{ext}"
        other_ext, other = between(rnd, i)
        other_name = f"between_{i:02d}.{other_ext}"
        assert clusters(len(other)) <= 256, other_name
        first = rnd.randrange(1, clusters(len(data)))  # clusters of the first piece
        for n, d in ((name, data), (other_name, other)):
            with open(os.path.join(originals, n), "wb") as f:
                f.write(d)
        with open(placeholder, "wb") as f:
            f.write(b"\0" * (first * CLUSTER))
        run("mcopy", "-i", image, placeholder, "::/hole.bin")
        run("mcopy", "-i", image, os.path.join(originals, other_name), "::/")
        run("mdel", "-i", image, "::/hole.bin")
        clear_next_free_hint(image)
        run("mcopy", "-i", image, os.path.join(originals, name), "::/")
        pieces, gap = runs_of(image, name), runs_of(image, other_name)
        if len(pieces) != 2 or len(gap) != 1 or pieces[0][1] + 1 != gap[0][0] or gap[0][1] + 1 != pieces[1][0] or \
                pieces[0][1] - pieces[0][0] + 1 != first:
            raise SystemExit(f"{name} is not in two pieces around {other_name}: {pieces} {gap}")
    os.remove(placeholder)
    # A quick format: a new, empty file system over the old one, of the same layout.
    run("mkfs.vfat", "-F", "32", "-s", str(CLUSTER // 512), "-n", "AGAIN", image)


if __name__ == "__main__":
    main()
