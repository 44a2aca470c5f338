#!/usr/bin/env bash
# The images both engines read in the portable engine's tests, made with the standard
# tools, and beside each the files put into it (content/IMAGE/VOLUME/PATH), which a save
# must give back byte for byte.
#
#   make_portable_images.sh OUT NTFS_HELPER
#
# carve/: images whose free space holds files of make_carve_samples.py, for carving.
set -euo pipefail
out=${1:?usage: make_portable_images.sh OUT NTFS_HELPER} helper=${2:?}
rm -rf "$out" && mkdir -p "$out/content" "$out/work"
work=$out/work
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8
# Deterministic content: the same bytes on every run and machine.
bytes() { python3 -c "import sys,random;r=random.Random(sys.argv[2]);sys.stdout.buffer.write(bytes(r.getrandbits(8) for _ in range(int(sys.argv[1]))))" "$1" "$2"; }

# fat_image IMG MKFS_ARGS MIB LABEL: long and Unicode names, nested folders, a deleted
# file, a file fragmented around a deleted one.
fat_image() {
  local img=$out/$1 args=$2 mib=$3 label=$4 c=$out/content/$1/$4
  truncate -s "${mib}M" "$img"
  mkfs.vfat $args -n "$label" "$img" >/dev/null
  mkdir -p "$c/Documents/Reports 2009" "$c/Fotos Ürlaub"
  printf 'read me\r\n' > "$c/README.TXT"
  bytes 12345 letter > "$c/Documents/letter one.doc"
  bytes 70000 report > "$c/Documents/Reports 2009/q1 report.xls"
  bytes 30000 photo > "$c/Fotos Ürlaub/strand été.jpg"
  : > "$c/Documents/zero length.dat"
  mmd -i "$img" ::/Documents "::/Documents/Reports 2009" "::/Fotos Ürlaub"
  for f in README.TXT "Documents/letter one.doc" "Documents/Reports 2009/q1 report.xls" "Fotos Ürlaub/strand été.jpg" \
           "Documents/zero length.dat"; do
    mcopy -i "$img" "$c/$f" "::/$f"
  done
  bytes 5000 gone > "$work/gone.bin"
  mcopy -i "$img" "$work/gone.bin" ::/gone.bin
  # A file written into the hole a deleted one leaves, and past it: fragmented.
  bytes 2048 hole > "$work/hole.bin"
  mcopy -i "$img" "$work/hole.bin" ::/hole.bin
  bytes 4096 after > "$work/after.bin"
  mcopy -i "$img" "$work/after.bin" ::/after.bin
  mdel -i "$img" ::/hole.bin
  bytes 60000 fragmented > "$c/fragmented.bin"
  mcopy -i "$img" "$c/fragmented.bin" ::/fragmented.bin
  cp "$work/after.bin" "$c/after.bin"
  mdel -i "$img" ::/gone.bin
}
fat_image fat12.img "-F 12" 4 SMALL12
fat_image fat16.img "-F 16" 24 MEDIUM16
fat_image fat32.img "-F 32" 64 LARGE32

# NTFS through the libntfs-3g helper: names, folders, a deleted file, a sparse file.
ntfs=$out/ntfs.img c="$out/content/ntfs.img/SALVOR NTFS" streams=$out/streams
mkdir -p "$streams"
printf '[ZoneTransfer]\r\nZoneId=3\r\n' > "$streams/zone"
bytes 5000 note > "$streams/note"
bytes 700 kept > "$streams/kept"
truncate -s 24M "$ntfs"
mkntfs -q -F -Q -L "SALVOR NTFS" "$ntfs" >/dev/null 2>&1
mkdir -p "$c/Documents/Reports 2009" "$c/Bilder/Ürlaub Ñandú"
bytes 12345 letter > "$c/Documents/letter one.doc"
bytes 700 tiny > "$c/Documents/Reports 2009/resident.txt"
python3 -c "import sys; sys.stdout.write(''.join('line %d of a text that compresses well\n' % i for i in range(6000)))" \
  > "$c/Documents/compressed.txt"
cp "$c/Documents/letter one.doc" "$c/Documents/Reports 2009/letter link.doc"
bytes 300000 beach > "$c/Bilder/Ürlaub Ñandú/strand_été.jpg"
bytes 3000 gone > "$work/gone.txt"
bytes 200000 sparse > "$c/sparse.bin"
truncate -s 1200000 "$c/sparse.bin"
head -c 200000 "$c/sparse.bin" > "$work/sparse_head.bin"
# The helper's operations are tab-separated; libntfs-3g sees a deletion only in a mount of its own.
{
  printf 'mkdir\t/%s\n' Documents "Documents/Reports 2009" Bilder "Bilder/Ürlaub Ñandú"
  for f in "Documents/letter one.doc" "Documents/Reports 2009/resident.txt" "Bilder/Ürlaub Ñandú/strand_été.jpg"; do
    printf 'file\t/%s\t%s\n' "$f" "$c/$f"
  done
  printf 'file\t/gone.txt\t%s\n' "$work/gone.txt"
  # LZNT1 compressed (text, which compresses), and a second name of a file.
  printf 'compressed\t/%s\t%s\n' "Documents/compressed.txt" "$c/Documents/compressed.txt"
  printf 'link\t/%s\t/%s\n' "Documents/Reports 2009/letter link.doc" "Documents/letter one.doc"
  # Named streams (their contents kept in streams/): a small
  # resident one of a file, a larger one of a folder, one of the file deleted below.
  printf 'stream\t/%s\t%s\n' "Documents/letter one.doc:Zone.Identifier" "$streams/zone" \
    "Documents:folder note" "$streams/note" "gone.txt:kept" "$streams/kept"
  printf 'file\t/sparse.bin\t%s\n' "$work/sparse_head.bin"
  printf 'extend\t/sparse.bin\t1200000\n'
} | "$helper" "$ntfs"
printf 'delete\t/gone.txt\n' | "$helper" "$ntfs"

# exFAT, filled by a writer of the test's own (no tool writes into an image unmounted):
# a folder, long and Unicode names, a contiguous file and one through the FAT with gaps,
# an empty file, a deleted file, a label.
exfat=$out/exfat.img c="$out/content/exfat.img/SALVOR EX"
truncate -s 8M "$exfat"
mkfs.exfat -L "SALVOR EX" "$exfat" >/dev/null
mkdir -p "$c/Docs"
bytes 20000 letter > "$c/Docs/a long file name über 15 chars.bin"
bytes 50000 chained > "$c/chained.bin"
printf 'short\n' > "$c/s.txt"
: > "$c/empty.dat"
bytes 9000 gone > "$work/gone.bin"
{
  printf 'mkdir\t/Docs\n'
  printf 'file\t/%s\t%s\n' "Docs/a long file name über 15 chars.bin" "$c/Docs/a long file name über 15 chars.bin" \
    s.txt "$c/s.txt" empty.dat "$c/empty.dat" gone.bin "$work/gone.bin"
  printf 'chained\t/chained.bin\t%s\n' "$c/chained.bin"
  printf 'delete\t/gone.bin\n'
} | "$(dirname "$0")/exfat_fill.py" "$exfat"

# An MBR disk: a primary FAT16 and, in an extended partition, a logical FAT32 and a
# logical NTFS; the same disk split in three, and as dynamic and fixed VHDs.
disk=$out/mbr_extended.img
truncate -s 120M "$disk"
sfdisk -q "$disk" >/dev/null <<'TABLE'
label: dos
start=2048, size=49152, type=6
start=53248, size=190464, type=5
start=55296, size=131072, type=c
start=188416, size=49152, type=7
TABLE
dd if="$out/fat16.img" of="$disk" bs=512 seek=2048 conv=notrunc status=none
dd if="$out/fat32.img" of="$disk" bs=512 seek=55296 conv=notrunc status=none
dd if="$ntfs" of="$disk" bs=512 seek=188416 conv=notrunc status=none
mkdir -p "$out/content/mbr_extended.img"
cp -r "$out/content/fat16.img/MEDIUM16" "$out/content/fat32.img/LARGE32" "$out/content/ntfs.img/SALVOR NTFS" \
  "$out/content/mbr_extended.img/"
mkdir -p "$out/split"
split -n 3 -d -a 3 --numeric-suffixes=1 "$disk" "$out/split/disk.img."
cp -r "$out/content/mbr_extended.img" "$out/content/disk.img.001"
if command -v qemu-img >/dev/null; then
  qemu-img convert -f raw -O vpc "$disk" "$out/dynamic.vhd"
  qemu-img convert -f raw -O vpc -o subformat=fixed "$disk" "$out/fixed.vhd"
  cp -r "$out/content/mbr_extended.img" "$out/content/dynamic.vhd"
  cp -r "$out/content/mbr_extended.img" "$out/content/fixed.vhd"
fi

# A GPT disk with FAT32 and NTFS, and a copy whose primary header is wiped (the backup
# at the disk's end is read instead).
gpt=$out/gpt.img
truncate -s 100M "$gpt"
sgdisk -n 1:2048:+64M -t 1:0700 -n 2:133120:+24M -t 2:0700 "$gpt" >/dev/null
start2=133120
dd if="$out/fat32.img" of="$gpt" bs=512 seek=2048 conv=notrunc status=none
dd if="$ntfs" of="$gpt" bs=512 seek="$start2" conv=notrunc status=none
mkdir -p "$out/content/gpt.img"
cp -r "$out/content/fat32.img/LARGE32" "$out/content/ntfs.img/SALVOR NTFS" "$out/content/gpt.img/"
cp "$gpt" "$out/gpt_backup.img"
dd if=/dev/zero of="$out/gpt_backup.img" bs=512 seek=1 count=1 conv=notrunc status=none
cp -r "$out/content/gpt.img" "$out/content/gpt_backup.img"
# A disk of 4096-byte sectors: GPT (written by fdisk, which takes the sector size for an
# image) with a FAT16 and an NTFS made for that sector size.
disk4k=$out/disk4k.img c4k=$out/content/disk4k.img
truncate -s 48M "$disk4k"
printf 'g\nn\n1\n256\n+16M\nt\n11\nn\n2\n4352\n+24M\nt\n2\n11\nw\n' | fdisk -b 4096 "$disk4k" >/dev/null 2>&1
mkdir -p "$c4k/FOURK/Notes" "$c4k/FOURK NTFS/Notes"
bytes 123456 fourk > "$c4k/FOURK/Notes/fourk.bin"
printf 'four kilobyte sectors\n' > "$c4k/FOURK/readme.txt"
cp "$c4k/FOURK/Notes/fourk.bin" "$c4k/FOURK/readme.txt" "$c4k/FOURK NTFS/Notes/"
mv "$c4k/FOURK NTFS/Notes/readme.txt" "$c4k/FOURK NTFS/readme.txt"
truncate -s 16M "$work/fat4k.img"
mkfs.vfat -S 4096 -n FOURK "$work/fat4k.img" >/dev/null
mmd -i "$work/fat4k.img" ::/Notes
mcopy -i "$work/fat4k.img" "$c4k/FOURK/Notes/fourk.bin" ::/Notes/
mcopy -i "$work/fat4k.img" "$c4k/FOURK/readme.txt" ::/
truncate -s 24M "$work/ntfs4k.img"
mkntfs -q -F -Q -s 4096 -p 4352 -L "FOURK NTFS" "$work/ntfs4k.img" >/dev/null 2>&1
printf 'mkdir\t/Notes\nfile\t/Notes/fourk.bin\t%s\nfile\t/readme.txt\t%s\n' \
  "$c4k/FOURK NTFS/Notes/fourk.bin" "$c4k/FOURK NTFS/readme.txt" | "$helper" "$work/ntfs4k.img"
dd if="$work/fat4k.img" of="$disk4k" bs=4096 seek=256 conv=notrunc status=none
dd if="$work/ntfs4k.img" of="$disk4k" bs=4096 seek=4352 conv=notrunc status=none
rm -rf "$work"

# Lying structures: an MBR whose chain of logical partitions loops back on itself, the
# FAT32 image cut short in the middle of its largest file's data, the MBR disk cut short.
cp "$disk" "$out/ebr_loop.img"
python3 - "$out/ebr_loop.img" <<'PY'
import struct, sys
with open(sys.argv[1], "r+b") as f:
    ext = struct.unpack_from("<I", open(sys.argv[1], "rb").read(512), 446 + 16 + 8)[0]
    f.seek(ext * 512)
    ebr = bytearray(f.read(512))
    # The first EBR's link to the next one points at itself.
    struct.pack_into("<BBBBBBBBII", ebr, 446 + 16, 0, 0, 0, 0, 5, 0, 0, 0, 0, 2048)
    f.seek(ext * 512)
    f.write(ebr)
PY
# The cut falls 1,000 bytes into fragmented.bin's first cluster.
cut=$(python3 - "$out/fat32.img" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read(4 << 20)
bps, spc, reserved, fats = struct.unpack_from("<H", d, 11)[0], d[13], struct.unpack_from("<H", d, 14)[0], d[16]
fat, root = struct.unpack_from("<I", d, 36)[0], struct.unpack_from("<I", d, 44)[0]
data = (reserved + fats * fat) * bps
root_at = data + (root - 2) * bps * spc
for i in range(0, bps * spc, 32):
    e = d[root_at + i:root_at + i + 32]
    if e[:11] == b"FRAGME~1BIN":
        cluster = struct.unpack_from("<H", e, 20)[0] << 16 | struct.unpack_from("<H", e, 26)[0]
        print(data + (cluster - 2) * bps * spc + 1000)
PY
)
head -c "$cut" "$out/fat32.img" > "$out/fat32_cut.img"
# The MBR disk cut 100,000 sectors into its logical FAT32 partition (the NTFS after it
# wholly gone).
head -c $(((55296 + 100000) * 512)) "$disk" > "$out/mbr_cut.img"

# Carving: samples where no file holds them. A FAT32 reformatted over its copies of
# them; the NTFS and exFAT images with samples written into their free space.
carve=$out/carve
"$(dirname "$0")/../../../../tools/make_carve_samples.py" "$carve/samples" >/dev/null
truncate -s 40M "$carve/fat_carve.img"
mkfs.vfat -F 32 "$carve/fat_carve.img" >/dev/null
for f in jpg png gif pdf docx zip; do mcopy -i "$carve/fat_carve.img" "$carve/samples/sample.$f" ::/; done
mkfs.vfat -F 32 -n CARVED "$carve/fat_carve.img" >/dev/null
cp "$ntfs" "$carve/ntfs_carve.img"
dd if="$carve/samples/sample.jpg" of="$carve/ntfs_carve.img" bs=1M seek=16 conv=notrunc status=none
dd if="$carve/samples/sample.png" of="$carve/ntfs_carve.img" bs=1M seek=20 conv=notrunc status=none
"$(dirname "$0")/../../../../tools/make_two_piece_image.py" "$carve/fat32_two_pieces.img" "$carve/two_pieces"
cp "$exfat" "$carve/exfat_carve.img"
dd if="$carve/samples/sample.gif" of="$carve/exfat_carve.img" bs=1M seek=6 conv=notrunc status=none
