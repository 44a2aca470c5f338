#!/usr/bin/env bash
# Images whose files only carving finds, made from the samples of make_carve_samples.py:
#   ext4_clri.img    ext4 whose JPEG, PNG, PDF, DOCX, SQLite, MP4 and WAV files were removed
#                    with debugfs rm and then clri of each inode (their blocks are unknown
#                    to the file system); kept.txt and kept.jpg stay
#   fat32_reformat.img  FAT32 with every sample copied in, then a second mkfs.vfat over it
#   fat_deleted.img  FAT32 with sample.jpg deleted by mdel (the walk still finds it) and
#                    sample.png kept
#   damaged_part.img a GPT disk whose one FAT32 partition has its first 64 KiB overwritten
#                    with random bytes, and sample.gif and sample.wav after the partition
#   fat32_two_pieces.img  FAT32 (4 KiB clusters) whose 10 JPEGs and 5 PNGs each lie in two
#                    pieces around another file, quick-formatted (make_two_piece_image.py);
#                    the files as written are in two_pieces/
#
#   make_carve_images.sh OUTDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
mkdir -p "$out"
samples=$out/samples
"$here/make_carve_samples.py" "$samples"
"$here/make_tool_samples.sh" "$samples"
"$here/make_rar_samples.py" "$samples"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ext4 without a journal (it would keep old copies of the inodes). One-block fillers written
# first take the small gaps between the file system's own blocks, so that each sample after it
# lies in one run of blocks, as carving assumes.
deleted=(sample.jpg sample.png sample.pdf sample.docx sample.sqlite sample.mp4 sample.wav)
img=$out/ext4_clri.img
rm -f "$img"
mkfs.ext4 -q -F -b 4096 -O ^has_journal -L carve "$img" 16M >/dev/null
head -c 4096 /dev/urandom > "$work/filler.bin"  # zeros would be written as a hole
echo "this file stays" > "$work/kept.txt"
{
  echo "mkdir fillers"
  for i in $(seq 1 64); do echo "write \"$work/filler.bin\" fillers/$i.bin"; done
  for f in "${deleted[@]}"; do echo "write \"$samples/$f\" $f"; done
  echo "write \"$work/kept.txt\" kept.txt"
  echo "write \"$samples/sample.jpg\" kept.jpg"
} > "$work/ext.cmds"
debugfs -w -f "$work/ext.cmds" "$img" >/dev/null 2>&1
for f in "${deleted[@]}"; do
  inode=$(debugfs -R "stat /$f" "$img" 2>/dev/null | sed -n 's/^Inode: \([0-9]*\).*/\1/p')
  debugfs -w -R "rm /$f" "$img" >/dev/null 2>&1
  debugfs -w -R "clri <$inode>" "$img" >/dev/null 2>&1
done

# FAT32, formatted again over its files.
img=$out/fat32_reformat.img
rm -f "$img"
mkfs.vfat -F 32 -s 1 -n CARVE -C "$img" $((40 * 1024)) >/dev/null
for f in "$samples"/sample.*; do mcopy -i "$img" "$f" ::/; done
mkfs.vfat -F 32 -s 1 -n AGAIN "$img" >/dev/null

# FAT32 with a deleted file whose content the walk recovers: not carved a second time.
img=$out/fat_deleted.img
rm -f "$img"
mkfs.vfat -F 32 -s 1 -n DELETED -C "$img" $((34 * 1024)) >/dev/null
mcopy -i "$img" "$samples/sample.jpg" "$samples/sample.png" ::/
mdel -i "$img" ::/sample.jpg

# A partition whose file system no longer opens, and files outside the partition.
img=$out/damaged_part.img
rm -f "$img"
truncate -s 52M "$img"
sgdisk -n 1:2048:+36M -t 1:0700 "$img" >/dev/null 2>&1
mkfs.vfat -F 32 -s 1 -n DAMAGED -C "$work/part.img" $((36 * 1024)) >/dev/null
for f in "$samples"/sample.{jpg,pdf,zip,mp3,bmp}; do mcopy -i "$work/part.img" "$f" ::/; done
head -c 65536 /dev/urandom | dd of="$work/part.img" conv=notrunc status=none
dd if="$work/part.img" of="$img" bs=1M seek=1 conv=notrunc status=none
dd if="$samples/sample.gif" of="$img" bs=1M seek=40 conv=notrunc status=none
dd if="$samples/sample.wav" of="$img" bs=1M seek=44 conv=notrunc status=none

# Pictures in two pieces, another file between them, on a card formatted again.
"$here/make_two_piece_image.py" "$out/fat32_two_pieces.img" "$out/two_pieces"
