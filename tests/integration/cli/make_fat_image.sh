#!/usr/bin/env bash
# A small FAT image for the command's recoveries through the Sleuth Kit engine, made with
# mkfs.vfat and mtools: hello.txt, DOCS/rand.bin (30000 bytes) and DOCS/gone.txt deleted
# (FAT keeps it as "_ONE.TXT"); cut.img is the same image cut 10000 bytes into rand.bin;
# zeroed_fat16.img a FAT16 of hello.txt and DOCS/rand.bin whose first FAT is zeroed (the
# second intact).
#   make_fat_image.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'hello\n' >"$work/hello.txt"
python3 -c "import random,sys; random.seed(7); sys.stdout.buffer.write(bytes(random.getrandbits(8) for _ in range(30000)))" >"$work/rand.bin"
printf 'gone soon\n' >"$work/gone.txt"
rm -f "$out/fat.img"
truncate -s 8M "$out/fat.img"
mkfs.vfat -n TESTFAT "$out/fat.img" >/dev/null
mmd -i "$out/fat.img" ::/DOCS
mcopy -i "$out/fat.img" "$work/hello.txt" ::/hello.txt
mcopy -i "$out/fat.img" "$work/rand.bin" ::/DOCS/rand.bin
mcopy -i "$out/fat.img" "$work/gone.txt" ::/DOCS/gone.txt
mdel -i "$out/fat.img" ::/DOCS/gone.txt
at=$(python3 -c "import sys; print(open(sys.argv[1],'rb').read().find(open(sys.argv[2],'rb').read()[:64]))" \
  "$out/fat.img" "$work/rand.bin")
((at > 0)) || { echo "rand.bin not found in the image" >&2; exit 1; }
head -c $((at + 10000)) "$out/fat.img" >"$out/cut.img"
rm -f "$out/zeroed_fat16.img"
truncate -s 16M "$out/zeroed_fat16.img"
mkfs.vfat -F 16 -n REPAIRFAT "$out/zeroed_fat16.img" >/dev/null
mmd -i "$out/zeroed_fat16.img" ::/DOCS
mcopy -i "$out/zeroed_fat16.img" "$work/hello.txt" ::/hello.txt
mcopy -i "$out/zeroed_fat16.img" "$work/rand.bin" ::/DOCS/rand.bin
python3 - "$out/zeroed_fat16.img" <<'PY'
import struct, sys
disk = bytearray(open(sys.argv[1], "rb").read())
sector, reserved, fat = struct.unpack_from("<H", disk, 11)[0], struct.unpack_from("<H", disk, 14)[0], struct.unpack_from("<H", disk, 22)[0]
disk[reserved * sector:(reserved + fat) * sector] = bytes(fat * sector)
open(sys.argv[1], "wb").write(disk)
PY
