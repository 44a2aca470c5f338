#!/usr/bin/env bash
# Builds the portable engine's fuzz target with clang and runs it on small images made
# with the standard tools (FAT12, NTFS, exFAT, each alone and inside MBR and GPT disks):
# the seeds replayed, then mutated for a bounded time. Every frame of this engine is
# ours, so any finding that happens again fails the run; classify_finding.py replays it
# and prints the frames that decide.
#
#   run_portable_fuzz.sh BUILD_DIR NTFS_HELPER [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:?usage: run_portable_fuzz.sh BUILD_DIR NTFS_HELPER [SECONDS]} helper=${2:?} seconds=${3:-60}
mkdir -p "$build"
build=$(cd "$build" && pwd)

cmake -S "$here/engines/portable" -B "$build/cmake" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build/cmake" -j4 >/dev/null
fuzzer=$build/cmake/portable_engine_fuzz

seeds=$build/seeds corpus=$build/corpus findings=$build/findings
mkdir -p "$corpus" "$findings"
rm -rf "${findings:?}"/*
if [[ ! -s $seeds/gpt.img ]]; then
  rm -rf "$seeds" && mkdir -p "$seeds/content"
  export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8
  c=$seeds/content
  printf 'short\n' > "$c/a.txt"
  head -c 9000 /dev/urandom > "$c/long name ümlaut.bin"
  head -c 300000 /dev/urandom > "$c/big.bin"
  truncate -s 1M "$seeds/fat12.img"
  mkfs.vfat -F 12 -n SEED "$seeds/fat12.img" >/dev/null
  mmd -i "$seeds/fat12.img" ::/sub
  mcopy -i "$seeds/fat12.img" "$c/a.txt" "$c/long name ümlaut.bin" ::/sub/
  mcopy -i "$seeds/fat12.img" "$c/big.bin" ::/
  mdel -i "$seeds/fat12.img" "::/sub/a.txt"
  truncate -s 2M "$seeds/ntfs.img"
  mkntfs -q -F -Q -c 512 -L SEED "$seeds/ntfs.img" >/dev/null 2>&1
  printf 'mkdir\t/sub\nfile\t/sub/a.txt\t%s\nfile\t/sub/long name ümlaut.bin\t%s\nfile\t/big.bin\t%s\nextend\t/big.bin\t900000\n' \
    "$c/a.txt" "$c/long name ümlaut.bin" "$c/big.bin" | "$helper" "$seeds/ntfs.img"
  printf 'delete\t/sub/a.txt\n' | "$helper" "$seeds/ntfs.img"
  truncate -s 1M "$seeds/exfat.img"
  mkfs.exfat -b 4096 -c 4096 -L SEED "$seeds/exfat.img" >/dev/null
  printf 'mkdir\t/sub\nfile\t/sub/%s\t%s\nchained\t/big.bin\t%s\nfile\t/sub/a.txt\t%s\ndelete\t/sub/a.txt\n' \
    "long name ümlaut.bin" "$c/long name ümlaut.bin" "$c/big.bin" "$c/a.txt" |
    "$root/tests/integration/engines/portable/exfat_fill.py" "$seeds/exfat.img"
  # Disks: the FAT12 and the NTFS as partitions of an MBR disk and of a GPT disk.
  for table in mbr gpt; do
    disk=$seeds/$table.img
    truncate -s 4M "$disk"
    if [[ $table == mbr ]]; then
      printf 'label: dos\nstart=34, size=2048, type=1\nstart=2100, size=4096, type=7\n' | sfdisk -q "$disk" >/dev/null
    else
      sgdisk -a 1 -n 1:34:+1M -n 2:2100:+2M -t 2:0700 "$disk" >/dev/null
    fi
    dd if="$seeds/fat12.img" of="$disk" bs=512 seek=34 conv=notrunc status=none
    dd if="$seeds/ntfs.img" of="$disk" bs=512 seek=2100 conv=notrunc status=none
  done
  rm -rf "$c"
fi

export PORTABLE_FUZZ_WORK=$build/work
rm -rf "$PORTABLE_FUZZ_WORK" && mkdir -p "$PORTABLE_FUZZ_WORK"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
check() {  # check FILE [seed]
  local verdict
  verdict=$("$here/classify_finding.py" "$fuzzer" "$1" "$root")
  if [[ $(head -1 <<<"$verdict") == none ]]; then
    [[ ${2:-} == seed ]] || echo "did not happen again: $1"
  else
    echo "FAULT: $1"; tail -n +2 <<<"$verdict"; status=1
  fi
}

echo "replaying seeds"
for seed in "$seeds"/*.img; do check "$seed" seed; done
echo "mutating for ${seconds}s"
"$fuzzer" -fork=2 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout=20 -rss_limit_mb=2048 \
  -max_len=4194304 -max_total_time="$seconds" -artifact_prefix="$findings/" \
  "$corpus" "$seeds" >"$build/fuzz.log" 2>&1 || true
tail -3 "$build/fuzz.log"
for finding in "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-*; do
  [[ -e $finding ]] && check "$finding"
done
exit $status
