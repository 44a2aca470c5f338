#!/usr/bin/env bash
# The demo behind ./run demo (which builds the native preset first): installs salvor into
# the build folder as users get it (the command beside the plug-in and its engine), makes a
# sample disk image, recovers everything in it with `salvor recover` into ./recovered/, and
# shows what was recovered and where the log is. Without the Sleuth Kit engine or the image
# tools it recovers a scripted scenario through the test engine instead.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=$ROOT/build/native
BIN=$BUILD/bin
WORK=$BUILD/demo
OUT=$ROOT/recovered
mkdir -p "$WORK" "$OUT"

[[ -x $BIN/salvor ]] || { echo "demo: $BIN/salvor is not built (./run build)" >&2; exit 1; }
cmake --install "$BUILD" --prefix "$BUILD/installed" >"$WORK/install.log"
salvor=$BUILD/installed/bin/salvor

# The installed engine is the default; only the scripted fallback names one.
source_file="" engine=()
if [[ -f $BUILD/engines/tsk/libkqdemo.so ]]; then
  image=$WORK/sample.img
  helper=()
  [[ -x $BIN/ntfs_sample_fill ]] && helper=(--ntfs-helper "$BIN/ntfs_sample_fill")
  echo "== making a sample disk image: $image"
  if tools/make_sample_image.sh "$image" --small "${helper[@]}" >"$WORK/make_image.log" 2>&1; then
    source_file=$image
  else
    echo "   (could not make the image, see $WORK/make_image.log; using a scripted scenario)"
  fi
fi
if [[ -z $source_file ]]; then
  source_file=$WORK/sample-scenario.txt
  engine=(--engine "$BUILD/engines/scripted/libkqdemo.so")
  echo "== writing a scripted scenario: $source_file"
  cat >"$source_file" <<'SCENARIO'
element type=1 id=1 name="Volume 1"
element type=2 id=2 parent=0 volume=1 name="Documents"
element type=4 id=3 parent=2 volume=1 size=1200 name="letter.txt"
element type=4 id=4 parent=2 volume=1 size=52000 name="report.doc"
element type=2 id=5 parent=0 volume=1 name="Pictures"
element type=4 id=6 parent=5 volume=1 size=300000 name="holiday.jpg"
percent 100
save-default pattern=counter
SCENARIO
fi

log=$WORK/recover.log
echo "== salvor recover $source_file $OUT"
set +e
"$salvor" recover "$source_file" "$OUT" "${engine[@]}" --log "$log" | tee "$WORK/recover.out"
status=${PIPESTATUS[0]}
set -e

folder=$(sed -n 's/.* into \(.*Recovered .*\)$/\1/p' "$WORK/recover.out" | tail -n 1)
if [[ -n $folder && -d $folder ]]; then
  echo
  echo "== recovered into $folder:"
  (cd "$folder" && find . -type f | sed 's|^\./||' | sort | head -n 40)
  count=$(find "$folder" -type f | wc -l)
  ((count > 40)) && echo "   ... and $((count - 40)) more files"
  echo "   $count files, $(du -sh "$folder" | cut -f1)"
fi
echo
echo "== the log of the run: $log"
exit "$status"
