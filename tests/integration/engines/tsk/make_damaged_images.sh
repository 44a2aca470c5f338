#!/usr/bin/env bash
# Damaged and unusual images for the engine tests, each made with the standard tools:
#   gpt_cut_first.img   GPT, partition 1 (NTFS with the helper, else FAT32) cut in the
#                       middle, partition 2 (ext4) starting past the end
#   gpt_cut_second.img  the same disk cut 3 MiB into partition 2
#   content/            the files the GPT disk's partitions hold, to compare with
#   wide_root.img       ext4 whose root folder has 6,000 entries (libtsk cannot list it)
#   wide_folder.img     ext4 with such a folder below the root, and a folder after it
#   hostile_sizes.img   ext2: a folder whose size reads 0xFFFFFFFF, a live and a deleted
#                       file whose sizes read far more than the file system holds
#   links_ext2.img, links_ext4.img   fast and slow symbolic links
#
#   make_damaged_images.sh OUT [NTFS_HELPER]
set -euo pipefail
out=$1 helper=${2:-}
export PATH="$PATH:/usr/sbin:/sbin"
export MTOOLS_SKIP_CHECK=1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Deterministic contents: f1.bin … f4.bin of 0.9 to 3.6 MB, and a small text.
content=$out/content
rm -rf "$content"
mkdir -p "$content"
python3 - "$content" <<'PY'
import random, sys
for i in range(1, 5):
    open(f"{sys.argv[1]}/f{i}.bin", "wb").write(random.Random(f"f{i}").randbytes(900000 * i))
open(f"{sys.argv[1]}/small.txt", "w").write("small\n")
PY

# The GPT disk: 16 MiB partitions at 1 MiB and 17 MiB of a 40 MiB disk.
first=$work/first.img second=$work/second.img
truncate -s 16M "$first"
if [[ -n $helper ]]; then
  mkntfs -q -F -Q -L "CUT NTFS" "$first" >/dev/null 2>&1
  for f in "$content"/*; do printf 'file\t/%s\t%s\n' "$(basename "$f")" "$f"; done | "$helper" "$first"
else
  mkfs.fat -F 32 -n "CUT FAT" "$first" >/dev/null
  mcopy -i "$first" "$content"/* ::/
fi
mkfs.ext4 -q -F -L "cut ext" -b 1024 -d "$content" "$second" 16384
disk=$work/disk.img
truncate -s 40M "$disk"
sgdisk -n 1:2048:+16M -t 1:0700 -n 2:0:+16M -t 2:8300 "$disk" >/dev/null
dd if="$first" of="$disk" bs=1M seek=1 conv=notrunc status=none
dd if="$second" of="$disk" bs=1M seek=17 conv=notrunc status=none
head -c $((8 << 20)) "$disk" > "$out/gpt_cut_first.img"
head -c $((20 << 20)) "$disk" > "$out/gpt_cut_second.img"

# 6,000 names in one folder give an ext4 directory libtsk 4.11 fails on.
wide=$work/wide
python3 - "$wide" <<'PY'
import os, sys
for top, sub in (("root", ""), ("folder", "wide")):
    d = os.path.join(sys.argv[1], top, sub)
    os.makedirs(d, exist_ok=True)
    for i in range(6000):
        open(os.path.join(d, f"file_with_a_longer_name_{i}.txt"), "w").write(f"{i}\n")
os.makedirs(os.path.join(sys.argv[1], "folder", "kept"))
open(os.path.join(sys.argv[1], "folder", "kept", "after.txt"), "w").write("after the wide folder\n")
PY
mkfs.ext4 -q -F -L "wide root" -b 1024 -N 7000 -d "$wide/root" "$out/wide_root.img" 16384
mkfs.ext4 -q -F -L "wide folder" -b 1024 -N 7000 -d "$wide/folder" "$out/wide_folder.img" 16384

# Sizes no file system of 2 MiB can hold.
hostile=$work/hostile
mkdir -p "$hostile/bad" "$hostile/good"
echo "inside the bad folder" > "$hostile/bad/x.txt"
echo "inside the good folder" > "$hostile/good/y.txt"
echo "at the top" > "$hostile/top.txt"
echo "huge by its inode" > "$hostile/huge live.txt"
python3 -c "import sys; open(sys.argv[1], 'wb').write(bytes(range(256)) * 40)" "$hostile/gone.bin"
img=$out/hostile_sizes.img
mkfs.ext2 -q -F -L hostile -b 1024 -d "$hostile" "$img" 2048
gone=$(debugfs -R "stat /gone.bin" "$img" 2>/dev/null | sed -n 's/^Inode: \([0-9]*\).*/\1/p')
debugfs -w -R "rm /gone.bin" "$img" >/dev/null 2>&1
for cmd in "sif /bad size 0xFFFFFFFF" "sif <$gone> size 0x7FFFFFFFFFFF" "sif \"/huge live.txt\" size 0x10000000000"; do
  debugfs -w -R "$cmd" "$img" >/dev/null 2>&1
done

# Links: fast (target in the inode) and slow (target in a block of its own), relative,
# absolute, dangling and one that climbs out of any folder it is put in.
links=$work/links
mkdir -p "$links/dir"
echo "the link's target" > "$links/dir/target.txt"
ln -s dir/target.txt "$links/fast"
ln -s "/$(printf 'x%.0s' {1..100})/slow/target" "$links/slow"
ln -s ../../../../etc/passwd "$links/climbing"
ln -s /nowhere/at/all "$links/dangling"
ln -s dir "$links/dir link"
mkfs.ext2 -q -F -L "links ext2" -b 1024 -d "$links" "$out/links_ext2.img" 1024
mkfs.ext4 -q -F -L "links ext4" -b 1024 -d "$links" "$out/links_ext4.img" 2048

# A GPT whose first partition holds no file system (zeros), the second an ext2.
rm -f "$out/no_fs_partition.img"
truncate -s 4M "$out/no_fs_partition.img"
sgdisk -n 1:2048:+1M -t 1:8300 -n 2:0:+1M -t 2:8300 "$out/no_fs_partition.img" >/dev/null
dd if="$out/links_ext2.img" of="$out/no_fs_partition.img" bs=1M seek=2 conv=notrunc status=none

# What a recovery must say of them, each the smallest image that shows it:
#   bad_chunk.E01      a FAT image as E01 whose chunk of sectors 192-255 (inside
#                      chunk.bin) fails its checksum; content/chunk.bin is the original
#   cut_half.img       a 64 MiB ext4 over the whole image, its last 32 MiB cut off (all
#                      its files lie in the first half)
#   root_fat32.img     FAT32 whose root folder's cluster reads 0xFFFFFFFF
#   root_ext4.img      ext4 whose first inode table is said to lie at block 0
#   exfat.img          an exFAT with only what mkfs.exfat puts in it
#   disc.iso           ISO 9660 with Joliet, volume ID "SALVOR DISC"
#   streams_ntfs.img   (with the NTFS helper) named streams of a file and of a folder
python3 -c "import random, sys; open(sys.argv[1], 'wb').write(random.Random('chunk').randbytes(300000))" \
  "$content/chunk.bin"
fat=$work/chunk_fat.img
truncate -s 4M "$fat"
mkfs.fat -n "EWF FAT" "$fat" >/dev/null
mcopy -i "$fat" "$content/chunk.bin" "$content/small.txt" ::/
rm -f "$out"/bad_chunk.E*
ewfacquire -u -q -c deflate:fast -t "$work/bad_chunk" "$fat" </dev/null >/dev/null
# The chunk's bytes are stored as they are (random data does not compress): found by its
# first sector and changed in place.
python3 - "$fat" "$work/bad_chunk.E01" "$out/bad_chunk.E01" <<'PY'
import sys
raw, ewf = open(sys.argv[1], "rb").read(), bytearray(open(sys.argv[2], "rb").read())
at = ewf.find(raw[192 * 512:193 * 512])
if at < 0 or ewf.find(raw[192 * 512:193 * 512], at + 1) >= 0:
    raise SystemExit("the chunk is not stored once as it is")
ewf[at + 1000:at + 1008] = b"DAMAGED!"
open(sys.argv[3], "wb").write(ewf)
PY

rm -f "$out/cut_half.img"
mkfs.ext4 -q -F -L "cut half" -d "$content" "$out/cut_half.img" 64M
truncate -s 32M "$out/cut_half.img"

rm -f "$out/root_fat32.img"
truncate -s 40M "$out/root_fat32.img"
mkfs.fat -F 32 -n ROOTLESS "$out/root_fat32.img" >/dev/null
mcopy -i "$out/root_fat32.img" "$content/small.txt" ::/
printf '\xff\xff\xff\xff' | dd of="$out/root_fat32.img" bs=1 seek=44 conv=notrunc status=none

rm -f "$out/root_ext4.img"
mkdir -p "$work/one"
cp "$content/small.txt" "$work/one/"
mkfs.ext4 -q -F -L "no inode table" -d "$work/one" "$out/root_ext4.img" 8M
debugfs -w -R "set_bg 0 inode_table 0" "$out/root_ext4.img" >/dev/null 2>&1

rm -f "$out/exfat.img"
truncate -s 8M "$out/exfat.img"
mkfs.exfat -L "SALVOR EX" "$out/exfat.img" >/dev/null

rm -f "$out/disc.iso"
xorriso -as mkisofs -quiet -J -V "SALVOR DISC" -o "$out/disc.iso" "$content/small.txt" 2>/dev/null

if [[ -n $helper ]]; then
  printf 'secret stream\n' > "$work/stream.txt"
  streams=$out/streams_ntfs.img
  rm -f "$streams"
  truncate -s 8M "$streams"
  mkntfs -q -F -Q -L "STREAMS" "$streams" >/dev/null 2>&1
  printf '%s\n' "mkdir	/Docs" "file	/Docs/note.txt	$content/small.txt" \
    "stream	/Docs/note.txt:Zone.Identifier	$work/stream.txt" "stream	/Docs/note.txt:big	$content/f1.bin" \
    "stream	/Docs:folder stream	$work/stream.txt" | "$helper" "$streams"
fi

# Starts of file systems zeroed, each readable through the file system's own copy, and
# copies that lie (content/ holds what each file system was given):
#   zeroed_ext4_sb.img      ext4 (1 KiB blocks), its primary superblock zeroed
#   zeroed_ext4_gpt.img     the GPT disk above whole, partition 2's primary superblock zeroed
#   lying_ext4_sb.img       as zeroed_ext4_sb.img, the copy in group 1 naming group 5
#   zeroed_fat32_boot.img   FAT32, its boot sector zeroed (the backup at sector 6 intact)
#   zeroed_fat32_fat.img    the same FAT32 undamaged but for its first FAT, zeroed
#   lying_fat32_fat.img     as zeroed_fat32_fat.img, every entry of the second FAT a loop
#   zeroed_exfat_boot.img   exFAT, its boot region (sectors 0-11) zeroed
#   zeroed_ntfs_boot.img    (with the NTFS helper) NTFS, its boot sector zeroed
#   lying_ntfs_boot.img     as zeroed_ntfs_boot.img, the backup's sector count off by one
#   zeroed_ntfs_mft.img     (with the helper) the same NTFS with its boot sector intact and
#                           its first four MFT records zeroed
zero() { dd if=/dev/zero of="$1" bs=512 seek="$2" count="$3" conv=notrunc status=none; }
mkfs.ext4 -q -F -L "zeroed ext" -b 1024 -d "$content" "$out/zeroed_ext4_sb.img" 16384
zero "$out/zeroed_ext4_sb.img" 2 2
cp "$out/zeroed_ext4_sb.img" "$out/lying_ext4_sb.img"
# Group 1's copy lies at block 8193; its group number at byte 0x5A.
printf '\x05' | dd of="$out/lying_ext4_sb.img" bs=1 seek=$((8193 * 1024 + 0x5A)) conv=notrunc status=none
cp "$disk" "$out/zeroed_ext4_gpt.img"
zero "$out/zeroed_ext4_gpt.img" $((17 * 2048 + 2)) 2
rm -f "$out/zeroed_fat32_boot.img"
truncate -s 40M "$out/zeroed_fat32_boot.img"
mkfs.fat -F 32 -n "ZEROED FAT" "$out/zeroed_fat32_boot.img" >/dev/null
mcopy -i "$out/zeroed_fat32_boot.img" "$content"/f1.bin "$content"/small.txt ::/
zero "$out/zeroed_fat32_boot.img" 0 1
# The same FAT32 with its first FAT zeroed, and with the second full of loops too.
python3 - "$out/zeroed_fat32_boot.img" "$out/zeroed_fat32_fat.img" "$out/lying_fat32_fat.img" <<'PY'
import struct, sys
disk = bytearray(open(sys.argv[1], "rb").read())
disk[0:512] = disk[6 * 512:7 * 512]  # the boot sector as it was
sector, reserved, fat = struct.unpack_from("<H", disk, 11)[0], struct.unpack_from("<H", disk, 14)[0], struct.unpack_from("<I", disk, 0x24)[0]
first, size = reserved * sector, fat * sector
disk[first:first + size] = bytes(size)
open(sys.argv[2], "wb").write(disk)
disk[first + size:first + 2 * size] = b"".join(struct.pack("<I", i) for i in range(size // 4))
open(sys.argv[3], "wb").write(disk)
PY
cp "$out/exfat.img" "$out/zeroed_exfat_boot.img"
zero "$out/zeroed_exfat_boot.img" 0 12
if [[ -n $helper ]]; then
  ntfs=$out/zeroed_ntfs_boot.img
  rm -f "$ntfs"
  truncate -s 16M "$ntfs"
  mkntfs -q -F -Q -L "ZEROED NTFS" "$ntfs" >/dev/null 2>&1
  for f in "$content"/f1.bin "$content"/small.txt; do printf 'file\t/%s\t%s\n' "$(basename "$f")" "$f"; done | "$helper" "$ntfs"
  # Its first four MFT records zeroed ($MFTMirr intact), found from the boot sector.
  python3 - "$ntfs" "$out/zeroed_ntfs_mft.img" <<'PY'
import struct, sys
disk = bytearray(open(sys.argv[1], "rb").read())
cluster = struct.unpack_from("<H", disk, 11)[0] * disk[13]
mft, code = struct.unpack_from("<Q", disk, 0x30)[0] * cluster, struct.unpack_from("<b", disk, 0x40)[0]
record = 1 << -code if code < 0 else code * cluster
disk[mft:mft + 4 * record] = bytes(4 * record)
open(sys.argv[2], "wb").write(disk)
PY
  zero "$ntfs" 0 1
  cp "$ntfs" "$out/lying_ntfs_boot.img"
  # The backup's sector count (byte 0x28 of the last sector) one short.
  printf '\xfe' | dd of="$out/lying_ntfs_boot.img" bs=1 seek=$((16 * 1048576 - 512 + 0x28)) conv=notrunc status=none
fi

# Lost partition tables, the file systems behind them intact:
#   lost_mbr.img   MBR zeroed in front of FAT32 (f1.bin, pic.png: the PNG beside it) at 1 MiB, NTFS (f2.bin; with
#                  the helper, else nothing there) at 41 MiB and ext4 (f3.bin) at 57 MiB
#   lost_gpt.img   the GPT disk above whole, both GPT headers zeroed
#   partial_mbr.img  lost_mbr.img before its MBR was zeroed, its first two entries zeroed
lost=$out/lost_mbr.img
rm -f "$lost"
truncate -s 96M "$lost"
printf '2048,81920,c\n83968,32768,7\n116736,,83\n' | sfdisk -q "$lost" >/dev/null
truncate -s 40M "$work/lost_fat"
mkfs.fat -F 32 -n "LOST FAT" "$work/lost_fat" >/dev/null
# A picture the carving would find again if it read the found file system as free space.
python3 - "$out/pic.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + bytes(range(i, i + 48)) for i in range(16))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0))
open(sys.argv[1], "wb").write(png + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
mcopy -i "$work/lost_fat" "$content/f1.bin" "$out/pic.png" ::/
dd if="$work/lost_fat" of="$lost" bs=512 seek=2048 conv=notrunc status=none
if [[ -n $helper ]]; then
  truncate -s 16M "$work/lost_ntfs"
  mkntfs -q -F -Q "$work/lost_ntfs" >/dev/null 2>&1
  printf 'file\t/f2.bin\t%s\n' "$content/f2.bin" | "$helper" "$work/lost_ntfs"
  dd if="$work/lost_ntfs" of="$lost" bs=512 seek=83968 conv=notrunc status=none
fi
mkdir -p "$work/lost_ext"
cp "$content/f3.bin" "$work/lost_ext/"
mkfs.ext4 -q -F -d "$work/lost_ext" "$work/lost_ext.img" 39936k
dd if="$work/lost_ext.img" of="$lost" bs=512 seek=116736 conv=notrunc status=none
# The same disk whose MBR still lists the ext4 (its third entry): the first two zeroed.
cp "$lost" "$out/partial_mbr.img"
dd if=/dev/zero of="$out/partial_mbr.img" bs=1 seek=446 count=32 conv=notrunc status=none
zero "$lost" 0 1
cp "$disk" "$out/lost_gpt.img"
zero "$out/lost_gpt.img" 1 1
zero "$out/lost_gpt.img" $((40 * 2048 - 1)) 1

# Starts of ext file systems zeroed with their group descriptors, and FAT tables damaged
# where a look at their first 64 KiB does not see it:
#   zeroed_ext2_start.img   ext2 (no checksums), superblock and descriptors zeroed
#   zeroed_ext4_start.img   ext4 (metadata_csum), superblock and descriptors zeroed
#   zeroed_ext4_gdt.img     ext4, only its descriptors zeroed
#   sparse2_ext4.img        ext4 with sparse_super2 (backups in groups 1 and 10), the
#                           superblock, descriptors and group 1's copy zeroed
#   lying_sparse2_ext4.img  as sparse2_ext4.img, the last copy's backup list naming 1 and 9
#   unsummed_ext4_sb.img    as zeroed_ext4_sb.img, group 1's copy failing its checksum
#   zeroed_fat32_far.img    FAT32 of 512-byte clusters, its first FAT zeroed past 64 KiB
#   zeroed_fat12.img        a 1.44 MB FAT12 floppy, its first FAT zeroed
#   lying_fat12.img         the same, every entry of the second FAT a loop
#   mirror16_ntfs.img       (with the helper) NTFS of 16 KiB clusters, whose $MFTMirr holds
#                           records 0-15: records 0-3 and 5 (the root folder) zeroed, and
#                           the record of f1.bin, past the mirror
# The descriptors of 1 KiB blocks start at block 2; one block holds them all here.
mkfs.ext2 -q -F -L "zeroed ext2" -b 1024 -d "$content" "$out/zeroed_ext2_start.img" 16384
zero "$out/zeroed_ext2_start.img" 2 4
mkfs.ext4 -q -F -L "zeroed ext4" -b 1024 -d "$content" "$out/zeroed_ext4_start.img" 16384
cp "$out/zeroed_ext4_start.img" "$out/zeroed_ext4_gdt.img"
zero "$out/zeroed_ext4_start.img" 2 4
zero "$out/zeroed_ext4_gdt.img" 4 2
rm -f "$out/sparse2_ext4.img"
mkfs.ext4 -q -F -L "sparse two" -b 1024 -O sparse_super2 -E num_backup_sb=2 -d "$content" "$out/sparse2_ext4.img" 90112
zero "$out/sparse2_ext4.img" 2 4
zero "$out/sparse2_ext4.img" $((8193 * 2)) 2
# The same, its last copy's backup list naming groups 1 and 9 (bytes 0x24C-0x253).
cp "$out/sparse2_ext4.img" "$out/lying_sparse2_ext4.img"
printf '\x01\x00\x00\x00\x09\x00\x00\x00' |
  dd of="$out/lying_sparse2_ext4.img" bs=1 seek=$(((10 * 8192 + 1) * 1024 + 0x24C)) conv=notrunc status=none
cp "$out/zeroed_ext4_sb.img" "$out/unsummed_ext4_sb.img"
# A byte of the copy's volume name, which no field check looks at.
printf 'X' | dd of="$out/unsummed_ext4_sb.img" bs=1 seek=$((8193 * 1024 + 0x78)) conv=notrunc status=none
rm -f "$out/zeroed_fat32_far.img"
truncate -s 40M "$out/zeroed_fat32_far.img"
mkfs.fat -F 32 -s 1 -n "FAR FAT" "$out/zeroed_fat32_far.img" >/dev/null
# f4, f3 and f2 fill the table's first 64 KiB; f1 crosses its end, the folder lies after it.
mcopy -i "$out/zeroed_fat32_far.img" "$content"/f4.bin "$content"/f3.bin "$content"/f2.bin "$content"/f1.bin ::/
mmd -i "$out/zeroed_fat32_far.img" ::/later
mcopy -i "$out/zeroed_fat32_far.img" "$content"/small.txt ::/later/
rm -f "$out/zeroed_fat12.img"
mkfs.fat -F 12 -C -n "FLOPPY" "$out/zeroed_fat12.img" 1440 >/dev/null
mcopy -i "$out/zeroed_fat12.img" "$content"/f1.bin "$content"/small.txt ::/
python3 - "$out/zeroed_fat32_far.img" "$out/zeroed_fat12.img" "$out/lying_fat12.img" <<'PY'
import struct, sys
def layout(disk):
    sector, reserved = struct.unpack_from("<H", disk, 11)[0], struct.unpack_from("<H", disk, 14)[0]
    fat = struct.unpack_from("<H", disk, 0x16)[0] or struct.unpack_from("<I", disk, 0x24)[0]
    return reserved * sector, fat * sector
far = bytearray(open(sys.argv[1], "rb").read())
first, size = layout(far)
far[first + 65536:first + size] = bytes(size - 65536)
open(sys.argv[1], "wb").write(far)
floppy = bytearray(open(sys.argv[2], "rb").read())
first, size = layout(floppy)
lying = bytearray(floppy)
floppy[first:first + size] = bytes(size)
open(sys.argv[2], "wb").write(floppy)
# Every cluster's entry names the cluster itself.
for c in range(2, size * 2 // 3):
    at = first + size + c + c // 2
    pair = struct.unpack_from("<H", lying, at)[0]
    pair = (pair & 0x000F) | (c << 4) if c % 2 else (pair & 0xF000) | c
    struct.pack_into("<H", lying, at, pair & 0xFFFF)
lying[first:first + size] = bytes(size)
open(sys.argv[3], "wb").write(lying)
PY
if [[ -n $helper ]]; then
  ntfs=$out/mirror16_ntfs.img
  rm -f "$ntfs"
  truncate -s 16M "$ntfs"
  mkntfs -q -F -Q -c 16384 -L "MIRROR NTFS" "$ntfs" >/dev/null 2>&1
  for f in "$content"/f1.bin "$content"/f2.bin "$content"/small.txt; do printf 'file\t/%s\t%s\n' "$(basename "$f")" "$f"; done | "$helper" "$ntfs"
  f1=$(ifind -n /f1.bin "$ntfs")
  python3 - "$ntfs" "$f1" <<'PY'
import struct, sys
disk = bytearray(open(sys.argv[1], "rb").read())
cluster = struct.unpack_from("<H", disk, 11)[0] * disk[13]
mft, code = struct.unpack_from("<Q", disk, 0x30)[0] * cluster, struct.unpack_from("<b", disk, 0x40)[0]
record = 1 << -code if code < 0 else code * cluster
for i in (0, 1, 2, 3, 5, int(sys.argv[2])):
    disk[mft + i * record:mft + (i + 1) * record] = bytes(record)
open(sys.argv[1], "wb").write(disk)
PY
fi
