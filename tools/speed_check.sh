#!/usr/bin/env bash
# Timings of `salvor recover` with the Sleuth Kit engine beside Debian's tsk_recover -e, on
# images of make_sample_image.sh: 2,000 and 20,000 small files per partition (the slope
# between them is the cost per file, free of a run's fixed costs) and four files of
# 256 MiB per partition, beside `cp` of the same files. `salvor browse --json` of the two
# small-file images gives the cost per item beside `fls -r`. Each figure is the best of
# three runs, the tools taking turns. salvor's ways write the run's report: without its
# hashes (--no-hash) for the table and the large files' first figure, and with them
# (salvor_hash) beside. A run counts only when it succeeded and wrote as many
# files as the way's untimed first run, which must succeed too (salvor writes empty files
# and leaves orphans for their own option, so its count is not tsk_recover's: both are
# printed). A way without a counted run prints "failed" instead of a time.
#
# Where salvor's time goes:
#   walk, saves  the engine alone (tools/engine_recover): libtsk's walk with the elements
#                made of it, then the saves; `fls -r` is the walk's own cost in libtsk
#   log flush    salvor with its log on the output's disk, less salvor with the log in
#                memory (/dev/shm): the plug-in's log lines and their commits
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
trap 'rm -rf "$work/out" "$work/copy-source" "$mem_log"' EXIT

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
# A build with the run's report hashes unless told not to; one without has nothing to skip.
if "$bin/salvor" recover --help 2>&1 | grep -q -- --no-hash; then no_hash=(--no-hash); else no_hash=(); fi

# One run of each way; the output folder is emptied before.
run_salvor() { "$bin/salvor" recover "$1" "$work/out" --engine "$engine" --log "$work/recover.log" "${no_hash[@]}"; }
run_salvor_hash() { "$bin/salvor" recover "$1" "$work/out" --engine "$engine" --log "$work/recover.log"; }
run_salvor_mem_log() { "$bin/salvor" recover "$1" "$work/out" --engine "$engine" --log "$mem_log" "${no_hash[@]}"; }
run_engine() { "$bin/engine_recover" "$1" "$work/out" >"$work/engine.out"; }
run_tsk() { local off; for off in $(offsets "$1"); do tsk_recover -e -o "$off" "$1" "$work/out/$off"; done; }
run_cp() { cp -r "$work/copy-source" "$work/out"; }
run_fls() { local off; for off in $(offsets "$1"); do fls -r -o "$off" "$1"; done; }
run_browse() { "$bin/salvor" browse "$1" --json --engine "$engine"; }

files_written() { if [[ -d $work/out ]]; then find "$work/out" -type f | wc -l; else echo 0; fi; }

# timed WAY IMAGE EXPECTED -> seconds, or "failed" (a non-zero exit, or a recovery that did
# not write EXPECTED files; EXPECTED is empty for ways that write nothing).
timed() {
  rm -rf "$work/out" "$mem_log"
  local s e rc=0
  s=$(now); "run_$1" "$2" >"$work/way.out" 2>&1 || rc=$?; e=$(now)
  if ((rc != 0)) || { [[ -n $3 ]] && [[ $(files_written) != "$3" ]]; }; then echo failed; return; fi
  [[ -n $3 ]] || [[ -s $work/way.out ]] || { echo failed; return; }
  calc "$e - $s"
}

declare -A T
small_ways=(salvor salvor_mem_log engine tsk fls browse)
((${#no_hash[@]})) && small_ways+=(salvor_hash)
big_ways=(salvor engine tsk cp)
((${#no_hash[@]})) && big_ways+=(salvor_hash)
for name in files2000 files20000 big; do
  img=$work/$name.img
  rm -rf "$work/out"; run_tsk "$img" >/dev/null 2>&1 || true
  if [[ $name == big ]]; then
    # Every partition's large files, each partition in a folder of its own: their names repeat.
    rm -rf "$work/copy-source"; mkdir -p "$work/copy-source"
    for part in "$work/out"/*/; do
      mkdir -p "$work/copy-source/$(basename "$part")"
      find "$part" -type f -size +200M -exec mv -t "$work/copy-source/$(basename "$part")" {} +
    done
    ways=("${big_ways[@]}")
  else
    ways=("${small_ways[@]}")
  fi
  for way in salvor salvor_hash salvor_mem_log engine tsk fls browse cp; do T[$name.$way]=failed; done
  T[$name.walk]=0 T[$name.saves]=0
  # Each way's untimed first run gives the count its timed runs must write.
  declare -A expected=()
  for way in "${ways[@]}"; do
    case $way in
      fls | browse) expected[$way]= ;;
      *) rm -rf "$work/out"
         if "run_$way" "$img" >/dev/null 2>&1; then expected[$way]=$(files_written); else expected[$way]=none; fi ;;
    esac
  done
  T[$name.files]=${expected[tsk]} T[$name.salvor_files]=${expected[salvor]}
  for _ in 1 2 3; do
    for way in "${ways[@]}"; do
      [[ ${expected[$way]} == none ]] && continue
      t=$(timed "$way" "$img" "${expected[$way]}")
      [[ $t == failed ]] && continue
      if [[ ${T[$name.$way]} == failed ]] || [[ $(calc "int($t < ${T[$name.$way]})") == 1 ]]; then
        T[$name.$way]=$t
        if [[ $way == engine ]]; then
          read -r T[$name.walk] T[$name.saves] < <(sed -n 's/^time: walk \([0-9.]*\) s, saves \([0-9.]*\) s$/\1 \2/p' "$work/engine.out")
        fi
      fi
    done
  done
  [[ $name == files2000 || $name == files20000 ]] && T[$name.items]=$(run_fls "$img" 2>/dev/null | wc -l)
done
rm -rf "$work/out" "$work/copy-source"

ok() { local v; for v; do [[ $v == failed ]] && return 1; done; return 0; }
fig() { if [[ $1 == failed ]]; then printf '%8s' failed; else printf '%7.3fs' "$1"; fi; }
ratio() { if ok "$1" "$2"; then printf '%6.2f' "$(calc "$1 / $2")"; else printf '%6s' -; fi; }

printf '%-11s %7s %7s %14s %14s %6s | %8s %8s %8s %9s %8s\n' image "files" "(tsk)" "salvor recover" "tsk_recover -e" ratio \
  walk saves "fls -r" "log flush" plug-in
for name in files2000 files20000 big; do
  s=${T[$name.salvor]} m=${T[$name.salvor_mem_log]} e=${T[$name.engine]} k=${T[$name.tsk]}
  printf '%-11s %7s %7s %8s%6s %8s%6s %s | %s %s %s' "$name" "${T[$name.salvor_files]}" "${T[$name.files]}" "$(fig "$s")" "" "$(fig "$k")" "" \
    "$(ratio "$s" "$k")" "$(fig "${T[$name.walk]}")" "$(fig "${T[$name.saves]}")" "$(fig "${T[$name.fls]}")"
  if ok "$s" "$m" "$e"; then printf ' %8.3fs %7.3fs\n' "$(calc "$s - $m")" "$(calc "$m - $e")"; else printf ' %9s %8s\n' - -; fi
done

n1=${T[files2000.salvor_files]} n2=${T[files20000.salvor_files]}
slope() { calc "(${T[files20000.$1]} - ${T[files2000.$1]}) / ($n2 - $n1) * 1000000"; }
if ok "${T[files2000.salvor]}" "${T[files20000.salvor]}" "${T[files2000.tsk]}" "${T[files20000.tsk]}" \
  "${T[files2000.salvor_mem_log]}" "${T[files20000.salvor_mem_log]}" "${T[files2000.engine]}" "${T[files20000.engine]}"; then
  so=$(slope salvor) sm=$(slope salvor_mem_log) se=$(slope engine) st=$(slope tsk)
  printf '\ncost per file (slope over %d more files): salvor recover %.1f us (log in memory %.1f us, engine alone %.1f us),' \
    $((n2 - n1)) "$so" "$sm" "$se"
  printf ' tsk_recover -e %.1f us; ratio salvor/tsk %.2f\n' "$st" "$(calc "$so / $st")"
  if ((${#no_hash[@]})) && ok "${T[files2000.salvor_hash]}" "${T[files20000.salvor_hash]}"; then
    sh=$(slope salvor_hash)
    printf 'cost per file with the report'"'"'s hashes: salvor recover %.1f us; ratio salvor/tsk %.2f\n' "$sh" "$(calc "$sh / $st")"
  fi
else
  printf '\ncost per file: a run failed, no slope\n'
fi

s=${T[big.salvor]} k=${T[big.tsk]} c=${T[big.cp]} h=${T[big.salvor_hash]}
label=$( ((${#no_hash[@]})) && echo "salvor recover --no-hash" || echo "salvor recover (no report in this build)")
printf '\nlarge files (%d files): %s %s, tsk_recover -e %s, cp %s; salvor/tsk %s, salvor/cp %s\n' \
  "${T[big.files]}" "$label" "$(fig "$s")" "$(fig "$k")" "$(fig "$c")" "$(ratio "$s" "$k")" "$(ratio "$s" "$c")"
((${#no_hash[@]})) && printf 'large files with hashes: salvor recover %s; salvor/tsk %s\n' "$(fig "$h")" "$(ratio "$h" "$k")"

i1=${T[files2000.items]} i2=${T[files20000.items]}
if ok "${T[files2000.browse]}" "${T[files20000.browse]}" "${T[files2000.fls]}" "${T[files20000.fls]}"; then
  islope() { calc "(${T[files20000.$1]} - ${T[files2000.$1]}) / ($i2 - $i1) * 1000000"; }
  b=$(islope browse) f=$(islope fls)
  printf '\nbrowse per item (slope over %d more items of fls -r): salvor browse --json %.1f us, fls -r %.1f us; beyond the walk %.1f us\n' \
    $((i2 - i1)) "$b" "$f" "$(calc "$b - $f")"
  printf 'browse --json of files20000: %.3fs for %d items, fls -r %.3fs\n' "${T[files20000.browse]}" "$i2" "${T[files20000.fls]}"
else
  printf '\nbrowse per item: a run failed\n'
fi
if [[ $keep != --keep ]]; then rm -f "$work"/files2000.img "$work"/files20000.img "$work"/big.img "$work/recover.log" "$work/engine.out" "$work/way.out"; fi
