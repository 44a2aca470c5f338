#!/usr/bin/env bash
# Makes a sample disk image without mounting anything: an MBR with a FAT32, an ext4 and
# (when the NTFS helper is built) an NTFS partition, each file system built in a file of
# its own and copied to its offset. The trees hold nested folders, names with blanks and
# non-ASCII characters, files of many sizes and deleted files and folders.
#
#   make_sample_image.sh OUT.img [--small] [--ntfs-helper PATH] [--files N] [--big-files K:MiB]
#
#   --small        a few MiB per partition, no file above 1 MiB (what the tests use)
#   --tiny         FAT12 and ext2 of a few hundred KiB, small files (fuzzing seeds)
#   --files N      N more small files below a folder "many" of every partition, a
#                  thousand to a sub-folder
#   --big-files K:M K more files of M MiB each in a folder "big"
#   --ntfs-helper  the ntfs_sample_fill program (built from tools/ntfs_sample_fill/);
#                  without it the image has no NTFS partition
set -euo pipefail

out=${1:?usage: make_sample_image.sh OUT.img [--small] [--ntfs-helper PATH] [--files N] [--big-files K:MiB]}
shift
small=0 tiny=0 helper="" many=0 bigspec=""
while (($#)); do
  case $1 in
    --small) small=1 ;;
    --tiny) tiny=1 ;;
    --ntfs-helper) helper=$2; shift ;;
    --files) many=$2; shift ;;
    --big-files) bigspec=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
export PATH="$PATH:/usr/sbin:/sbin"
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Deterministic contents: the same files every run.
content() {  # content FILE BYTES SEED
  python3 - "$1" "$2" "$3" "$tiny" <<'PY'
import sys, random
path, size, seed = sys.argv[1], int(sys.argv[2]), sys.argv[3]
if sys.argv[4] == "1":
    size = min(size, 3000)
rng = random.Random(seed)
with open(path, "wb") as f:
    left = size
    while left > 0:
        n = min(left, 1 << 20)
        f.write(rng.randbytes(n))
        left -= n
PY
}

if ((small)); then fat_mib=40 ext_mib=16 ntfs_mib=16 huge=$((600 * 1024)); else fat_mib=96 ext_mib=64 ntfs_mib=64 huge=$((11 * 1024 * 1024)); fi
big_count=0 big_mib=0
if [[ -n $bigspec ]]; then big_count=${bigspec%%:*}; big_mib=${bigspec##*:}; fi
extra_mib=$(( (many * 8 + 1023) / 1024 + big_count * big_mib + big_count ))
fat_mib=$((fat_mib + extra_mib)); ext_mib=$((ext_mib + extra_mib + extra_mib / 8))

# One staging tree for the live files of every file system.
stage=$work/stage
mkdir -p "$stage/Documents/Reports 2009" "$stage/Bilder/Ürlaub Ñandú" "$stage/empty folder"
echo "hello from salvor" > "$stage/readme.txt"
content "$stage/Documents/letter one.doc" 12345 letter
content "$stage/Documents/Reports 2009/q1 report.xls" 70000 q1
content "$stage/Documents/Reports 2009/tiny.bin" 1 tiny
: > "$stage/Documents/zero length.dat"
content "$stage/Bilder/Ürlaub Ñandú/strand_été.jpg" 300000 beach
content "$stage/Bilder/photo 1.png" 4096 p1
content "$stage/large.bin" "$huge" large
echo "nobody may change this" > "$stage/locked.txt"
chmod 0444 "$stage/locked.txt"
echo "not to be seen" > "$stage/secret.txt"
if ((many)); then
  # A thousand to a folder: one folder of 20,000 names makes an ext4 directory whose
  # extent tree is two levels deep, which libtsk 4.11 cannot read ("No filler entry").
  for ((i = 0; i < many; i++)); do
    d=$stage/many/part$((i / 1000))
    ((i % 1000)) || mkdir -p "$d"
    printf 'small file %d\n' "$i" > "$d/f$i.txt"
  done
fi
if ((big_count)); then
  mkdir -p "$stage/big"
  for ((i = 0; i < big_count; i++)); do content "$stage/big/big$i.bin" $((big_mib * 1024 * 1024)) "big$i"; done
fi
# What is deleted after the file systems are made.
mkdir -p "$work/del/gone folder"
content "$work/del/deleted photo.jpg" 20000 gone1
content "$work/del/gone folder/inner deleted.txt" 3000 gone2

# FAT32 with mtools (FAT12 for the tiny image).
fat=$work/fat.img
if ((tiny)); then
  mkfs.fat -F 12 -n "SALVOR FAT" -C "$fat" 400 >/dev/null
else
  mkfs.fat -F 32 -n "SALVOR FAT" -C "$fat" $((fat_mib * 1024)) >/dev/null
fi
mcopy -s -i "$fat" "$stage"/* ::/
mattrib -i "$fat" +r "::/locked.txt"
mattrib -i "$fat" +h "::/secret.txt"
mcopy -i "$fat" "$work/del/deleted photo.jpg" "::/Documents/deleted photo.jpg"
mmd -i "$fat" "::/gone folder"
mcopy -i "$fat" "$work/del/gone folder/inner deleted.txt" "::/gone folder/inner deleted.txt"
mdel -i "$fat" "::/Documents/deleted photo.jpg"
mdeltree -i "$fat" "::/gone folder"
# A new entry takes the deleted folder's slot: what it held is orphaned.
echo "written after the deletion" > "$work/after.txt"
mcopy -i "$fat" "$work/after.txt" "::/after deletion.txt"

# ext4 with mkfs.ext4 -d and debugfs -w.
ext=$work/ext.img
extstage=$work/extstage
cp -a "$stage" "$extstage"
cp "$work/del/deleted photo.jpg" "$extstage/Documents/"
cp -a "$work/del/gone folder" "$extstage/"
if ((tiny)); then
  mkfs.ext2 -q -F -L "salvor ext" -b 1024 -N 64 -d "$extstage" "$ext" 400 >/dev/null
else
  mkfs.ext4 -q -F -L "salvor ext" -b 1024 -N $((2048 + many + big_count)) -d "$extstage" "$ext" $((ext_mib * 1024)) >/dev/null
fi
debugfs -w -R "rm \"/Documents/deleted photo.jpg\"" "$ext" >/dev/null 2>&1
debugfs -w -R "rm \"/gone folder/inner deleted.txt\"" "$ext" >/dev/null 2>&1
debugfs -w -R "rmdir \"/gone folder\"" "$ext" >/dev/null 2>&1

parts=("$fat:0c" "$ext:83")

# NTFS through the libntfs-3g helper.
if [[ -n $helper ]]; then
  ntfs=$work/ntfs.img
  ntfs_mib=$((ntfs_mib + extra_mib + extra_mib / 4))
  truncate -s $((ntfs_mib * 1024 * 1024)) "$ntfs"
  mkntfs -q -F -Q -L "SALVOR NTFS" "$ntfs" >/dev/null 2>&1
  {
    (cd "$stage" && find . -mindepth 1 -type d | sort) | while read -r d; do printf 'mkdir\t/%s\n' "${d#./}"; done
    (cd "$stage" && find . -type f | sort) | while read -r f; do printf 'file\t/%s\t%s\n' "${f#./}" "$stage/${f#./}"; done
    printf 'file\t/Documents/deleted photo.jpg\t%s\n' "$work/del/deleted photo.jpg"
    printf 'mkdir\t/gone folder\n'
    printf 'file\t/gone folder/inner deleted.txt\t%s\n' "$work/del/gone folder/inner deleted.txt"
  } | "$helper" "$ntfs"
  # libntfs-3g does not see its own changes within one mount when deleting: one mount
  # for each deletion.
  for gone in "/Documents/deleted photo.jpg" "/gone folder/inner deleted.txt" "/gone folder"; do
    printf 'delete\t%s\n' "$gone" | "$helper" "$ntfs"
  done
  parts+=("$ntfs:07")
fi

# The MBR: partitions at 1 MiB boundaries (64 KiB for the tiny image), in the order given.
align=$((1 << 20)); ((tiny)) && align=$((64 << 10))
python3 - "$out" "$align" "${parts[@]}" <<'PY'
import os, struct, sys
out, mib, parts = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
offset = mib
entries = []
layout = []
for p in parts:
    path, kind = p.rsplit(":", 1)
    size = os.path.getsize(path)
    size = (size + mib - 1) // mib * mib
    entries.append(struct.pack("<B3sB3sII", 0, b"\xfe\xff\xff", int(kind, 16), b"\xfe\xff\xff",
                               offset // 512, size // 512))
    layout.append((path, offset))
    offset += size
with open(out, "wb") as f:
    f.truncate(offset)
    mbr = bytearray(512)
    for i, e in enumerate(entries):
        mbr[446 + 16 * i: 446 + 16 * (i + 1)] = e
    mbr[510:512] = b"\x55\xaa"
    f.write(mbr)
    for path, off in layout:
        f.seek(off)
        with open(path, "rb") as src:
            while True:
                chunk = src.read(4 * mib)
                if not chunk:
                    break
                f.write(chunk)
PY
echo "$out"
