#!/usr/bin/env bash
# The images the engine tests read: the small sample disk, its FAT partition alone (no
# partition table), a truncated copy and an empty file. With the NTFS helper (third
# argument) the sample disk has an NTFS partition too.
set -euo pipefail
tools=$1 out=$2 ntfs_helper=${3:-}
mkdir -p "$out"
helper=()
[[ -n $ntfs_helper ]] && helper=(--ntfs-helper "$ntfs_helper")
"$tools/make_sample_image.sh" "$out/sample.img" --small "${helper[@]}" >/dev/null
# The first partition starts at 1 MiB.
fat_sectors=$(python3 -c "import struct;d=open('$out/sample.img','rb').read(512);print(struct.unpack_from('<I',d,446+12)[0])")
dd if="$out/sample.img" of="$out/fat_only.img" bs=1M skip=1 count=$((fat_sectors / 2048)) status=none
head -c $((3 * 1024 * 1024)) "$out/sample.img" > "$out/truncated.img"
: > "$out/empty.img"
# The sample disk as a split image.
mkdir -p "$out/split"
rm -f "$out/split"/disk.img.*
split -n 3 -d -a 3 --numeric-suffixes=1 "$out/sample.img" "$out/split/disk.img."
# A hostile FAT: the folder "Reports 2009" points back at its parent "Documents".
python3 - "$out/fat_only.img" "$out/fat_loop.img" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
bps, spc = struct.unpack_from("<H", data, 11)[0], data[13]
reserved, fats = struct.unpack_from("<H", data, 14)[0], data[16]
fat_size, root = struct.unpack_from("<I", data, 36)[0], struct.unpack_from("<I", data, 44)[0]
first_data = (reserved + fats * fat_size) * bps
cluster_bytes = bps * spc
def offset(cluster):
    return first_data + (cluster - 2) * cluster_bytes
def find(cluster, short):
    base = offset(cluster)
    for i in range(0, cluster_bytes, 32):
        if data[base + i:base + i + 11] == short:
            return base + i
    raise SystemExit(f"{short} not found")
def cluster_of(entry):
    return struct.unpack_from("<H", data, entry + 20)[0] << 16 | struct.unpack_from("<H", data, entry + 26)[0]
documents = cluster_of(find(root, b"DOCUME~1   "))
reports = find(documents, b"REPORT~1   ")
struct.pack_into("<H", data, reports + 20, documents >> 16)
struct.pack_into("<H", data, reports + 26, documents & 0xFFFF)
open(sys.argv[2], "wb").write(data)
PY
# The sample disk in the container formats libtsk reads, when the tools that make them
# are installed: VMDK and dynamic VHD by qemu-img, E01 in 1 MiB segments by ewfacquire.
mkdir -p "$out/formats"
rm -f "$out/formats"/disk.*
if command -v qemu-img >/dev/null; then
  qemu-img convert -f raw -O vmdk "$out/sample.img" "$out/formats/disk.vmdk"
  qemu-img convert -f raw -O vpc "$out/sample.img" "$out/formats/disk.vhd"
fi
if command -v ewfacquire >/dev/null; then
  ewfacquire -u -q -c deflate:fast -S 1MiB -t "$out/formats/disk" "$out/sample.img" </dev/null >/dev/null
fi
# Cut, hostile and link images.
"$(dirname "$0")/make_damaged_images.sh" "$out/damaged" "$ntfs_helper"
# Large files stored in every way the engine copies straight from the image.
"$(dirname "$0")/make_extent_images.sh" "$out" "$ntfs_helper"
# Files only carving finds (deleted and cleared inodes, a formatted FAT, a damaged
# partition), and the samples they are made of.
"$tools/make_carve_images.sh" "$out/carve"
