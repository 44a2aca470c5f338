#!/usr/bin/env bash
# Names of real images, recovered through `salvor recover` and the Sleuth Kit engine:
# every file under its exact name, each with its own content.
#   check_names.sh CASE SALVOR ENGINE WORKDIR [NTFS_HELPER]
# CASE: linux-names (ext4 names Windows cannot hold), same-name-entries (a damaged
# folder with two entries of one name), long-ntfs-names (folder and file names of
# more than 255 UTF-8 bytes), refusing-output (an output that refuses those names: root only),
# device-names (a FAT image holding names Windows takes for devices), one-name-on-windows
# (an ext4 image holding names that are one on FAT, exFAT and NTFS).
set -euo pipefail
case_name=$1 salvor=$2 engine=$3 work=$4 ntfs_helper=${5:-}
umount "$work/stick" "$work/stick-fat" 2>/dev/null || true  # left mounted by a run that was killed
rm -rf "$work"
mkdir -p "$work"
cd "$work"

fail() { echo "$case_name: $*" >&2; exit 1; }

# recover IMAGE: runs the recovery into out/ and prints the recovered volume's folder.
recover() {
  "$salvor" recover "$1" out --engine "$engine" >run.txt 2>&1 || { cat run.txt; fail "salvor recover failed"; }
  local volume
  volume=$(find out -mindepth 2 -maxdepth 2 -type d -name 'Partition 1 *')
  [[ -d $volume ]] || { cat run.txt; fail "no recovered volume"; }
  echo "$volume"
}

# An ext4 image of names legal on Linux that Windows names cannot hold, each file with
# its own content.
make_linux_names() {
  mkdir -p src/'dir:colon' src/'dots..'
  for name in 'q\same.txt' 'same.txt' 'a:b.txt' 'what?.txt' 'star*.txt' 'p|q.txt' 'trail.' 'sp ' \
              '"quoted".txt' '<lt>gt.txt' $'ctl\x01x.txt' 'dir:colon/in?.txt' 'dots../x'; do
    printf 'content of %s\n' "$name" >"src/$name"
  done
  mkfs.ext4 -q -F -d src names.ext4 4M
}

# check_report VOLUME: each file row of the report names a file of its own, one name
# even where case and the characters Windows cannot hold do not count, holding what its
# hash says and what the source's file holds (src/ mirrors the volume).
check_report() {
  python3 - "$(dirname "$1")/salvor-report.csv" <<'PY' || fail "the report does not name the files written"
import csv, hashlib, os, sys
rows = [r for r in csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")) if r["kind"] == "file"]
paths = [r["output_path"] for r in rows]
if len(set(paths)) != len(paths):
    sys.exit(f"two rows name one file: {paths}")
one = {os.path.join(os.path.dirname(p), os.path.basename(p).replace(":", "_").upper()) for p in paths}
if len(one) != len(paths):
    sys.exit(f"two files of one name on Windows: {paths}")
for r in rows:
    data = open(r["output_path"], "rb").read()
    if hashlib.sha256(data).hexdigest() != r["sha256"]:
        sys.exit(f"{r['output_path']} does not hold what its row says")
    if data != open(os.path.join("src", r["source_path"].split("/", 1)[1]), "rb").read():
        sys.exit(f"{r['output_path']} does not hold {r['source_path']}")
PY
}

case $case_name in
  linux-names)
    make_linux_names
    volume=$(recover names.ext4)
    diff -r --exclude=lost+found src "$volume" || fail "the recovered names or contents differ from the source"
    # The report names them as the source does.
    for row in 'q\same.txt' 'a:b.txt' 'trail.' 'dir:colon/in?.txt'; do
      grep -qF "Partition 1 (EXT4)/$row," "$(dirname "$volume")/salvor-report.csv" ||
        { cat "$(dirname "$volume")/salvor-report.csv"; fail "the report lacks '$row'"; }
    done
    # The listing shows the characters themselves, the control character escaped.
    "$salvor" browse names.ext4 --engine "$engine" >listing.txt 2>&1 || fail "salvor browse failed"
    for shown in '-- q\same.txt ' '-- a:b.txt ' '-- trail. ' '-- ctl\x01x.txt ' '-- dir:colon/ '; do
      grep -qF -- "$shown" listing.txt || { cat listing.txt; fail "the listing lacks '$shown'"; }
    done
    # Standard error apart: a sanitizer's closing words are no part of the JSON.
    "$salvor" browse names.ext4 --json --engine "$engine" >listing.json 2>listing.err ||
      { cat listing.err; fail "salvor browse --json failed"; }
    python3 - listing.json <<'PY' || fail "the JSON listing lacks the names"
import json, sys
names = {c["name"] for c in json.load(open(sys.argv[1]))["volumes"][0]["children"]}
missing = {"q\\same.txt", "a:b.txt", "trail.", "sp ", "ctl\x01x.txt", "dir:colon"} - names
sys.exit(f"missing {missing} in {names}" if missing else 0)
PY
    ;;
  same-name-entries)
    # Two files whose names differ in one letter; the second entry's name is then made
    # the first's in the folder's block, as damage would.
    mkdir -p src/d
    echo 'the first entry' >src/d/report.doc
    echo 'the second entry, longer' >src/d/repory.doc
    mkfs.ext4 -q -F -O ^metadata_csum,^has_journal -d src same.ext4 4M
    python3 - same.ext4 <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
at = data.find(b"repory.doc")
assert at >= 0 and data.find(b"repory.doc", at + 1) < 0
data[at:at + 10] = b"report.doc"
open(path, "wb").write(data)
PY
    [[ $(fls -r same.ext4 | grep -c 'report\.doc$') -eq 2 ]] || fail "the image does not hold two entries of one name"
    volume=$(recover same.ext4)
    [[ $(ls "$volume/d" | wc -l) -eq 2 ]] || { ls -la "$volume/d"; fail "expected two files in d"; }
    cat "$volume/d/report.doc" "$volume/d/report (2).doc" | sort >got.txt
    sort src/d/report.doc src/d/repory.doc >want.txt
    diff want.txt got.txt || fail "the two entries' contents were not both recovered"
    ;;
  long-ntfs-names)
    [[ -x $ntfs_helper ]] || { echo "no NTFS helper: skipped"; exit 0; }
    # 201 UTF-16 units each, 401 UTF-8 bytes: legal on NTFS, too long for Linux.
    long=$(python3 -c "print('\u00e9' * 200)")
    truncate -s 8M long.ntfs
    mkntfs -q -F -Q long.ntfs >/dev/null 2>&1
    echo 'first' >first.txt
    echo 'second' >second.txt
    # And two file names that differ only past their first 255 UTF-8 bytes. (The helper is
    # a tool of the test: libntfs-3g's own leaks are none of ours.)
    printf 'mkdir\t/A%s\nmkdir\t/B%s\nfile\t/A%s/child.txt\t%s\nfile\t/B%s/child.txt\t%s\n' \
      "$long" "$long" "$long" "$work/first.txt" "$long" "$work/second.txt" | ASAN_OPTIONS=detect_leaks=0 "$ntfs_helper" long.ntfs
    printf 'mkdir\t/files\nfile\t/files/%s1.txt\t%s\nfile\t/files/%s2.txt\t%s\n' \
      "$long" "$work/first.txt" "$long" "$work/second.txt" | ASAN_OPTIONS=detect_leaks=0 "$ntfs_helper" long.ntfs
    volume=$(recover long.ntfs)
    # Each folder under its name cut to 255 bytes (one letter and 127 two-byte
    # characters), its child inside it.
    cut=$(python3 -c "print('\u00e9' * 127)")
    for pair in A:first B:second; do
      folder=$volume/${pair%%:*}$cut
      [[ -f $folder/child.txt ]] || { find "$volume"; fail "no ${pair%%:*}…/child.txt"; }
      [[ $(cat "$folder/child.txt") == "${pair#*:}" ]] || fail "${pair%%:*}…/child.txt has the wrong content"
    done
    [[ $(find "$volume" -maxdepth 1 -type f | wc -l) -eq 0 ]] || { find "$volume"; fail "children landed in the volume"; }
    # Both long files, each under a name of at most 255 bytes that keeps ".txt".
    [[ $(find "$volume/files" -type f -name '*.txt' | wc -l) -eq 2 ]] || { find "$volume/files"; fail "expected two files"; }
    find "$volume/files" -type f -exec basename {} \; | while read -r name; do
      (($(printf %s "$name" | wc -c) <= 255)) || fail "a name of more than 255 bytes"
    done
    # 125 two-byte characters and ".txt"; 123, " (2)" and ".txt".
    first=$(python3 -c "print('\u00e9' * 125 + '.txt')") second=$(python3 -c "print('\u00e9' * 123 + ' (2).txt')")
    [[ -f $volume/files/$first && -f $volume/files/$second ]] ||
      { ls "$volume/files"; fail "not the shortened name and its variant"; }
    cat "$volume/files"/* | sort | tr '\n' ' ' | grep -qx 'first second ' || fail "not both contents"
    ;;
  refusing-output)
    # An NTFS stick as Linux mounts it with Windows' naming rules (ntfs-3g windows_names)
    # and a FAT stick through fusefat: they refuse those names (EINVAL; fusefat says
    # EPERM), so they are written in their safe spelling.
    if [[ $(id -u) -ne 0 ]] || ! command -v ntfs-3g >/dev/null || ! command -v fusefat >/dev/null ||
       [[ ! -e /dev/fuse ]]; then
      echo "needs root, ntfs-3g, fusefat and FUSE: skipped"
      exit 0
    fi
    make_linux_names
    truncate -s 16M stick.ntfs stick.fat
    mkntfs -q -F -Q stick.ntfs >/dev/null 2>&1
    mkfs.vfat stick.fat >/dev/null
    mkdir stick stick-fat
    trap 'umount "$work/stick" "$work/stick-fat" 2>/dev/null || true' EXIT
    ntfs-3g -o windows_names stick.ntfs stick || { echo "ntfs-3g cannot mount here: skipped"; exit 0; }
    fusefat -o rw+ stick.fat stick-fat >/dev/null 2>&1 || { echo "fusefat cannot mount here: skipped"; exit 0; }
    for stick in stick stick-fat; do
      "$salvor" recover names.ext4 $stick --log "$work/$stick.log" --engine "$engine" >run.txt 2>&1 ||
        { cat run.txt; fail "salvor recover into $stick failed"; }
      volume=$(find $stick -mindepth 2 -maxdepth 2 -type d -name 'Partition 1 *')
      # written|source|the sticks it holds for (FAT keeps a trailing dot or blank)
      while IFS='|' read -r written source sticks; do
        [[ " $sticks " == *" $stick "* ]] || continue
        [[ -f $volume/$written ]] || { find "$volume"; fail "no $written in $stick"; }
        cmp -s "$volume/$written" "src/$source" || fail "$written does not hold the content of $source in $stick"
      done <<'NAMES'
q_same.txt|q\same.txt|stick stick-fat
same.txt|same.txt|stick stick-fat
a_b.txt|a:b.txt|stick stick-fat
what_.txt|what?.txt|stick stick-fat
star_.txt|star*.txt|stick stick-fat
trail|trail.|stick
sp|sp |stick
_quoted_.txt|"quoted".txt|stick stick-fat
_lt_gt.txt|<lt>gt.txt|stick stick-fat
dir_colon/in_.txt|dir:colon/in?.txt|stick stick-fat
dots/x|dots../x|stick
NAMES
      iconv -f UTF-16LE -t UTF-8 $stick.log | grep -q 'refuses the name dir:colon: the folder is written as dir_colon' ||
        fail "the log does not say that the folder was renamed in $stick"
    done
    ;;
  device-names)
    # mtools refuses a bare device name: CON is copied as XON and renamed in the image.
    mkdir src
    for name in CON nul.txt aux.c com1.log 'Lpt9 .tar.gz'; do printf 'content of %s\n' "$name" >"src/$name"; done
    truncate -s 4M devices.fat
    mkfs.vfat devices.fat >/dev/null
    mcopy -i devices.fat src/CON ::XON
    for name in nul.txt aux.c com1.log 'Lpt9 .tar.gz'; do mcopy -i devices.fat "src/$name" "::$name"; done
    python3 - devices.fat <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(b"XON        ")
assert at >= 0 and data.find(b"XON        ", at + 1) < 0
data[at:at + 3] = b"CON"
open(sys.argv[1], "wb").write(data)
PY
    volume=$(recover devices.fat)
    for name in CON_ nul_.txt aux_.c com1_.log 'Lpt9_ .tar.gz'; do
      [[ -f $volume/$name ]] || { find "$volume"; fail "no $name"; }
    done
    [[ $(find "$volume" -type f | wc -l) -eq 5 ]] || { find "$volume"; fail "expected five files"; }
    check_report "$volume"
    ;;
  one-name-on-windows)
    mkdir -p src/Docs src/docs
    for name in 'a:b.txt' 'a_b.txt' 'Case.txt' 'case.txt' 'CASE.TXT' 'Docs/x' 'docs/y'; do
      printf 'content of %s\n' "$name" >"src/$name"
    done
    mkfs.ext4 -q -F -d src one.ext4 4M
    volume=$(recover one.ext4)
    # Which name keeps its spelling is the folder's order; the others are numbered.
    [[ $(find "$volume" -type f | wc -l) -eq 7 ]] || { find "$volume"; fail "expected seven files"; }
    [[ $(find "$volume" -type f -name '* (2).*' | wc -l) -eq 2 && $(find "$volume" -type f -name '* (3).*' | wc -l) -eq 1 ]] ||
      { find "$volume"; fail "not numbered as expected"; }
    check_report "$volume"
    ;;
  *) fail "unknown case" ;;
esac
echo "$case_name: ok"
