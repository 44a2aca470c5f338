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
