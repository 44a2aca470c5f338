#!/usr/bin/env bash
# Ctrl-C during `salvor recover` and `salvor browse --recover`: once the first file is
# written, SIGINT (or SIGTERM, SIGHUP); the run must end by itself with status 130 (143,
# 129), say it was cancelled and by what, keep what it wrote, and keep its report under
# its own name, its last row saying the run is incomplete.
#   check_interrupt.sh SALVOR ENGINE WORKDIR [SLOWNESS]
# SLOWNESS multiplies the time a forced end may take (a sanitizer build runs slower).
set -euo pipefail
salvor=$1 engine=$2 work=$3 slowness=${4:-1}
rm -rf "$work"
mkdir -p "$work"
{
  echo 'element type=1 id=1 name="C:"'
  for i in 1 2 3 4 5 6; do echo "element type=4 id=$((i + 1)) parent=0 volume=1 size=10 name=\"f$i.txt\""; done
  echo 'percent 100'
  echo 'save-default pattern=counter delay=400'
} >"$work/slow.scn"

check() {  # check NAME SIGNAL STATUS EXPECTED-TEXT COMMAND...
  local name=$1 signal=$2 want=$3 expected=$4 out=$work/$1
  shift 4
  "$@" >"$out.txt" 2>&1 &
  local pid=$!
  for _ in $(seq 300); do
    [[ -n $(find "$work/$name-out" -name 'f*.txt' 2>/dev/null) ]] && break
    sleep 0.05
  done
  kill "-$signal" "$pid"
  local status=0
  wait "$pid" || status=$?
  [[ $status -eq $want ]] || { echo "$name: status $status, expected $want"; cat "$out.txt"; exit 1; }
  grep -Eq "$expected" "$out.txt" || { echo "$name: no '$expected' in:"; cat "$out.txt"; exit 1; }
  local kept
  kept=$(find "$work/$name-out" -name 'f*.txt' | wc -l)
  ((kept >= 1 && kept < 6)) || { echo "$name: $kept files kept, expected some but not all"; exit 1; }
  incomplete_report "$name" "$work/$name-out" "cancelled with ${expected##* before }"
}
# incomplete_report NAME OUTDIR WORDS: one report (in the dated folder, or in OUTDIR when
# the run named no file below it yet), none left working, its last row
# "run,…,incomplete,WORDS…".
incomplete_report() {
  local reports
  reports=$(find "$2" -maxdepth 2 -name 'salvor-report.csv')
  [[ $(wc -l <<<"$reports") -eq 1 && -n $reports ]] || { echo "$1: no one report: $reports"; exit 1; }
  [[ -z $(find "$2" -name '.salvor-report-*') ]] || { echo "$1: the report's working file was left"; exit 1; }
  tail -n 1 "$reports" | tr -d '\r' | grep -q "^run,,,,,incomplete,$3" ||
    { echo "$1: the report's last row does not say '$3':"; tail -n 2 "$reports"; exit 1; }
}
check recover INT 130 "^cancelled: recovered [1-5] of 6 files whole before Ctrl-C" \
  "$salvor" recover "$work/slow.scn" "$work/recover-out" --engine "$engine" --log "$work/recover.log"
check browse INT 130 "^cancelled: recovered [1-5] of 6 files whole before Ctrl-C" \
  "$salvor" browse "$work/slow.scn" --recover root --out "$work/browse-out" --engine "$engine"
check recover_term TERM 143 "^cancelled: recovered [1-5] of 6 files whole before SIGTERM" \
  "$salvor" recover "$work/slow.scn" "$work/recover_term-out" --engine "$engine"
check browse_hup HUP 129 "^cancelled: recovered [1-5] of 6 files whole before SIGHUP" \
  "$salvor" browse "$work/slow.scn" --recover root --out "$work/browse_hup-out" --engine "$engine"

# A run that does not stop: the parse sleeps without looking at the cancel byte, as an
# engine inside a long library call does. A second SIGINT ends it at once; a single one
# ends it 5 s later. Either way with status 130, saying so.
{
  echo "calls \"$work/calls.log\""
  echo 'element type=1 id=1 name="C:"'
  echo 'delay 30000'
} >"$work/stuck_parse.scn"
{
  echo "calls \"$work/calls.log\""
  echo 'element type=1 id=1 name="C:"'
  echo 'element type=4 id=2 parent=0 volume=1 size=10 name="stuck file.txt"'
  echo 'percent 100'
  echo 'save-default pattern=counter hold=30000'
} >"$work/stuck_save.scn"

now_ms() { date +%s%3N; }
# stuck NAME SIGNALS WITHIN-MS EXPECTED-TEXT ENGINE-CALL COMMAND...: SIGINT once the
# engine's call log shows that call.
stuck() {
  local name=$1 signals=$2 within=$3 expected=$4 ready=$5 out=$work/$1.txt
  shift 5
  rm -f "$work/calls.log"
  "$@" >"$out" 2>&1 &
  local pid=$!
  for _ in $(seq 300); do
    grep -q "$ready" "$work/calls.log" 2>/dev/null && break
    sleep 0.05
  done
  grep -q "$ready" "$work/calls.log" || { echo "$name: the engine never reached $ready"; cat "$out"; exit 1; }
  sleep 0.2
  kill -INT "$pid"
  if ((signals == 2)); then
    sleep 0.2
    kill -INT "$pid"
  fi
  local start status=0
  start=$(now_ms)
  wait "$pid" || status=$?
  local took=$(($(now_ms) - start))
  [[ $status -eq 130 ]] || { echo "$name: status $status, expected 130"; cat "$out"; exit 1; }
  within=$((within * slowness))
  ((took <= within)) || { echo "$name: ended $took ms after the last SIGINT, expected within $within ms"; exit 1; }
  grep -q -- "$expected" "$out" || { echo "$name: no '$expected' in:"; cat "$out"; exit 1; }
}
export TMPDIR=$work
stuck recover_twice 2 1000 "interrupted again: stopped at once" "RunUGParse source" \
  "$salvor" recover "$work/stuck_parse.scn" "$work/stuck-out" --engine "$engine"
grep -q "may be incomplete" "$work/recover_twice.txt" && { echo "a parse named a file as incomplete"; exit 1; }
stuck browse_twice 2 1000 "interrupted again: stopped at once" "RunUGParse source" \
  "$salvor" browse "$work/stuck_parse.scn" --engine "$engine"
stuck recover_once 1 6500 "did not stop within 5 s of Ctrl-C: stopped at once" "RunUGParse source" \
  "$salvor" recover "$work/stuck_parse.scn" "$work/stuck-out" --engine "$engine"
# During a save: the file being written is named, with its path.
stuck recover_saving 2 1500 "may be incomplete: $work/save-out/Recovered stuck_save.scn [^/]*/.*stuck file.txt" "SaveUGFile name" \
  "$salvor" recover "$work/stuck_save.scn" "$work/save-out" --engine "$engine"
incomplete_report recover_saving "$work/save-out" "stopped at once after Ctrl-C: .*may be incomplete: .*stuck file.txt"
# The log it names stays, in a folder no later run removes (it has lost its marker).
log=$(sed -n 's/^log: //p' "$work/recover_saving.txt")
[[ -n $log && -f $log && ! -e $(dirname "$log")/running.pid ]] ||
  { echo "the named log '$log' is not kept"; cat "$work/recover_saving.txt"; exit 1; }
stuck browse_saving 2 1500 "may be incomplete: $work/browse-save-out/Recovered stuck_save.scn [^/]*/.*stuck file.txt" "SaveUGFile name" \
  "$salvor" browse "$work/stuck_save.scn" --recover root --out "$work/browse-save-out" --engine "$engine"
[[ -f $log ]] || { echo "a later run removed the kept log $log"; exit 1; }

# The same from a terminal: Ctrl-C typed twice.
rm -f "$work/calls.log"
typed=$("$(dirname "$0")/ctrl_c_in_terminal.py" "$work/calls.log" "RunUGParse source" \
  "$salvor" recover "$work/stuck_parse.scn" "$work/stuck-out" --engine "$engine")
read -r _ status _ took _ <<<"$typed"
[[ $status == 130 && $took -le $((1000 * slowness)) && $typed == *"interrupted again: stopped at once"* ]] ||
  { echo "Ctrl-C in a terminal: $typed"; exit 1; }

rm -rf "$work"
echo "every run ended on SIGINT as it should"
