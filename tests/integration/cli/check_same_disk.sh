#!/usr/bin/env bash
# A recovery onto the source itself is refused before anything is written: OUTDIR on the
# file system of the image being read (mounted through a loop device), with the image or
# the loop device as the source; --allow-same-disk goes on, with a warning. Needs root and
# loop devices: skipped (77) with the reason where they are not to be had.
#   check_same_disk.sh SALVOR ENGINE WORKDIR
set -uo pipefail
salvor=$1 engine=$2 work=$3
skip() { echo "skipped: $*"; exit 77; }
[[ $(id -u) == 0 ]] || skip "loop devices and mounts need root"
rm -rf "$work"
mkdir -p "$work/mnt"
image=$work/disk.img
echo "a file to save" >"$work/hello.txt"
loop=
cleanup() {
  mountpoint -q "$work/mnt" && umount "$work/mnt"
  [[ -n $loop ]] && losetup -d "$loop"
}
trap cleanup EXIT
# FAT where the kernel mounts it, else ext2.
truncate -s 8M "$image"
mkfs.vfat "$image" >/dev/null && mcopy -i "$image" "$work/hello.txt" ::/hello.txt || skip "mkfs.vfat or mcopy failed"
loop=$(losetup -f --show "$image" 2>/dev/null) || skip "no loop device to be had here"
if ! mount "$loop" "$work/mnt" 2>/dev/null; then
  mkfs.ext2 -q -F "$loop" >/dev/null && debugfs -w -R "write \"$work/hello.txt\" hello.txt" "$loop" >/dev/null 2>&1 ||
    skip "mkfs.ext2 failed on $loop"
  mount "$loop" "$work/mnt" 2>/dev/null || skip "this system mounts neither FAT nor ext2 from a loop device"
fi
failed=0
# expect NAME STATUS FIRST-LINE-REGEX COMMAND...
expect() {
  local name=$1 want=$2 words=$3 status=0 out
  shift 3
  out=$("$@" 2>&1) || status=$?
  if [[ $status -ne $want ]] || ! grep -Eq -- "$words" <<<"$out"; then
    echo "FAIL $name: status $status (expected $want), output: $out"
    failed=1
  fi
}
refused=": choose another disk \(--allow-same-disk goes on anyway\)$"
expect image 2 "^salvor: the output folder $work/mnt/out lies on the source $image$refused" \
  "$salvor" recover "$image" "$work/mnt/out" --engine "$engine"
expect loop_device 2 "^salvor: the output folder $work/mnt/out lies on the source $loop$refused" \
  "$salvor" recover "$loop" "$work/mnt/out" --engine "$engine"
expect browse 2 "^salvor: the output folder $work/mnt/deep/out lies on the source $image$refused" \
  "$salvor" browse "$image" --recover root --out "$work/mnt/deep/out" --engine "$engine"
expect partition 2 "lies on the source $image$refused" \
  "$salvor" recover "$image" "$work/mnt/out" --partition 1 --engine "$engine"
[[ -z $(ls -A "$work/mnt" | grep -v -e '^hello.txt$' -e '^HELLO.TXT$' -e '^lost+found$') ]] ||
  { echo "FAIL: a refused run wrote onto the source: $(ls -A "$work/mnt")"; failed=1; }
# Elsewhere it goes on; onto the source only when asked, saying what it risks.
expect elsewhere 0 "^done: recovered 1 file" "$salvor" recover "$image" "$work/elsewhere" --engine "$engine" -q
expect allowed 0 "^salvor: warning: the output folder $work/mnt/out lies on the source $image: what is written there may overwrite what is to be recovered$" \
  "$salvor" recover "$image" "$work/mnt/out" --allow-same-disk --engine "$engine" -q
((failed == 0)) || exit 1
echo "every recovery onto the source was refused, and went on only when allowed"
