#!/usr/bin/env bash
# The plug-in's own files (per-source logs, crash files, write probes) go to the per-user
# state directory: browse, recover and drives with a home of their own leave nothing new
# beside the command, the plug-in or the engine, and the state directory holds the logs.
#   check_own_files.sh SALVOR ENGINE WORKDIR [TSK_ENGINE IMAGE]
set -euo pipefail
salvor=$1 engine=$2 work=$3 tsk=${4:-} image=${5:-}
rm -rf "$work"
mkdir -p "$work/home"
export HOME=$work/home TMPDIR=$work
unset XDG_STATE_HOME
fail() { echo "$*"; exit 1; }

{
  echo 'element type=1 id=1 name="C:"'
  echo 'element type=4 id=2 parent=0 volume=1 size=10 name="a.txt"'
  echo 'percent 100'
} >"$work/own.scn"
echo 'drive letter=C type="Fixed" device="Disk 0" fs=NTFS size=1234' >"$work/drives.txt"
export SALVOR_SCRIPTED_ENV=$work/drives.txt

# What the plug-in could write: its logs, crash files, probes and name probes.
own_files() {
  local dir
  for dir in "$(dirname "$salvor")" "$(dirname "$engine")" ${tsk:+"$(dirname "$tsk")"}; do
    find "$dir" -maxdepth 1 \( -name '*.log' -o -name '~salvor-write-probe-*' -o -name 'crashdump_*' \
      -o -name 'salvor-names-*' \) -newer "$work/own.scn" -print
  done | sort
}

"$salvor" browse "$work/own.scn" --engine "$engine" >/dev/null || fail "browse failed"
"$salvor" browse "$work/own.scn" --recover root --out "$work/out" --engine "$engine" >/dev/null ||
  fail "browse --recover failed"
"$salvor" recover "$work/own.scn" "$work/out" --engine "$engine" >/dev/null || fail "recover failed"
"$salvor" drives --engine "$engine" >/dev/null || fail "drives failed"
if [[ -n $tsk ]]; then
  "$salvor" browse "$image" --engine "$tsk" >/dev/null || fail "browse of $image failed"
  "$salvor" drives --engine "$tsk" >/dev/null || fail "drives with the Sleuth Kit engine failed"
fi

written=$(own_files)
[[ -z $written ]] || fail "written beside the programs: $written"
state=$HOME/.local/state/salvor
[[ -d $state ]] || fail "no state directory $state"
[[ $(stat -c %a "$state") == 700 ]] || fail "$state has mode $(stat -c %a "$state"), not 700"
ls "$state"/*_dspch_{own.scn}_unicode.log >/dev/null 2>&1 || fail "no log of own.scn in $state: $(ls -A "$state")"
ls "$state"/*_dspch_{DrivesInfo}_unicode.log >/dev/null 2>&1 || fail "no drive-listing log in $state: $(ls -A "$state")"
if [[ -n $tsk ]]; then
  ls "$state"/*_dspch_{"$(basename "$image")"}_unicode.log >/dev/null 2>&1 || fail "no log of $image in $state"
fi
[[ -z $(find "$state" -name '~salvor-write-probe-*') ]] || fail "a write probe was left in $state"

# XDG_STATE_HOME, when set, is the state directory.
export XDG_STATE_HOME=$work/xdg
"$salvor" browse "$work/own.scn" --engine "$engine" >/dev/null || fail "browse failed"
ls "$work/xdg/salvor"/*_dspch_{own.scn}_unicode.log >/dev/null 2>&1 || fail "no log in \$XDG_STATE_HOME/salvor"
rm -rf "$work"
echo "the plug-in's own files are in the state directory only"
