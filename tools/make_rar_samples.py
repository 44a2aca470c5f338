#!/usr/bin/python3
"""Writes stored (uncompressed) RAR 5 and RAR 4 archives into OUTDIR: no free tool writes
RAR, so they are built here, block by block; bsdtar reads them back to show they are valid.
Each holds two files whose modification time is 2022-05-06 07:08:08 UTC (RAR 4 keeps it
as a DOS time, to two seconds).

    make_rar_samples.py OUTDIR
"""
import calendar
import os
import random
import struct
import sys
import zlib

STAMP = calendar.timegm((2022, 5, 6, 7, 8, 8))


def members():
    r = random.Random(29)
    return [(b"noise.bin", r.randbytes(3000)), (b"text.txt", r.randbytes(1500).hex().encode())]


def vint(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        out.append(byte | (0x80 if n else 0))
        if not n:
            return bytes(out)


def rar5_block(kind, fields, extra=b"", data=b""):
    flags = (0x0001 if extra else 0) | (0x0002 if data else 0)
    body = vint(kind) + vint(flags)
    if extra:
        body += vint(len(extra))
    if data:
        body += vint(len(data))
    body += fields + extra
    header = vint(len(body)) + body
    return struct.pack("<I", zlib.crc32(header)) + header + data


def rar5():
    out = bytearray(b"Rar!\x1a\x07\x01\x00")
    out += rar5_block(1, vint(0))  # main archive header, no archive flags
    for name, content in members():
        # The file time record: Unix time format, modification time present.
        time_record = vint(3) + vint(0x0001 | 0x0002) + struct.pack("<I", STAMP)
        extra = vint(len(time_record)) + time_record
        fields = (vint(0x0004) + vint(len(content)) + vint(0o100644) + struct.pack("<I", zlib.crc32(content)) +
                  vint(0) + vint(1) + vint(len(name)) + name)  # stored, version 0; Unix host
        out += rar5_block(2, fields, extra, content)
    out += rar5_block(5, vint(0))  # end of archive, last volume
    return bytes(out)


def rar4_block(kind, flags, fields, add=b""):
    size = 7 + len(fields)
    header = struct.pack("<BHH", kind, flags, size) + fields
    return struct.pack("<H", zlib.crc32(header) & 0xFFFF) + header + add


def dos_time(seconds):
    t = __import__("time").gmtime(seconds)
    return ((t.tm_year - 1980) << 25 | t.tm_mon << 21 | t.tm_mday << 16 |
            t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2)


def rar4():
    out = bytearray(b"Rar!\x1a\x07\x00")
    out += rar4_block(0x73, 0, b"\0" * 6)  # archive header: two reserved fields
    for name, content in members():
        fields = struct.pack("<IIBIIBBHI", len(content), len(content), 3, zlib.crc32(content), dos_time(STAMP),
                             20, 0x30, len(name), 0o100644) + name  # Unix host, stored
        out += rar4_block(0x74, 0x8000, fields, content)
    out += rar4_block(0x7B, 0x4000, b"")  # end of archive
    return bytes(out)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in (("sample.rar", rar5()), ("sample_v4.rar", rar4())):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
