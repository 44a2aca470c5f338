#!/usr/bin/env python3
"""Draws the plug-in's icon groups as .ico files (16x16 and 32x32, 32-bit with alpha).

Usage: make_icons.py OUTDIR
Writes OUTDIR/icon_<id>.ico for every group the plug-in's resources hold. The pictures
are simple shapes on a 32x32 grid, scaled for 16x16: drives, CD, network drive, volume,
folders and file kinds, with a red cross for deleted and a question mark for orphaned
variants.
"""
import os
import struct
import sys

# id -> (shape, (r, g, b), overlay)
ICONS = {
    101: ("drive", (120, 120, 130), None),
    102: ("cd", (200, 200, 215), None),
    103: ("network", (90, 130, 170), None),
    104: ("volume", (70, 110, 190), None),
    105: ("volume", (70, 110, 190), "deleted"),
    106: ("folder", (230, 190, 60), None),
    107: ("folder_open", (230, 190, 60), None),
    108: ("folder", (230, 190, 60), "deleted"),
    109: ("folder", (200, 160, 120), "orphaned"),
    110: ("file", (255, 255, 255), None),
    111: ("file", (255, 255, 255), "deleted"),
    112: ("file", (60, 120, 220), None),     # document
    113: ("file", (40, 160, 70), None),      # spreadsheet
    114: ("file", (220, 90, 40), None),      # presentation
    116: ("file", (160, 60, 200), None),     # picture
    117: ("file", (230, 60, 120), None),     # audio
    118: ("file", (120, 120, 120), "orphaned"),
    119: ("file", (50, 180, 200), None),     # video
    120: ("file", (130, 90, 40), None),      # archive
    121: ("file", (40, 40, 40), None),       # program
    122: ("file", (100, 150, 60), None),     # text
    123: ("file", (240, 200, 40), None),     # mail
    124: ("file", (200, 40, 40), None),      # pdf
    127: ("file", (60, 120, 220), "deleted"),
    128: ("file", (40, 160, 70), "deleted"),
    129: ("file", (220, 90, 40), "deleted"),
    130: ("file", (160, 60, 200), "deleted"),
    131: ("file", (230, 60, 120), "deleted"),
    132: ("file", (50, 180, 200), "deleted"),
    133: ("file", (130, 90, 40), "deleted"),
    134: ("file", (40, 40, 40), "deleted"),
    135: ("file", (100, 150, 60), "deleted"),
    136: ("file", (240, 200, 40), "deleted"),
    137: ("file", (200, 40, 40), "deleted"),
    138: ("backup", (90, 90, 160), None),
    139: ("backup", (90, 90, 160), "deleted"),
    140: ("drive", (120, 120, 130), "orphaned"),
    141: ("volume", (70, 110, 190), "orphaned"),
    142: ("file", (255, 255, 255), "orphaned"),
}

OUTLINE = (40, 40, 40)


def rect(px, x0, y0, x1, y1, color):
    for y in range(max(0, y0), min(32, y1)):
        for x in range(max(0, x0), min(32, x1)):
            px[y][x] = color


def frame(px, x0, y0, x1, y1, color):
    rect(px, x0, y0, x1, y0 + 1, color)
    rect(px, x0, y1 - 1, x1, y1, color)
    rect(px, x0, y0, x0 + 1, y1, color)
    rect(px, x1 - 1, y0, x1, y1, color)


def disc(px, cx, cy, r, color):
    for y in range(32):
        for x in range(32):
            if (x - cx + 0.5) ** 2 + (y - cy + 0.5) ** 2 <= r * r:
                px[y][x] = color


def draw(shape, color, overlay):
    px = [[None] * 32 for _ in range(32)]
    if shape in ("drive", "network", "volume"):
        rect(px, 2, 10, 30, 24, color)
        frame(px, 2, 10, 30, 24, OUTLINE)
        rect(px, 23, 18, 27, 21, (60, 220, 60))
        if shape == "volume":
            rect(px, 5, 13, 20, 15, (255, 255, 255))
        if shape == "network":
            rect(px, 15, 24, 17, 29, OUTLINE)
            rect(px, 6, 28, 26, 30, OUTLINE)
    elif shape == "cd":
        disc(px, 16, 16, 14, OUTLINE)
        disc(px, 16, 16, 13, color)
        disc(px, 16, 16, 4, OUTLINE)
        disc(px, 16, 16, 3, None)
    elif shape in ("folder", "folder_open"):
        rect(px, 2, 6, 13, 10, color)
        rect(px, 2, 9, 30, 27, color)
        frame(px, 2, 9, 30, 27, OUTLINE)
        if shape == "folder_open":
            rect(px, 6, 14, 30, 27, (250, 220, 120))
            frame(px, 6, 14, 30, 27, OUTLINE)
    elif shape in ("file", "backup"):
        rect(px, 6, 2, 26, 30, (255, 255, 255))
        frame(px, 6, 2, 26, 30, OUTLINE)
        band = color if color != (255, 255, 255) else (200, 200, 200)
        rect(px, 9, 6, 23, 12, band)
        for y in (15, 19, 23):
            rect(px, 9, y, 23, y + 2, (170, 170, 170))
        if shape == "backup":
            rect(px, 9, 14, 23, 27, color)
    if overlay == "deleted":
        for i in range(12):
            for d in (0, 1):
                px[19 + i][18 + i + d if 18 + i + d < 32 else 31] = (220, 30, 30)
                px[19 + i][29 - i + d if 29 - i + d < 32 else 31] = (220, 30, 30)
    elif overlay == "orphaned":
        disc(px, 24, 24, 7, (250, 250, 120))
        rect(px, 22, 19, 27, 21, OUTLINE)
        rect(px, 25, 21, 27, 24, OUTLINE)
        rect(px, 23, 24, 25, 26, OUTLINE)
        rect(px, 23, 27, 25, 29, OUTLINE)
    return px


def scaled(px, size):
    step = 32 // size
    return [[px[y * step + step // 2][x * step + step // 2] for x in range(size)] for y in range(size)]


def image(px):
    size = len(px)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for row in reversed(px):  # bottom-up
        for p in row:
            xor += bytes((p[2], p[1], p[0], 255)) if p else b"\0\0\0\0"
    mask_row = ((size + 31) // 32) * 4
    andmask = bytearray()
    for row in reversed(px):
        bits = bytearray(mask_row)
        for x, p in enumerate(row):
            if p is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        andmask += bits
    return header + bytes(xor) + bytes(andmask)


def ico(px):
    images = [(16, image(scaled(px, 16))), (32, image(px))]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return out


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    for icon_id, (shape, color, overlay) in ICONS.items():
        data = ico(draw(shape, color, overlay))
        path = os.path.join(outdir, "icon_%d.ico" % icon_id)
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)


if __name__ == "__main__":
    main()
