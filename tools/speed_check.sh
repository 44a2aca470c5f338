#!/usr/bin/env bash
# Timings of the Sleuth Kit engine beside tsk_recover -e, on images of this script's
# sibling make_sample_image.sh: 2,000 and 20,000 small files (the slope between them is
# the cost per file, free of a run's fixed costs) and four files of 256 MiB. Each figure
# is the best of three runs.
#
#   speed_check.sh WORKDIR [--salvor CMD]   (default: tools/engine_recover of build/native)
set -euo pipefail
work=${1:?usage: speed_check.sh WORKDIR [--salvor CMD]}
shift
root=$(cd "$(dirname "$0")/.." && pwd)
ours=("$root/build/native/bin/engine_recover") ours_label="engine alone"
if [[ ${1:-} == --salvor ]]; then ours=("$2" recover) ours_label="salvor recover"; fi
helper=$root/build/native/bin/ntfs_sample_fill
[[ -x $helper ]] && helper_opt=(--ntfs-helper "$helper") || helper_opt=()
mkdir -p "$work"

make() {  # make NAME OPTIONS...
  local name=$1; shift
  [[ -s $work/$name.img ]] || "$root/tools/make_sample_image.sh" "$work/$name.img" --small "${helper_opt[@]}" "$@" >/dev/null
}
make files2000 --files 2000
make files20000 --files 20000
make big --big-files 4:256

calc() { python3 -c "print($1)"; }
best() {  # best COMMAND... -> seconds, best of three (output folder emptied each time)
  local b=999999 t s e
  for _ in 1 2 3; do
    rm -rf "$work/out"
    s=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s.%N)
    t=$(calc "$e - $s")
    [[ $(calc "int($t < $b)") == 1 ]] && b=$t
  done
  printf '%.3f' "$b"
}
offsets() { mmls -a "$1" 2>/dev/null | awk '/^[0-9]+:/ {print $3 + 0}'; }
tsk_all() { local off; for off in $(offsets "$1"); do tsk_recover -e -o "$off" "$1" "$work/out/$off"; done; }
fls_all() { local off; for off in $(offsets "$1"); do fls -r -o "$off" "$1"; done; }
ours_run() {
  if [[ ${ours[1]:-} == recover ]]; then "${ours[@]}" "$1" "$work/out"; else "${ours[0]}" "$1" "$work/out" --orphans; fi
}
breakdown() {  # the engine's own split of its time, when it is the engine alone
  [[ ${ours[1]:-} == recover ]] && return 0
  rm -rf "$work/out"; "${ours[0]}" "$1" "$work/out" --orphans | grep '^time:' | sed 's/^/    engine: /'
}

declare -A T
printf '%-12s %14s %14s %8s %10s\n' image "$ours_label" "tsk_recover -e" ratio "fls -r"
for name in files2000 files20000 big; do
  img=$work/$name.img
  a=$(best ours_run "$img"); b=$(best tsk_all "$img"); c=$(best fls_all "$img")
  T[$name.ours]=$a T[$name.tsk]=$b
  printf '%-12s %13ss %13ss %8.2f %9ss\n' "$name" "$a" "$b" "$(calc "$a / $b")" "$c"
  breakdown "$img"
done
files() { find "$work/out" -type f | wc -l; }
rm -rf "$work/out"; tsk_all "$work/files2000.img" >/dev/null 2>&1; n1=$(files)
rm -rf "$work/out"; tsk_all "$work/files20000.img" >/dev/null 2>&1; n2=$(files)
rm -rf "$work/out"
so=$(calc "(${T[files20000.ours]} - ${T[files2000.ours]}) / ($n2 - $n1) * 1000000")
st=$(calc "(${T[files20000.tsk]} - ${T[files2000.tsk]}) / ($n2 - $n1) * 1000000")
printf '\ncost per file (slope over %d more files): %s %.1f us, tsk_recover -e %.1f us, ratio %.2f\n' \
  $((n2 - n1)) "$ours_label" "$so" "$st" "$(calc "$so / $st")"
