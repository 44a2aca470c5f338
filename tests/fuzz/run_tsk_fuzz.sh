#!/usr/bin/env bash
# Builds the engine's fuzz target with clang and runs it: first the seed images of
# tools/make_sample_image.sh, then a bounded mutation run. It fails only for a fault in
# our own frames (engines/tsk/, src/); a crash whose faulting frame lies inside libtsk,
# which we cannot patch here, is listed and kept, but does not fail the run.
#
#   run_tsk_fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:?usage: run_tsk_fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
mkdir -p "$build"
build=$(cd "$build" && pwd)

cmake -S "$here/tsk_engine" -B "$build/cmake" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build/cmake" -j4 >/dev/null
fuzzer=$build/cmake/tsk_engine_fuzz

seeds=$build/seeds corpus=$build/corpus findings=$build/findings
mkdir -p "$seeds" "$corpus" "$findings"
rm -f "$findings"/*  # each run reports its own findings
if [[ ! -s $seeds/disk.img ]]; then
  "$root/tools/make_sample_image.sh" "$seeds/disk.img" --tiny >/dev/null
  # The partitions alone, as images without a partition table.
  python3 - "$seeds/disk.img" "$seeds" <<'PY'
import struct, sys
path, out = sys.argv[1], sys.argv[2]
data = open(path, "rb").read()
for i in range(4):
    _, _, kind, _, start, count = struct.unpack_from("<B3sB3sII", data, 446 + 16 * i)
    if kind:
        open(f"{out}/part{i}.img", "wb").write(data[start * 512:(start + count) * 512])
PY
fi

export TSK_FUZZ_WORK=$build/work
rm -rf "$TSK_FUZZ_WORK" && mkdir -p "$TSK_FUZZ_WORK"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Ours when the first frame outside the sanitizer runtime is in our sources.
classify() {  # classify CRASH_FILE -> "ours" | "libtsk" | "none"
  local log
  log=$("$fuzzer" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=2048 "$1" 2>&1 || true)
  if ! grep -qE 'ERROR: (Address|Undefined|Leak)Sanitizer|ERROR: libFuzzer|runtime error|deadly signal|written outside' <<<"$log"; then
    echo none; return
  fi
  last_log=$log
  if grep -q 'written outside' <<<"$log"; then echo ours; return; fi
  local frame
  frame=$(grep -E '^\s+#[0-9]+ ' <<<"$log" | grep -vE 'compiler-rt|sanitizer_common|/asan/|/ubsan/|__asan|__ubsan|__interceptor|libFuzzer|fuzzer::' | head -1)
  if grep -qE "$root/(engines|src|tests)/" <<<"$frame"; then echo ours; else echo libtsk; fi
}

status=0
last_log=""
report() {  # report FILE
  local kind
  classify "$1" >"$build/kind"
  kind=$(cat "$build/kind")
  case $kind in
    ours) echo "FAULT IN OUR CODE: $1"; echo "$last_log" | grep -E 'ERROR|^\s+#[0-9]+ ' | head -14; status=1 ;;
    libtsk) echo "fault inside libtsk (not ours): $1"; echo "$last_log" | grep -E 'ERROR|^\s+#[0-3] ' | head -5 ;;
  esac
}

echo "replaying seeds"
for seed in "$seeds"/*.img; do report "$seed"; done

echo "mutating for ${seconds}s"
"$fuzzer" -fork=2 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout=20 -rss_limit_mb=2048 \
  -max_len=1048576 -max_total_time="$seconds" -artifact_prefix="$findings/" \
  "$corpus" "$seeds" >"$build/fuzz.log" 2>&1 || true
tail -3 "$build/fuzz.log"
for finding in "$findings"/crash-* "$findings"/timeout-* "$findings"/oom-*; do
  [[ -e $finding ]] || continue
  report "$finding"
done
exit $status
