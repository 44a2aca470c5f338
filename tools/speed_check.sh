#!/usr/bin/env bash
# Timings of `salvor recover` with the Sleuth Kit engine beside Debian's tsk_recover -e, on
# images of make_sample_image.sh: 2,000 and 20,000 small files per partition (the slope
# between them is the cost per file, free of a run's fixed costs) and four files of
# 256 MiB per partition. Each figure is the best of three runs, the tools taking turns.
#
# Where salvor's time goes:
#   walk, saves  the engine alone (tools/engine_recover): libtsk's walk with the elements
#                made of it, then the saves; `fls -r` is the walk's own cost in libtsk
#   log flush    salvor with its log on the output's disk, less salvor with the log in
#                memory (/dev/shm): the plug-in's log lines and their flushes
#   plug-in      the rest: the plug-in's tree, queries, progress and fixed waits
#
#   speed_check.sh WORKDIR [--keep]   (tools of build/native; --keep leaves the images)
set -euo pipefail
work=${1:?usage: speed_check.sh WORKDIR [--keep]}
keep=${2:-}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/native/bin
engine=$root/build/native/engines/tsk/libkqdemo.so
for tool in "$bin/salvor" "$bin/engine_recover" "$engine"; do
  [[ -e $tool ]] || { echo "speed_check: $tool is not built" >&2; exit 2; }
done
helper=$bin/ntfs_sample_fill
[[ -x $helper ]] && helper_opt=(--ntfs-helper "$helper") || helper_opt=()
mem_log=/dev/shm/salvor_speed_$$.log
[[ -d /dev/shm ]] || mem_log=$work/memory-less.log
mkdir -p "$work"
work=$(cd "$work" && pwd)
trap 'rm -rf "$work/out" "$mem_log"' EXIT

make_image() {  # make_image NAME OPTIONS...
  local name=$1; shift
  [[ -s $work/$name.img ]] || "$root/tools/make_sample_image.sh" "$work/$name.img" --small "${helper_opt[@]}" "$@" >/dev/null
}
make_image files2000 --files 2000
make_image files20000 --files 20000
make_image big --big-files 4:256

calc() { python3 -c "print($1)"; }
now() { date +%s.%N; }
offsets() { mmls -a "$1" 2>/dev/null | awk '/^[0-9]+:/ {print $3 + 0}'; }

# One run of each way of recovering; prints its seconds (output folder emptied before).
run_salvor() { "$bin/salvor" recover "$1" "$work/out" --engine "$engine" --log "$work/recover.log"; }
run_salvor_mem_log() { "$bin/salvor" recover "$1" "$work/out" --engine "$engine" --log "$mem_log"; }
run_engine() { "$bin/engine_recover" "$1" "$work/out" >"$work/engine.out"; }
run_tsk() { local off; for off in $(offsets "$1"); do tsk_recover -e -o "$off" "$1" "$work/out/$off"; done; }
run_fls() { local off; for off in $(offsets "$1"); do fls -r -o "$off" "$1"; done; }
timed() {  # timed WAY IMAGE -> seconds
  rm -rf "$work/out" "$mem_log"
  local s e
  s=$(now); "run_$1" "$2" >/dev/null 2>&1 || true; e=$(now)
  calc "$e - $s"
}

ways=(salvor salvor_mem_log engine tsk fls)
declare -A T
for name in files2000 files20000 big; do
  img=$work/$name.img
  for way in "${ways[@]}"; do T[$name.$way]=999999; done
  T[$name.walk]=0 T[$name.saves]=0
  for _ in 1 2 3; do
    for way in "${ways[@]}"; do
      t=$(timed "$way" "$img")
      if [[ $(calc "int($t < ${T[$name.$way]})") == 1 ]]; then
        T[$name.$way]=$t
        if [[ $way == engine ]]; then
          read -r T[$name.walk] T[$name.saves] < <(sed -n 's/^time: walk \([0-9.]*\) s, saves \([0-9.]*\) s$/\1 \2/p' "$work/engine.out")
        fi
      fi
    done
  done
  rm -rf "$work/out"; run_tsk "$img" >/dev/null 2>&1 || true
  T[$name.files]=$(find "$work/out" -type f | wc -l)
done
rm -rf "$work/out"

printf '%-11s %7s %14s %14s %6s | %7s %7s %7s %9s %8s\n' image files "salvor recover" "tsk_recover -e" ratio \
  walk saves "fls -r" "log flush" plug-in
for name in files2000 files20000 big; do
  s=${T[$name.salvor]} m=${T[$name.salvor_mem_log]} e=${T[$name.engine]} k=${T[$name.tsk]}
  printf '%-11s %7d %13.3fs %13.3fs %6.2f | %6.3fs %6.3fs %6.3fs %8.3fs %7.3fs\n' "$name" "${T[$name.files]}" "$s" "$k" \
    "$(calc "$s / $k")" "${T[$name.walk]}" "${T[$name.saves]}" "${T[$name.fls]}" "$(calc "$s - $m")" "$(calc "$m - $e")"
done
n1=${T[files2000.files]} n2=${T[files20000.files]}
slope() { calc "(${T[files20000.$1]} - ${T[files2000.$1]}) / ($n2 - $n1) * 1000000"; }
so=$(slope salvor) sm=$(slope salvor_mem_log) se=$(slope engine) st=$(slope tsk)
printf '\ncost per file (slope over %d more files): salvor recover %.1f us (log in memory %.1f us, engine alone %.1f us),' \
  $((n2 - n1)) "$so" "$sm" "$se"
printf ' tsk_recover -e %.1f us; ratio salvor/tsk %.2f\n' "$st" "$(calc "$so / $st")"
if [[ $keep != --keep ]]; then rm -f "$work"/files2000.img "$work"/files20000.img "$work"/big.img "$work/recover.log" "$work/engine.out"; fi
