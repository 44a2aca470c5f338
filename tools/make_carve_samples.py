#!/usr/bin/python3
"""Writes one sample file of each format the carving finds into OUTDIR, made with
Python's standard library and python3-pil (tools/make_tool_samples.sh makes the others) (Debian's Python, where its packages are),
plus hostile variants: files whose structure points back into itself or past its end.

    make_carve_samples.py OUTDIR [--seed N]

Every sample is whole and valid; the hostile ones are named hostile_*.
"""
import io
import os
import random
import sqlite3
import struct
import sys
import wave
import zipfile
import zlib

from PIL import Image


def noise_image(rnd, w, h):
    return Image.frombytes("RGB", (w, h), rnd.randbytes(w * h * 3))


def jpeg(rnd):
    img = noise_image(rnd, 160, 120).resize((480, 360))
    exif = Image.Exif()
    exif[0x0132] = "2021:06:15 10:20:30"  # DateTime
    out = io.BytesIO()
    img.save(out, "JPEG", quality=85, exif=exif.tobytes())
    return out.getvalue()


def pil_bytes(rnd, fmt, w, h, **kw):
    out = io.BytesIO()
    img = noise_image(rnd, w, h)
    if fmt == "GIF":
        img = img.convert("P")
    img.save(out, fmt, **kw)
    return out.getvalue()


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(rnd):
    w, h = 200, 150
    raw = b"".join(b"\0" + rnd.randbytes(w * 3) for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def pdf(rnd):
    blob = rnd.randbytes(40000)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        b"<< /Length 44 >>\nstream\nBT /F1 12 Tf 20 100 Td (salvor sample) Tj ET\nendstream",
        b"<< /Length %d >>\nstream\n" % len(blob) + blob + b"\nendstream",
        b"<< /Producer (salvor) /CreationDate (D:20200102030405Z) >>",
    ]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 6 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek in: it writes data descriptors, as streaming tools do."""
    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def zip_of(rnd, entries, stream=False):
    sink = Unseekable() if stream else io.BytesIO()
    with zipfile.ZipFile(sink, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data, method in entries:
            info = zipfile.ZipInfo(name, date_time=(2019, 3, 4, 5, 6, 8))
            info.compress_type = method
            z.writestr(info, data)
    return bytes(sink.data) if stream else sink.getvalue()


def office(rnd, part):
    D, S = zipfile.ZIP_DEFLATED, zipfile.ZIP_STORED
    return zip_of(rnd, [("[Content_Types].xml", b"<Types/>", D), ("_rels/.rels", b"<Relationships/>", D),
                        (f"{part}/document.xml", b"<doc>" + rnd.randbytes(2000).hex().encode() + b"</doc>", D),
                        (f"{part}/media/image1.bin", rnd.randbytes(30000), S)])


def odt(rnd):
    D, S = zipfile.ZIP_DEFLATED, zipfile.ZIP_STORED
    return zip_of(rnd, [("mimetype", b"application/vnd.oasis.opendocument.text", S),
                        ("content.xml", b"<office:document-content/>" + rnd.randbytes(3000).hex().encode(), D),
                        ("Pictures/p.bin", rnd.randbytes(20000), S), ("META-INF/manifest.xml", b"<manifest/>", D)])


def jar(rnd):
    D = zipfile.ZIP_DEFLATED
    return zip_of(rnd, [("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\n", D),
                        ("org/salvor/Sample.class", rnd.randbytes(9000), D)], stream=True)


def sqlite(rnd, path):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("create table t (id integer primary key, payload blob)")
    for i in range(60):
        db.execute("insert into t values (?, ?)", (i, rnd.randbytes(900)))
    db.commit()
    db.close()
    data = open(path, "rb").read()
    os.remove(path)
    return data


def wav(rnd):
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(rnd.randbytes(50001 * 2))
    return out.getvalue()


def riff_chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def avi(rnd):
    avih = riff_chunk(b"avih", struct.pack("<14I", 40000, 0, 0, 0, 3, 0, 1, 0, 32, 32, 0, 0, 0, 0))
    hdrl = riff_chunk(b"LIST", b"hdrl" + avih)
    frames = b"".join(riff_chunk(b"00dc", rnd.randbytes(3001)) for _ in range(3))
    movi = riff_chunk(b"LIST", b"movi" + frames)
    body = b"AVI " + hdrl + movi + riff_chunk(b"idx1", b"\0" * 48)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def box(kind, data):
    return struct.pack(">I", 8 + len(data)) + kind + data


def mp4(rnd, brand=b"isom"):
    ftyp = box(b"ftyp", brand + b"\0\0\2\0" + brand + b"mp41")
    mvhd = box(b"mvhd", b"\0" * 100)
    return ftyp + box(b"moov", mvhd) + box(b"mdat", rnd.randbytes(60000)) + box(b"free", b"\0" * 16)


def cr3(rnd):
    """Canon's box structure: brand "crx ", and in the movie box Canon's uuid box whose
    compressor version names CR3 (what exiftool tells a CR3 from a CRM movie by)."""
    canon = box(b"uuid", bytes.fromhex("85c0b687820f11e08111f4ce462b6a48") +
                box(b"CNCV", b"CanonCR3_001/00.09.00/00.00.00"))
    ftyp = box(b"ftyp", b"crx \0\0\0\1crx isom")
    return ftyp + box(b"moov", canon + box(b"mvhd", b"\0" * 100)) + box(b"mdat", rnd.randbytes(60000))


def tiff_file(rnd, order=b"II", magic=42, make=None, dng=False, after_header=b""):
    """The smallest TIFF structure a camera's raw file has: one strip of 8-bit grey pixels
    and the maker's marks (the Make, DNG's version, a header's own magic or bytes)."""
    e = "<" if order == b"II" else ">"
    w, h = 64, 48
    strip = rnd.randbytes(w * h)
    data_at = 8 + len(after_header)
    ifd_at = data_at + len(strip)
    entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, data_at), (277, 3, 1, 1), (278, 3, 1, h), (279, 4, 1, len(strip))]
    texts = [(306, b"2021:06:15 10:20:30\0")]
    if make:
        texts += [(271, make + b"\0"), (272, make + b" SAMPLE\0")]
    if dng:
        entries.append((50706, 1, 4, 0x00000401 if e == "<" else 0x01040000))
    entries += [(tag, 2, len(text), None) for tag, text in texts]
    entries.sort()
    values_at = ifd_at + 2 + 12 * len(entries) + 4
    values = b""
    packed = b""
    for tag, kind, count, value in entries:
        if value is None:
            text = dict(texts)[tag]
            value = values_at + len(values)
            values += text + (b"\0" if len(text) % 2 else b"")
            packed += struct.pack(e + "HHII", tag, kind, count, value)
        elif kind == 3:
            packed += struct.pack(e + "HHIHH", tag, kind, count, value, 0)
        else:
            packed += struct.pack(e + "HHII", tag, kind, count, value)
    header = order + struct.pack(e + "HI", magic, ifd_at)
    return header + after_header + strip + struct.pack(e + "H", len(entries)) + packed + b"\0\0\0\0" + values


def raf(rnd):
    """Fujifilm's header naming its JPEG preview, CFA header and raw data."""
    jpeg_data = jpeg(rnd)
    cfa_header = rnd.randbytes(512)
    cfa = rnd.randbytes(20000)
    head = b"FUJIFILMCCD-RAW 0201FF383501" + b"X-T1 SAMPLE".ljust(32, b"\0") + b"0100" + b"\0" * 20
    at = 160
    places = struct.pack(">6I", at, len(jpeg_data), at + len(jpeg_data), len(cfa_header),
                         at + len(jpeg_data) + len(cfa_header), len(cfa))
    head = head + places
    return head.ljust(at, b"\0") + jpeg_data + cfa_header + cfa


def ole2(rnd, streams):
    """A compound file of 512-byte sectors: the FAT in sector 0, the directory in 1, each
    stream (4 KiB or more, so none goes to the mini stream) in a chain after them."""
    free, end, fatsect = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
    datas = [rnd.randbytes(4096 + 1000 * i) for i in range(len(streams))]
    names = ["Root Entry"] + list(streams)
    fat = [fatsect, end]
    starts = []
    for data in datas:
        count = -(-len(data) // 512)
        starts.append(len(fat))
        fat += [len(fat) + k + 1 for k in range(count - 1)] + [end]
    assert len(fat) <= 128 and len(names) <= 4

    def entry(name, kind, child, right, start, size):
        n = name.encode("utf-16-le") + b"\0\0"
        return (n.ljust(64, b"\0") + struct.pack("<HBB3I", len(n), kind, 1, free, right, child) + b"\0" * 36 +
                struct.pack("<IQ", start, size))

    # The root's child is the first stream, the others its right siblings in a row.
    directory = entry(names[0], 5, 1, free, end, 0)
    for i, data in enumerate(datas):
        directory += entry(names[i + 1], 2, free, i + 2 if i + 1 < len(datas) else free, starts[i], len(data))
    directory = directory.ljust(512, b"\0")
    header = (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 16 +
              struct.pack("<HHHHH6xIIIIIIIII", 0x3E, 3, 0xFFFE, 9, 6, 0, 1, 1, 0, 4096, end, 0, end, 0) +
              struct.pack("<I", 0) + struct.pack("<I", free) * 108)
    sectors = struct.pack("<128I", *(fat + [free] * (128 - len(fat)))) + directory
    for data in datas:
        sectors += data.ljust(-(-len(data) // 512) * 512, b"\0")
    return header + sectors


def rtf(rnd):
    """Text with escaped braces, and picture data given by \\bin whose bytes hold braces."""
    binary = bytes(range(256)) + b"}}}{" + rnd.randbytes(600)
    body = b"".join(b"\\par Line %d with \\{ braces \\} and a \\\\ backslash. " % i + rnd.randbytes(40).hex().encode()
                    for i in range(60))
    return (b"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}"
            b"{\\info{\\creatim\\yr2021\\mo6\\dy15\\hr10\\min20}{\\revtim\\yr2022\\mo5\\dy6\\hr7\\min8}}\n" + body +
            b"{\\*\\shppict{\\pict\\pngblip\\bin%d " % len(binary) + binary + b"}}\n}")


def syncsafe(n):
    return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])


def mp3(rnd):
    title = b"\0salvor sample"
    frames = b"TIT2" + struct.pack(">I", len(title)) + b"\0\0" + title
    tag = b"ID3\3\0\0" + syncsafe(len(frames)) + frames
    audio = bytearray()
    for i in range(40):
        pad = i % 3 == 0
        # MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417 bytes, 418 with padding.
        audio += bytes([0xFF, 0xFB, 0x90 | (2 if pad else 0), 0x00]) + rnd.randbytes(413 + pad)
    return tag + bytes(audio) + b"TAG" + b"\0" * 125


def ico(rnd):
    out = io.BytesIO()
    noise_image(rnd, 48, 48).save(out, "ICO", sizes=[(16, 16), (32, 32), (48, 48)])
    return out.getvalue()


def psd(rnd):
    """A three-channel 8-bit PSD with one image resource and RLE rows (literal runs)."""
    w, h = 64, 48
    resource = b"8BIM" + struct.pack(">H", 0x0408) + b"\0\0" + struct.pack(">I", 4) + b"\0\0\0\0"
    rows = [bytes([w - 1]) + rnd.randbytes(w) for _ in range(3 * h)]
    return (b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, h, w, 8, 3) + struct.pack(">I", 0) +
            struct.pack(">I", len(resource)) + resource + struct.pack(">I", 0) + struct.pack(">H", 1) +
            b"".join(struct.pack(">H", len(r)) for r in rows) + b"".join(rows))


def hostile(samples):
    z = bytearray(samples["sample.zip"])
    eocd = z.rfind(b"PK\5\6")
    cd = struct.unpack_from("<I", z, eocd + 16)[0]
    loop = bytearray(z)
    struct.pack_into("<I", loop, cd + 42, cd)  # the first entry's local header is the directory itself
    many = bytearray(z)
    struct.pack_into("<H", many, eocd + 10, 65535)  # more entries than the directory holds
    struct.pack_into("<H", many, eocd + 8, 65535)
    p = bytearray(samples["sample.png"])
    struct.pack_into(">I", p, 33, 0x80000000)  # the chunk after IHDR: 2^31 bytes
    m = samples["sample.mp4"]
    ftyp_len = struct.unpack_from(">I", m, 0)[0]
    past = m[:ftyp_len] + struct.pack(">I", 1) + b"mdat" + struct.pack(">Q", 1 << 40) + m[ftyp_len:]
    zero = m[:ftyp_len] + box(b"moov", b"\0" * 8) + struct.pack(">I", 0) + b"mdat" + b"\0" * 64
    j = samples["sample.jpg"]
    return {"hostile_zip_loop.zip": bytes(loop), "hostile_zip_count.zip": bytes(many),
            "hostile_png_2g.png": bytes(p), "hostile_mp4_large.mp4": past, "hostile_mp4_zero.mp4": zero,
            "hostile_jpeg_noeoi.jpg": j[:-2] + b"\0" * 64,
            "hostile_sqlite_pages.sqlite": samples["sample.sqlite"][:28] + b"\xff\xff\xff\xff" +
                                           samples["sample.sqlite"][32:]}


def main():
    out = sys.argv[1]
    seed = int(sys.argv[sys.argv.index("--seed") + 1]) if "--seed" in sys.argv else 17
    rnd = random.Random(seed)
    os.makedirs(out, exist_ok=True)
    D = zipfile.ZIP_DEFLATED
    samples = {
        "sample.jpg": jpeg(rnd),
        "sample.png": png(rnd),
        "sample.gif": pil_bytes(rnd, "GIF", 120, 90),
        "sample.bmp": pil_bytes(rnd, "BMP", 101, 77),
        "sample.pdf": pdf(rnd),
        "sample.docx": office(rnd, "word"),
        "sample.xlsx": office(rnd, "xl"),
        "sample.pptx": office(rnd, "ppt"),
        "sample.odt": odt(rnd),
        "sample.jar": jar(rnd),
        "sample.zip": zip_of(rnd, [("a.txt", rnd.randbytes(5000).hex().encode(), D), ("b.bin", rnd.randbytes(7000), D)]),
        "sample.sqlite": sqlite(rnd, os.path.join(out, ".scratch.sqlite")),
        "sample.wav": wav(rnd),
        "sample.avi": avi(rnd),
        "sample.mp4": mp4(rnd),
        "sample.mov": mp4(rnd, b"qt  "),
        "sample.cr3": cr3(rnd),
        "sample.mp3": mp3(rnd),
        "sample.webp": pil_bytes(rnd, "WEBP", 120, 90, quality=80),
        "sample.ico": ico(rnd),
        "sample.psd": psd(rnd),
        "sample.tif": tiff_file(rnd, b"MM"),
        "sample.dng": tiff_file(rnd, make=b"Canon", dng=True),
        "sample.cr2": tiff_file(rnd, make=b"Canon", after_header=b"CR\2\0\0\0\0\0"),
        "sample.nef": tiff_file(rnd, b"MM", make=b"NIKON CORPORATION"),
        "sample.arw": tiff_file(rnd, make=b"SONY"),
        "sample.orf": tiff_file(rnd, magic=0x4F52, make=b"OLYMPUS IMAGING CORP."),
        "sample.rw2": tiff_file(rnd, magic=0x55, make=b"Panasonic",
                                after_header=bytes.fromhex("88e774d8f8251d4d947a6e77822b5d6a")),
        "sample.pef": tiff_file(rnd, b"MM", make=b"PENTAX Corporation"),
        "sample.raf": raf(rnd),
        "sample.doc": ole2(rnd, ["WordDocument", "1Table"]),
        "sample.xls": ole2(rnd, ["Workbook"]),
        "sample.ppt": ole2(rnd, ["PowerPoint Document", "Current User"]),
        "sample.msg": ole2(rnd, ["__properties_version1.0", "__substg1.0_0037001F"]),
        "sample.rtf": rtf(rnd),
    }
    samples.update(hostile(samples))
    for name, data in samples.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
