#!/usr/bin/env bash
# A run killed with SIGKILL leaves its working folder (a serve its preview folder, a
# recovery its report's working file in OUTDIR); the next run removes those whose process
# is gone, and no other: not a folder of a live process, not a kept
# one (no marker: it holds a log the user was told about), not another user's, not a link.
#   check_run_folders.sh SALVOR ENGINE WORKDIR
set -euo pipefail
salvor=$1 engine=$2 work=$3
rm -rf "$work"
mkdir -p "$work/temp" "$work/elsewhere"
export TMPDIR=$work/temp
fail() { echo "$*"; ls -la "$TMPDIR"; exit 1; }
{
  echo "calls \"$work/calls.log\""
  echo 'element type=1 id=1 name="C:"'
  echo 'delay 30000'
} >"$work/stuck.scn"
printf 'element type=1 id=1 name="C:"\npercent 100\n' >"$work/quick.scn"

# A run killed while it parses.
"$salvor" browse "$work/stuck.scn" --engine "$engine" >/dev/null 2>&1 &
killed=$!
for _ in $(seq 300); do
  grep -q "RunUGParse source" "$work/calls.log" 2>/dev/null && break
  sleep 0.05
done
kill -KILL "$killed"
{ wait "$killed"; } 2>/dev/null || true
left=$(find "$TMPDIR" -maxdepth 1 -name "salvor-run-$killed-*")
[[ -n $left && -f $left/running.pid ]] || fail "the killed run left no marked folder"

# A process id that is gone, and folders that must stay.
sh -c 'exit 0' &
gone=$!
wait "$gone"
make() {  # make NAME MARKER-PID: a folder with a marker (none when MARKER-PID is empty)
  mkdir -p "$TMPDIR/$1"
  [[ -z $2 ]] || echo "$2" >"$TMPDIR/$1/running.pid"
}
make "salvor-run-$gone-1" "$gone"             # abandoned: goes
make "salvor-run-$$-1" "$$"                   # this script, alive: stays
make "salvor-run-$gone-2" ""                  # kept (its marker gone): stays
make "salvor-run-$gone-3" "$$"                # marker and name disagree: stays
make "salvor-run-$gone-4" "x$gone"            # not a process id: stays
make "other-$gone" "$gone"                    # not a working folder: stays
make "salvor-serve-0123456789abcdef" "$gone"  # a serve's previews, abandoned: goes
make "salvor-serve-fedcba9876543210" "$$"     # a live serve's: stays
echo "$gone" >"$work/elsewhere/running.pid"
ln -s "$work/elsewhere" "$TMPDIR/salvor-run-$gone-5"  # a link: stays, and so does what it names
stays=("salvor-run-$$-1" "salvor-run-$gone-2" "salvor-run-$gone-3" "salvor-run-$gone-4" "other-$gone"
       "salvor-run-$gone-5" "salvor-serve-fedcba9876543210")
if [[ $(id -u) == 0 ]] && id nobody >/dev/null 2>&1; then
  make "salvor-run-$gone-6" "$gone"
  chown -R nobody "$TMPDIR/salvor-run-$gone-6"      # another user's: stays
  stays+=("salvor-run-$gone-6")
fi

"$salvor" browse "$work/quick.scn" --engine "$engine" >/dev/null || fail "the next run failed"
[[ ! -e $left ]] || fail "the killed run's folder $left is still there"
[[ ! -e $TMPDIR/salvor-run-$gone-1 ]] || fail "an abandoned folder is still there"
[[ ! -e $TMPDIR/salvor-serve-0123456789abcdef ]] || fail "an abandoned preview folder is still there"

# The report's working files in OUTDIR: a dead run's goes when the next recovery there
# starts; a live one's, and a link of that name, stay.
mkdir -p "$work/out"
: >"$work/out/.salvor-report-$gone-17.csv.part"
: >"$work/out/.salvor-report-$$-18.csv.part"
ln -s "$work/elsewhere/running.pid" "$work/out/.salvor-report-$gone-19.csv.part"
"$salvor" recover "$work/quick.scn" "$work/out" --engine "$engine" >/dev/null || fail "the recovery failed"
[[ ! -e $work/out/.salvor-report-$gone-17.csv.part ]] || fail "a dead run's report working file is still there"
[[ -e $work/out/.salvor-report-$$-18.csv.part && -L $work/out/.salvor-report-$gone-19.csv.part ]] ||
  fail "a live run's report working file or a link was removed: $(ls -A "$work/out")"
for name in "${stays[@]}"; do
  [[ -e $TMPDIR/$name || -L $TMPDIR/$name ]] || fail "$name was removed"
done
[[ -f $work/elsewhere/running.pid ]] || fail "the folder a link names was emptied"
count=$(find "$TMPDIR" -mindepth 1 -maxdepth 1 | wc -l)
((count == ${#stays[@]})) || fail "expected only the ${#stays[@]} folders that stay"
rm -rf "$work"
echo "only abandoned working folders were removed"
