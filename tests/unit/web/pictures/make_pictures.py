#!/usr/bin/env python3
"""Makes the small pictures the thumbnail tests read (run from this folder; the files are
committed). Each is a 64x32 picture whose left half is red and right half blue, so that a
swapped channel, a mirrored row or a picture not turned upright shows."""
import io
import random
import struct

from PIL import Image


def halves(width=64, height=32):
    picture = Image.new("RGB", (width, height), (20, 20, 230))
    picture.paste((230, 20, 20), (0, 0, width // 2, height))
    return picture


def speckled_halves(width, height):
    """Halves in two near shades each, at random: LZW packs it badly, so cutting the file
    cuts the picture's rows."""
    picture = Image.new("P", (width, height))
    picture.putpalette([230, 20, 20, 224, 26, 20, 20, 20, 230, 20, 26, 224])
    shade = random.Random(5)
    picture.putdata([shade.randrange(2) + (2 if x >= width // 2 else 0) for y in range(height) for x in range(width)])
    return picture


def save(name, data):
    with open(name, "wb") as f:
        f.write(data)


def encoded(picture, kind, **options):
    out = io.BytesIO()
    picture.save(out, kind, **options)
    return out.getvalue()


def main():
    save("halves.gif", encoded(halves(), "GIF"))
    save("halves.bmp", encoded(halves(), "BMP"))
    save("halves-palette.bmp", encoded(halves().convert("P", palette=Image.ADAPTIVE, colors=4), "BMP"))
    save("halves.webp", encoded(halves(), "WEBP", lossless=True))
    save("halves.tif", encoded(halves(), "TIFF", compression="tiff_lzw"))
    # Animations: a first frame of halves, a second all green that must never be shown.
    green = Image.new("RGB", (64, 32), (20, 200, 20))
    save("animated.gif", encoded(halves(), "GIF", save_all=True, append_images=[green], duration=100, loop=0))
    save("animated.webp", encoded(halves(), "WEBP", save_all=True, append_images=[green], duration=100, lossless=True))
    # A photo stored as the camera saw it (turned a quarter left), with EXIF saying to turn
    # it a quarter right (orientation 6): upright it is halves again, 64 wide.
    exif = Image.Exif()
    exif[0x0112] = 6
    save("sideways.jpg", encoded(halves().transpose(Image.Transpose.ROTATE_90), "JPEG", quality=95, exif=exif.tobytes()))
    exif[0x0112] = 8
    save("sideways-left.jpg", encoded(halves().transpose(Image.Transpose.ROTATE_270), "JPEG", quality=95, exif=exif.tobytes()))
    # The same in a WebP's EXIF chunk.
    save("sideways.webp", encoded(halves().transpose(Image.Transpose.ROTATE_270), "WEBP", lossless=True, exif=exif.tobytes()))
    # TIFF pages stored turned or mirrored, the orientation tag saying how to see them.
    for orientation, stored in ((5, Image.Transpose.TRANSPOSE), (6, Image.Transpose.ROTATE_90),
                                (7, Image.Transpose.TRANSVERSE), (8, Image.Transpose.ROTATE_270)):
        save(f"turned-{orientation}.tif", encoded(halves().transpose(stored), "TIFF", tiffinfo={0x0112: orientation}))
    # Cut short: the first half of a tall picture's file.
    tall = halves(64, 256)
    for name, data in (("cut.gif", encoded(speckled_halves(64, 256), "GIF", interlace=False)),
                       ("cut-interlaced.gif", encoded(speckled_halves(64, 256), "GIF", interlace=True)),
                       ("cut.bmp", encoded(tall, "BMP")), ("cut.webp", encoded(tall, "WEBP", quality=90))):
        save(name, data[: len(data) // 2])
    # Headers that claim 40000x40000 pixels over a picture of a few.
    bmp = bytearray(encoded(halves(), "BMP"))
    bmp[18:26] = struct.pack("<ii", 40000, 40000)
    save("huge.bmp", bytes(bmp))
    gif = bytearray(encoded(halves(), "GIF"))
    gif[6:10] = struct.pack("<HH", 40000, 40000)
    frame = gif.index(b",")  # the first frame's descriptor
    gif[frame + 5: frame + 9] = struct.pack("<HH", 40000, 40000)
    save("huge.gif", bytes(gif))
    tif = bytearray(encoded(halves(), "TIFF"))
    for kind, form in ((3, "<HHIH"), (4, "<HHII")):  # the width tag, as a SHORT or a LONG
        for tag, claim in ((256, 40000), (257, 40000)):
            now = struct.pack(form, tag, kind, 1, 64 if tag == 256 else 32)
            tif = tif.replace(now, struct.pack(form, tag, kind, 1, claim), 1)
    save("huge.tif", bytes(tif))


if __name__ == "__main__":
    main()
