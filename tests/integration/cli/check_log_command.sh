#!/usr/bin/env bash
# `salvor log` on the log a recovery wrote into OUTDIR (UTF-16 with its byte-order mark):
# the same lines as iconv makes of it, without their trailing blank; with --errors only
# the error and exception lines, all of them. A recovery of an empty source logs errors.
#   check_log_command.sh SALVOR ENGINE WORKDIR
set -euo pipefail
salvor=$1 engine=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
echo 'percent 100' >"$work/empty.scn"
status=0
"$salvor" recover "$work/empty.scn" "$work/out" --engine "$engine" >"$work/run.txt" 2>&1 || status=$?
[[ $status -eq 3 ]] || { echo "recover: status $status, expected 3"; cat "$work/run.txt"; exit 1; }
logs=("$work"/out/salvor-*.log)
[[ ${#logs[@]} -eq 1 && -f ${logs[0]} ]] || { echo "no one log in OUTDIR: ${logs[*]}"; exit 1; }
log=${logs[0]}
grep -q "^log: $log\$" "$work/run.txt" || { echo "the run did not name its log:"; cat "$work/run.txt"; exit 1; }
[[ $(head -c 2 "$log" | od -An -tx1 | tr -d ' ') == fffe ]] || { echo "the log is not UTF-16 with its mark"; exit 1; }

iconv -f UTF-16 -t UTF-8 "$log" | sed 's/ *$//' >"$work/expected.txt"
"$salvor" log "$log" >"$work/printed.txt"
diff "$work/expected.txt" "$work/printed.txt" || { echo "salvor log differs from the log's text"; exit 1; }

grep -E '\[ERROR\]|<<<Exception>>>' "$work/expected.txt" >"$work/expected_errors.txt" || true
"$salvor" log --errors "$log" >"$work/errors.txt"
[[ -s $work/errors.txt ]] || { echo "--errors printed nothing"; exit 1; }
diff "$work/expected_errors.txt" "$work/errors.txt" || { echo "--errors printed other lines"; exit 1; }
grep -q "no data to recover" "$work/errors.txt" || { echo "the parse's error is missing"; exit 1; }
rm -rf "$work"
