#!/usr/bin/env bash
# Images whose large files lie in the ways a file system stores data: fragmented, with
# holes, with unwritten (ext4) or uninitialized (NTFS) parts over blocks that still hold an
# older file's bytes. Made without mounting: mtools, debugfs, the NTFS helper.
#   make_extent_images.sh OUTDIR [NTFS_HELPER]
set -euo pipefail
out=$1 ntfs_helper=${2:-}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Deterministic contents: a counter stream, different for every seed.
content() {  # content FILE BYTES SEED
  python3 - "$1" "$2" "$3" <<'PY'
import hashlib, sys
path, size, seed = sys.argv[1], int(sys.argv[2]), sys.argv[3].encode()
with open(path, "wb") as f:
    block, i = b"", 0
    while size > 0:
        block = hashlib.sha256(seed + i.to_bytes(8, "little")).digest() * 2048
        f.write(block[:size]); size -= len(block[:size]); i += 1
PY
}
MiB=1048576
content "$work/whole" $((2 * MiB + 1000)) whole      # a partial last block
content "$work/frag" $((20 * MiB + 7)) frag
content "$work/fill" $((64 * 1024)) fill
head -c $((4 * MiB)) /dev/zero | tr '\0' '\252' > "$work/dirty"
# 1 MiB of data, a 2 MiB hole, 1 MiB of data.
content "$work/holey" $((4 * MiB)) holey
dd if=/dev/zero of="$work/holey" bs=1M seek=1 count=2 conv=notrunc,sparse status=none
fallocate -p -o $MiB -l $((2 * MiB)) "$work/holey" 2>/dev/null || true
content "$work/one" $MiB one

# FAT32 with 512-byte clusters: small files fill the volume, every other one goes, and a
# large file then takes the end of the volume and the gaps.
fat=$out/extents_fat32.img
rm -f "$fat"; truncate -s 40M "$fat"
mkfs.vfat -F 32 -s 1 -n EXTENTS "$fat" >/dev/null
mcopy -i "$fat" "$work/whole" ::/whole.bin
mmd -i "$fat" ::/fill
for i in $(seq 1 400); do cp "$work/fill" "$work/f$i"; done
(cd "$work" && mcopy -i "$fat" $(seq -f 'f%g' 1 400) ::/fill/)
mdel -i "$fat" $(seq -f '::/fill/f%g' 1 2 400)
mcopy -i "$fat" "$work/frag" ::/frag.bin

# ext4: the same filling; a file with a hole; one whose hole is then allocated unwritten
# over the blocks of a deleted file.
ext=$out/extents_ext4.img
rm -f "$ext"; truncate -s 48M "$ext"
mkfs.ext4 -q -b 4096 -O ^has_journal -L extents "$ext"
{
  echo "write \"$work/dirty\" dirty.bin"
  echo "write \"$work/whole\" whole.bin"
  echo "mkdir fill"
  for i in $(seq 1 400); do echo "write \"$work/fill\" fill/f$i"; done
  for i in $(seq 1 2 400); do echo "rm fill/f$i"; done
  echo "rm dirty.bin"
  echo "write \"$work/holey\" sparse.bin"
  echo "write \"$work/holey\" unwritten.bin"
  echo "fallocate unwritten.bin 256 767"
  echo "write \"$work/frag\" frag.bin"
} > "$work/ext.cmds"
debugfs -w -f "$work/ext.cmds" "$ext" >/dev/null 2>&1

# NTFS: a file grown without writing (a hole past the initialized size), one whose
# initialized size is set below its size over written clusters, and a fragmented one.
if [[ -n $ntfs_helper ]]; then
  ntfs=$out/extents_ntfs.img
  rm -f "$ntfs"; truncate -s 64M "$ntfs"
  mkntfs -F -f -q -L extents "$ntfs" >/dev/null 2>&1
  {
    printf 'file\t/whole.bin\t%s\n' "$work/whole"
    printf 'file\t/grown.bin\t%s\n' "$work/one"
    printf 'extend\t/grown.bin\t%d\n' $((3 * MiB))
    printf 'file\t/uninitialized.bin\t%s\n' "$work/dirty"
    for i in $(seq 10 33); do printf 'file\t/fill%d\t%s\n' "$i" "$work/one"; done
    for i in $(seq 33 -2 11); do printf 'delete\t/fill%d\n' "$i"; done
    printf 'file\t/frag.bin\t%s\n' "$work/frag"
  } | "$ntfs_helper" "$ntfs"
  # libntfs-3g has no call that lowers the initialized size: set it in the MFT record of
  # uninitialized.bin, to 1 MiB of its 4 MiB.
  inode=$(ifind -n /uninitialized.bin "$ntfs")
  python3 - "$ntfs" "$inode" $MiB <<'PY'
import struct, subprocess, sys
path, inode, init = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = bytearray(open(path, "rb").read())
bps = struct.unpack_from("<H", data, 11)[0]
cluster = bps * data[13]
mft = struct.unpack_from("<Q", data, 48)[0] * cluster
record_size = 1024
at = mft + inode * record_size
assert data[at:at + 4] == b"FILE", "no MFT record"
usa = struct.unpack_from("<H", data, at + 4)[0]
a = at + struct.unpack_from("<H", data, at + 20)[0]
while struct.unpack_from("<I", data, a)[0] != 0xFFFFFFFF:
    kind, length = struct.unpack_from("<II", data, a)
    if kind == 0x80 and data[a + 8] == 1 and data[a + 9] == 0:
        field = a + 0x38
        # The last two bytes of each sector hold the update sequence number instead.
        assert field % bps + 8 <= bps - 2, "field under a fix-up"
        struct.pack_into("<Q", data, field, init)
        break
    a += length
else:
    raise SystemExit("no unnamed $DATA")
open(path, "r+b").write(data)
PY
fi

# The ext4 image as a split raw image: its large files cross the segments' seams.
mkdir -p "$out/extents_split"
rm -f "$out/extents_split"/ext4.img.*
split -n 3 -d -a 3 --numeric-suffixes=1 "$ext" "$out/extents_split/ext4.img."
