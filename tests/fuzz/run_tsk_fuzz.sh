#!/usr/bin/env bash
# Builds the engine's fuzz targets with clang and runs them: the engine's on the seed
# images of tools/make_sample_image.sh, then the carvers' on the samples of
# tools/make_carve_samples.py and tools/make_tool_samples.sh, each replayed and then
# mutated for a bounded time (the carvers a third of it), leak checking on. It fails only
# for a fault whose frame lies in our code (engines/, src/, the target); one inside libtsk,
# which we cannot patch here, is listed and kept, but does not fail the run.
# classify_finding.py says which frame decides (the faulting one, the one that asked for
# the memory, the ones where the time goes).
#
#   run_tsk_fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:?usage: run_tsk_fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
mkdir -p "$build"
build=$(cd "$build" && pwd)

cmake -S "$here/engines/tsk" -B "$build/cmake" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build/cmake" -j4 >/dev/null
fuzzer=$build/cmake/tsk_engine_fuzz

seeds=$build/seeds corpus=$build/corpus findings=$build/findings
mkdir -p "$seeds" "$corpus" "$findings"
rm -rf "${findings:?}"/*  # each run reports its own findings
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
# libtsk's known leaks are suppressed by name; matching them needs whole allocation
# stacks, and libtsk's libraries are built without frame pointers.
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0:symbolize=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
report() {  # report FUZZER FILE [seed]
  local verdict kind
  verdict=$("$here/classify_finding.py" "$1" "$2" "$root")
  shift
  kind=$(head -1 <<<"$verdict")
  case $kind in
    ours) echo "FAULT IN OUR CODE: $1"; tail -n +2 <<<"$verdict"; status=1 ;;
    libtsk) echo "fault inside libtsk (not ours): $1"; tail -n +2 <<<"$verdict" ;;
    none) [[ ${2:-} == seed ]] || echo "did not happen again: $1" ;;
  esac
}

fuzz() {  # fuzz FUZZER SEEDS CORPUS SECONDS
  local fuzzer=$1 seeds=$2 corpus=$3 seconds=$4
  local found=$findings/$(basename "$fuzzer")
  mkdir -p "$found"
  echo "replaying seeds of $(basename "$fuzzer")"
  for seed in "$seeds"/*; do report "$fuzzer" "$seed" seed; done
  echo "mutating for ${seconds}s"
  "$fuzzer" -fork=2 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout=20 -rss_limit_mb=2048 \
    -max_len=1048576 -max_total_time="$seconds" -artifact_prefix="$found/" \
    "$corpus" "$seeds" >"$build/fuzz.log" 2>&1 || true
  tail -3 "$build/fuzz.log"
  for finding in "$found"/crash-* "$found"/leak-* "$found"/timeout-* "$found"/oom-*; do
    [[ -e $finding ]] || continue
    report "$fuzzer" "$finding"
  done
}

fuzz "$fuzzer" "$seeds" "$corpus" "$seconds"
carve_seeds=$build/carve_seeds carve_corpus=$build/carve_corpus
mkdir -p "$carve_corpus"
[[ -s $carve_seeds/sample.jpg ]] || "$root/tools/make_carve_samples.py" "$carve_seeds"
[[ -s $carve_seeds/sample.flac ]] || "$root/tools/make_tool_samples.sh" "$carve_seeds"
fuzz "$build/cmake/tsk_carve_fuzz" "$carve_seeds" "$carve_corpus" $((seconds / 3 + 1))
exit $status
