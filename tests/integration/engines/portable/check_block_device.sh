#!/bin/bash
# The portable engine reads a drive and a partition of it as block devices: loop devices
# over an MBR disk image with a FAT partition, each recovered whole, the bytes as
# written. Needs root and loop devices: skipped (77) with the reason where they are not
# to be had.
set -euo pipefail
salvor=$1 engine=$2 work=$3
skip() { echo "skipped: $*"; exit 77; }
[[ $(id -u) == 0 ]] || skip "loop devices need root"
rm -rf "$work"
mkdir -p "$work"
disk="" part=""
cleanup() {
  [[ -n $part ]] && losetup -d "$part"
  [[ -n $disk ]] && losetup -d "$disk"
  rm -rf "$work"
}
trap cleanup EXIT

start=2048 sectors=61440
truncate -s 40M "$work/disk.img"
printf 'start=%d, size=%d, type=6\n' $start $sectors | sfdisk -q "$work/disk.img"
truncate -s $((sectors * 512)) "$work/part.img"
mkfs.vfat -n STICK "$work/part.img" >/dev/null
head -c 300000 /dev/urandom >"$work/photo.jpg"
printf 'kept on a stick\n' >"$work/note one.txt"
mcopy -i "$work/part.img" "$work/photo.jpg" "$work/note one.txt" ::/
dd if="$work/part.img" of="$work/disk.img" bs=512 seek=$start conv=notrunc status=none
disk=$(losetup -f --show "$work/disk.img" 2>/dev/null) || skip "no loop device to be had here"
part=$(losetup -f --show -o $((start * 512)) --sizelimit $((sectors * 512)) "$work/disk.img" 2>/dev/null) ||
  skip "no second loop device to be had here"

for dev in "$disk" "$part"; do
  out="$work/out-$(basename "$dev")"
  mkdir "$out"
  "$salvor" recover "$dev" "$out" --engine "$engine" -q
  for name in photo.jpg "note one.txt"; do
    got=$(find "$out" -type f -name "$name")
    [[ -n $got ]] || { echo "FAIL: $dev: $name not recovered"; exit 1; }
    cmp "$work/$name" "$got" || { echo "FAIL: $dev: $name differs"; exit 1; }
  done
  echo "ok: $dev"
done
