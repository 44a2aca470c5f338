#!/usr/bin/env bash
# A run killed with SIGKILL leaves its working folder; the next run removes the working
# folders whose process is gone, and no other: not a folder of a live process, not a kept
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
echo "$gone" >"$work/elsewhere/running.pid"
ln -s "$work/elsewhere" "$TMPDIR/salvor-run-$gone-5"  # a link: stays, and so does what it names
stays=("salvor-run-$$-1" "salvor-run-$gone-2" "salvor-run-$gone-3" "salvor-run-$gone-4" "other-$gone"
       "salvor-run-$gone-5")
if [[ $(id -u) == 0 ]] && id nobody >/dev/null 2>&1; then
  make "salvor-run-$gone-6" "$gone"
  chown -R nobody "$TMPDIR/salvor-run-$gone-6"      # another user's: stays
  stays+=("salvor-run-$gone-6")
fi

"$salvor" browse "$work/quick.scn" --engine "$engine" >/dev/null || fail "the next run failed"
[[ ! -e $left ]] || fail "the killed run's folder $left is still there"
[[ ! -e $TMPDIR/salvor-run-$gone-1 ]] || fail "an abandoned folder is still there"
for name in "${stays[@]}"; do
  [[ -e $TMPDIR/$name || -L $TMPDIR/$name ]] || fail "$name was removed"
done
[[ -f $work/elsewhere/running.pid ]] || fail "the folder a link names was emptied"
count=$(find "$TMPDIR" -mindepth 1 -maxdepth 1 | wc -l)
((count == ${#stays[@]})) || fail "expected only the ${#stays[@]} folders that stay"
rm -rf "$work"
echo "only abandoned working folders were removed"
