#!/usr/bin/env bash
# Writes the samples that need the formats' own tools into OUTDIR, beside those of
# make_carve_samples.py: ffmpeg's movies and sounds (FLAC too), heif-enc's pictures, 7z's, gzip's, xz's
# and bzip2's archives. Media carry the date 2022-05-06 07:08:09 UTC, archives' members
# the same as their modification time.
#
#   make_tool_samples.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stamp=2022-05-06T07:08:09Z

# Noise compresses to itself, so each sample is bigger than its container's own bytes.
/usr/bin/python3 - "$work" <<'PY'
import random, sys
from PIL import Image
r = random.Random(23)
Image.frombytes("RGB", (96, 64), r.randbytes(96 * 64 * 3)).save(sys.argv[1] + "/noise.png")
open(sys.argv[1] + "/noise.bin", "wb").write(r.randbytes(30000))
open(sys.argv[1] + "/text.txt", "wb").write(r.randbytes(20000).hex().encode())
PY

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
video=(-f lavfi -i "testsrc=size=96x64:rate=10:duration=1")
sound=(-f lavfi -i "sine=frequency=440:sample_rate=22050:duration=1")
ff "${video[@]}" "${sound[@]}" -c:v mpeg4 -c:a aac -metadata creation_time=$stamp -f 3gp "$out/sample.3gp"
ff "${sound[@]}" -c:a aac -metadata creation_time=$stamp -f ipod "$out/sample.m4a"
ff "${video[@]}" "${sound[@]}" -c:v mpeg4 -c:a aac -metadata creation_time=$stamp "$out/sample.mkv"
ff "${video[@]}" "${sound[@]}" -c:v libvpx -b:v 200k -c:a libopus -metadata creation_time=$stamp "$out/sample.webm"
ff "${sound[@]}" -c:a libvorbis "$out/sample.ogg"
ff "${sound[@]}" -c:a libopus "$out/sample.opus"
# White noise leaves the encoder residuals of every size; a tone, short runs.
ff -f lavfi -i "anoisesrc=sample_rate=22050:duration=0.5:amplitude=0.3" -f lavfi -i "sine=sample_rate=22050:duration=0.5" \
  -filter_complex amerge -ac 2 -c:a flac "$out/sample.flac"

heif-enc -q 90 "$work/noise.png" -o "$out/sample.heic" >/dev/null
heif-enc -A -q 90 "$work/noise.png" -o "$out/sample.avif" >/dev/null

touch -d "$stamp" "$work/noise.bin" "$work/text.txt"
rm -f "$out/sample.7z"
(cd "$work" && 7z a -bd -mtm=on "$out/sample.7z" noise.bin text.txt >/dev/null)
gzip -c "$work/text.txt" > "$out/sample.gz"
xz -c "$work/text.txt" > "$out/sample.xz"
bzip2 -c "$work/text.txt" > "$out/sample.bz2"
