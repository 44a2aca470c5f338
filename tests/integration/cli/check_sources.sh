#!/usr/bin/env bash
# Sources that are no disk image: `salvor recover` and `salvor browse` refuse them in words
# before an engine opens them (a pipe would hold an engine's open() for ever), each within
# a bounded time; a folder is a source only for an engine that says it reads one.
#   check_sources.sh SALVOR ENGINE WORKDIR
set -euo pipefail
salvor=$1 engine=$2 work=$3
rm -rf "$work"
mkdir -p "$work/folder"
export TMPDIR=$work
mkfifo "$work/pipe"
# A socket's path may not pass 108 bytes: it lies in a short private folder, linked from
# the work folder (a checkout's path may be long).
sockets=$(mktemp -d /tmp/salvor-socket-XXXXXX)
trap 'rm -rf "$sockets"' EXIT
python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$sockets/s"
ln -s "$sockets/s" "$work/socket"
: >"$work/empty"
ln -s "$work/pipe" "$work/link-to-pipe"
printf 'reads-folders 0\n' >"$work/no-folders.txt"
printf 'reads-folders 1\n' >"$work/folders.txt"
failed=0

# case SOURCE ENVIRONMENT-SCENARIO STATUS WORDS
case_of() {
  local source=$1 env=$2 expected=$3 words=$4 command out status
  for command in recover browse; do
    local args=("$source")
    [[ $command == recover ]] && args+=("$work/out")
    status=0
    out=$(SALVOR_SCRIPTED_ENV=$work/$env timeout 20 "$salvor" "$command" "${args[@]}" --engine "$engine" 2>&1) ||
      status=$?
    if [[ $status -ne $expected ]] || ! grep -q -- "$words" <<<"$out"; then
      echo "FAIL $command $source: status $status (expected $expected), output: $out"
      failed=1
    fi
  done
}
case_of "$work/pipe" no-folders.txt 3 "$work/pipe is a pipe, not a disk image or a drive"
case_of "$work/link-to-pipe" no-folders.txt 3 "is a pipe, not a disk image or a drive"
case_of "$work/socket" no-folders.txt 3 "$work/socket is a socket, not a disk image or a drive"
case_of /dev/null no-folders.txt 3 "/dev/null is a character device, not a disk image or a drive"
case_of "$work/folder" no-folders.txt 3 "$work/folder is a folder, not a disk image or a drive"
case_of "$work/missing" no-folders.txt 3 "the source $work/missing does not exist"

# A file this user may not read: refused with its reason, not "nothing to recover". Root
# reads every file, so as root the command runs as nobody, from copies in a folder every
# user may enter (a checkout in a home of mode 0700 is out of nobody's reach).
locked=$(mktemp -d /tmp/salvor-unreadable-XXXXXX)
trap 'rm -rf "$sockets" "$locked"' EXIT
chmod 755 "$locked"
mkdir -m 777 "$locked/home"
printf 'percent 100\n' >"$locked/secret.img"
chmod 000 "$locked/secret.img"
runner=() program=$salvor locked_engine=$engine
if [[ $(id -u) == 0 ]]; then
  mkdir "$locked/bin" "$locked/engine"
  cp "$salvor" "$(dirname "$salvor")"/*.so "$locked/bin/"
  cp "$engine" "$locked/engine/"
  program=$locked/bin/$(basename "$salvor") locked_engine=$locked/engine/$(basename "$engine")
  runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
for command in recover browse; do
  args=("$locked/secret.img")
  [[ $command == recover ]] && args+=("$locked/home/out")
  status=0
  out=$(TMPDIR=$locked/home XDG_STATE_HOME=$locked/home timeout 20 "${runner[@]}" "$program" "$command" "${args[@]}" \
    --engine "$locked_engine" 2>&1) || status=$?
  if [[ $status -ne 3 ]] || ! grep -q -- "^salvor: cannot open $locked/secret.img: permission denied$" <<<"$out"; then
    echo "FAIL $command of an unreadable file: status $status (expected 3), output: $out"
    failed=1
  fi
done
[[ -z $(ls -A "$work/out" 2>/dev/null) ]] || { echo "FAIL: a refused source left output: $(ls -A "$work/out")"; failed=1; }
# An empty file and a folder the engine reads reach the engine, which finds nothing in
# them: such a run leaves its log in OUTDIR, and nothing else.
case_of "$work/empty" no-folders.txt 3 "nothing to recover"
case_of "$work/folder" folders.txt 3 "nothing to recover"
left=$(ls -A "$work/out" | grep -v '^salvor-[0-9]*-[0-9]*\(-[0-9]*\)\?\.log$' || true)
[[ -z $left ]] || { echo "FAIL: a run that found nothing left: $left"; failed=1; }
((failed == 0)) || exit 1
rm -rf "$work"
echo "every source got its words and status"
