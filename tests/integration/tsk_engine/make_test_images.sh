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
