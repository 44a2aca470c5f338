#!/usr/bin/env bash
# Ctrl-C during `salvor recover` and `salvor browse --recover`: once the first file is
# written, SIGINT; the run must end by itself with status 130, say it was cancelled, and
# keep what it wrote.
#   check_interrupt.sh SALVOR ENGINE WORKDIR
set -euo pipefail
salvor=$1 engine=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
{
  echo 'element type=1 id=1 name="C:"'
  for i in 1 2 3 4 5 6; do echo "element type=4 id=$((i + 1)) parent=0 volume=1 size=10 name=\"f$i.txt\""; done
  echo 'percent 100'
  echo 'save-default pattern=counter delay=400'
} >"$work/slow.scn"

check() {  # check NAME EXPECTED-TEXT COMMAND...
  local name=$1 expected=$2 out=$work/$1
  shift 2
  "$@" >"$out.txt" 2>&1 &
  local pid=$!
  for _ in $(seq 300); do
    [[ -n $(find "$work/$name-out" -name 'f*.txt' 2>/dev/null) ]] && break
    sleep 0.05
  done
  kill -INT "$pid"
  local status=0
  wait "$pid" || status=$?
  [[ $status -eq 130 ]] || { echo "$name: status $status, expected 130"; cat "$out.txt"; exit 1; }
  grep -Eq "$expected" "$out.txt" || { echo "$name: no '$expected' in:"; cat "$out.txt"; exit 1; }
  local kept
  kept=$(find "$work/$name-out" -name 'f*.txt' | wc -l)
  ((kept >= 1 && kept < 6)) || { echo "$name: $kept files kept, expected some but not all"; exit 1; }
}
check recover "^cancelled: recovered [1-5] of 6 files whole before Ctrl-C" \
  "$salvor" recover "$work/slow.scn" "$work/recover-out" --engine "$engine" --log "$work/recover.log"
check browse "^cancelled: recovered [1-5] of 6 files whole before Ctrl-C" \
  "$salvor" browse "$work/slow.scn" --recover root --out "$work/browse-out" --engine "$engine"
rm -rf "$work"
echo "both runs ended cleanly on SIGINT"
