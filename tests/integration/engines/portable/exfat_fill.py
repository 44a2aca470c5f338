#!/usr/bin/env python3
"""Writes folders and files into an exFAT image that mkfs.exfat made, without mounting
it (Debian has no tool that does, and a FUSE mount needs rights a test cannot assume).

  exfat_fill.py IMAGE < OPERATIONS

One operation a line, tab-separated, paths from the root:
  mkdir   /PATH              a folder of one cluster, contiguous (no FAT chain)
  file    /PATH SOURCE       the source's bytes in contiguous clusters, no FAT chain
  chained /PATH SOURCE       the source's bytes in every other free cluster, through the FAT
  delete  /PATH              the entry set's in-use bits and the clusters' bitmap bits
                             cleared, as a deletion leaves them (the FAT is left alone)
Every entry gets the same dates (2021-06-15 10:20:30 UTC, offset 0 marked valid).
"""
import struct
import sys

END = 0xFFFFFFFF
STAMP = ((2021 - 1980) << 25) | (6 << 21) | (15 << 16) | (10 << 11) | (20 << 5) | (30 // 2)


class Volume:
    def __init__(self, path):
        self.f = open(path, "r+b")
        b = self.read(0, 512)
        assert b[3:11] == b"EXFAT   ", "no exFAT boot sector"
        self.sector = 1 << b[108]
        self.cluster = self.sector << b[109]
        self.fat = struct.unpack_from("<I", b, 80)[0] * self.sector
        self.heap = struct.unpack_from("<I", b, 88)[0] * self.sector
        self.count = struct.unpack_from("<I", b, 92)[0]
        self.root = struct.unpack_from("<I", b, 96)[0]
        root = self.read(self.at(self.root), self.cluster)
        self.upcase = {}
        for i in range(0, len(root), 32):
            t = root[i]
            if t == 0x81:
                self.bitmap = self.at(struct.unpack_from("<I", root, i + 20)[0])
            elif t == 0x82:
                first, length = struct.unpack_from("<IQ", root, i + 20)
                self.load_upcase(self.read(self.at(first), length))

    def read(self, at, n):
        self.f.seek(at)
        return self.f.read(n)

    def write(self, at, data):
        self.f.seek(at)
        self.f.write(data)

    def at(self, cluster):
        return self.heap + (cluster - 2) * self.cluster

    def load_upcase(self, table):
        c, i = 0, 0
        while i + 1 < len(table):
            v = struct.unpack_from("<H", table, i)[0]
            if v == 0xFFFF and i + 3 < len(table):
                c += struct.unpack_from("<H", table, i + 2)[0]
                i += 4
                continue
            self.upcase[c] = v
            c, i = c + 1, i + 2

    def used(self, c):
        return self.read(self.bitmap + (c - 2) // 8, 1)[0] >> ((c - 2) % 8) & 1

    def mark(self, c, on):
        at = self.bitmap + (c - 2) // 8
        v = self.read(at, 1)[0]
        bit = 1 << ((c - 2) % 8)
        self.write(at, bytes([v | bit if on else v & ~bit]))

    def link(self, c, nxt):
        self.write(self.fat + 4 * c, struct.pack("<I", nxt))

    def allocate(self, n, contiguous):
        free = [c for c in range(2, self.count + 2) if not self.used(c)]
        if contiguous:
            for i in range(len(free) - n + 1):
                if free[i + n - 1] - free[i] == n - 1:
                    run = free[i:i + n]
                    break
            else:
                sys.exit("no room")
        else:
            run = free[1:2 * n:2]  # a free cluster left between each two of them
            assert len(run) == n, "no room"
            for a, b in zip(run, run[1:] + [END]):
                self.link(a, b)
        for c in run:
            self.mark(c, True)
        return run

    def name_hash(self, name):
        h = 0
        for ch in name:
            u = self.upcase.get(ord(ch), ord(ch))
            for b in (u & 0xFF, u >> 8):
                h = ((h >> 1) | ((h & 1) << 15)) + b & 0xFFFF
        return h

    # A folder: (first cluster, bytes, contiguous).
    def entries(self, folder):
        first, length, contiguous = folder
        clusters = [first + i for i in range((length + self.cluster - 1) // self.cluster)] if contiguous else self.chain(first)
        return clusters, b"".join(self.read(self.at(c), self.cluster) for c in clusters)

    def chain(self, c):
        out = []
        while c != END and 2 <= c < self.count + 2:
            out.append(c)
            c = struct.unpack("<I", self.read(self.fat + 4 * c, 4))[0]
        return out

    def find(self, folder, name):
        clusters, data = self.entries(folder)
        for i in range(0, len(data), 32):
            if data[i] == 0x85:
                n = data[i + 1] + 1
                s = data[i:i + 32 * n]
                length = s[32 + 3]
                got = b"".join(s[64 + 32 * k + 2:64 + 32 * k + 32] for k in range(n - 2)).decode("utf-16-le")[:length]
                if got == name:
                    return clusters, i, n, s
        sys.exit(f"not found: {name}")

    def resolve(self, path):
        folder = (self.root, 1 << 40, False)
        parts = [p for p in path.split("/") if p]
        for p in parts[:-1]:
            _, _, _, s = self.find(folder, p)
            flags, = s[33:34]
            first, length = struct.unpack_from("<IQ", s, 32 + 20)
            folder = (first, length, bool(flags & 2))
        return folder, parts[-1]

    def add(self, path, attributes, first, length, contiguous):
        folder, name = self.resolve(path)
        units = name.encode("utf-16-le")
        chars = len(units) // 2
        names = (chars + 14) // 15
        s = bytearray(32 * (2 + names))
        s[0], s[1] = 0x85, 1 + names
        struct.pack_into("<HxxIII", s, 4, attributes, STAMP, STAMP, STAMP)
        s[22:25] = b"\x80\x80\x80"
        s[32], s[33], s[35] = 0xC0, 0x01 | (0x02 if contiguous else 0), chars
        struct.pack_into("<HxxQxxxxIQ", s, 36, self.name_hash(name), length, first, length)
        for k in range(names):
            e = 64 + 32 * k
            s[e] = 0xC1
            piece = units[30 * k:30 * k + 30]
            s[e + 2:e + 2 + len(piece)] = piece
        total = 0
        for i in range(len(s)):
            if i not in (2, 3):
                total = ((total >> 1) | ((total & 1) << 15)) + s[i] & 0xFFFF
        struct.pack_into("<H", s, 2, total)
        clusters, data = self.entries(folder)
        at = next(i for i in range(0, len(data), 32) if data[i] == 0)
        assert at + len(s) <= len(data), "folder full"
        for k in range(0, len(s), 32):
            c = clusters[(at + k) // self.cluster]
            self.write(self.at(c) + (at + k) % self.cluster, s[k:k + 32])

    def delete(self, path):
        folder, name = self.resolve(path)
        clusters, i, n, s = self.find(folder, name)
        for k in range(n):
            c = clusters[(i + 32 * k) // self.cluster]
            self.write(self.at(c) + (i + 32 * k) % self.cluster, bytes([s[32 * k] & 0x7F]))
        first, length = struct.unpack_from("<IQ", s, 32 + 20)
        if first:
            owned = self.entries((first, length, bool(s[33] & 2)))[0] if s[33] & 2 else self.chain(first)
            for c in owned:
                self.mark(c, False)


def main():
    v = Volume(sys.argv[1])
    for line in sys.stdin.read().splitlines():
        op, path, *rest = line.split("\t")
        if op == "mkdir":
            c = v.allocate(1, True)
            v.write(v.at(c[0]), bytes(v.cluster))
            v.add(path, 0x10, c[0], v.cluster, True)
        elif op in ("file", "chained"):
            data = open(rest[0], "rb").read()
            n = (len(data) + v.cluster - 1) // v.cluster
            run = v.allocate(n, op == "file") if n else []
            for k, c in enumerate(run):
                v.write(v.at(c), data[k * v.cluster:(k + 1) * v.cluster])
            # An empty file has no clusters, and so no run to mark contiguous.
            v.add(path, 0x20, run[0] if run else 0, len(data), op == "file" and bool(run))
        elif op == "delete":
            v.delete(path)
        else:
            sys.exit(f"unknown operation {op}")


main()
