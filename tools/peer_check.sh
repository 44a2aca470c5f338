#!/usr/bin/env bash
# Recovers one image with `salvor recover` and with Debian's tsk_recover -e in one run and
# compares what each recovered: every content (by SHA-256, as a multiset) that tsk_recover
# wrote must be among salvor's. Lists the deleted files The Sleuth Kit knows beside what
# salvor recovered at the same path, and prints both times and their ratio.
#
#   peer_check.sh IMAGE [--salvor PATH] [--engine PATH] [--engine-alone PATH]
#
# By default the tools of build/native: the `salvor` command with the Sleuth Kit engine.
# --engine-alone measures tools/engine_recover (the engine without the plug-in) instead.
set -euo pipefail
image=${1:?usage: peer_check.sh IMAGE [--salvor PATH] [--engine PATH] [--engine-alone PATH]}
shift
here=$(cd "$(dirname "$0")/.." && pwd)
salvor=$here/build/native/bin/salvor engine=$here/build/native/engines/tsk/libkqdemo.so alone=""
while (($#)); do
  case $1 in
    --salvor) salvor=$2; shift ;;
    --engine) engine=$2; shift ;;
    --engine-alone) alone=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }

# tsk_recover reads one file system: once for each partition mmls lists.
offsets=$(mmls -a "$image" 2>/dev/null | awk '/^[0-9]+:/ {print $3 + 0}' || true)
[[ -z $offsets ]] && offsets=0
t0=$(now)
for off in $offsets; do
  tsk_recover -e -o "$off" "$image" "$work/tsk/$off" >>"$work/tsk.log" 2>&1 || true
done
t1=$(now)
if [[ -n $alone ]]; then
  label="engine alone"
  "$alone" "$image" "$work/salvor" --orphans >"$work/salvor.log" 2>&1 || true
  volume_depth=1 orphans=1  # OUT/volume/path
else
  label="salvor recover"
  "$salvor" recover "$image" "$work/salvor" --engine "$engine" --log "$work/salvor_run.log" >"$work/salvor.log" 2>&1 || true
  volume_depth=2 orphans=0  # OUT/Recovered …/volume/path
fi
t2=$(now)

# Deleted regular files as The Sleuth Kit lists them, partition by partition: "offset<TAB>path".
for off in $offsets; do
  fls -r -d -p -o "$off" "$image" 2>/dev/null | grep -E '^(r/.|./r) ' | grep -v -E '\$OrphanFiles|\(realloc\)' \
    | sed -E 's/^[^:]*:\s*//' | sed "s/^/$off\t/" || true
done >"$work/tsk_deleted.txt"

python3 - "$work" "$volume_depth" "$label" "$orphans" "$t0" "$t1" "$t2" <<'PY'
import collections, hashlib, os, sys
work, depth, label = sys.argv[1], int(sys.argv[2]), sys.argv[3]
orphans_searched = sys.argv[4] == "1"
t0, t1, t2 = map(float, sys.argv[5:])
def digest(p):
    h = hashlib.sha256()
    with open(p, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()
def files(root):
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            if not os.path.islink(p) and os.path.isfile(p):
                yield p
tsk_root, our_root = os.path.join(work, "tsk"), os.path.join(work, "salvor")
theirs, named, where = collections.Counter(), collections.Counter(), {}
tsk_pairs = collections.defaultdict(set)  # partition offset -> (path, content) tsk_recover wrote
for p in files(tsk_root):
    h = digest(p)
    theirs[h] += 1
    if "$OrphanFiles" not in os.path.relpath(p, tsk_root).split(os.sep):
        named[h] += 1
    where.setdefault(h, os.path.relpath(p, tsk_root))
    off, *inside = os.path.relpath(p, tsk_root).split(os.sep)
    tsk_pairs[off].add(("/".join(inside), h))
ours = collections.Counter()
our_pairs = collections.defaultdict(set)  # salvor's volume folder -> (path, content)
for p in files(our_root):
    h = digest(p)
    ours[h] += 1
    parts = os.path.relpath(p, our_root).split(os.sep)
    our_pairs[os.sep.join(parts[:depth])].add(("/".join(parts[depth:]), h))
# Each partition is the volume folder that shares the most (path, content) pairs with it.
volume_of, taken = {}, set()
for off, pairs in sorted(tsk_pairs.items(), key=lambda kv: -len(kv[1])):
    best = max((v for v in our_pairs if v not in taken), key=lambda v: len(pairs & our_pairs[v]), default=None)
    if best is not None:
        volume_of[off] = best
        taken.add(best)
# The command-line recovery does not ask for orphaned files (the plug-in's default): there
# only the files tsk_recover found by their names must be among salvor's.
required = theirs if orphans_searched else named
missing = required - ours
orphans_missing = (theirs - ours) - missing
print(f"tsk_recover -e: {sum(theirs.values())} files ({sum(theirs.values()) - sum(named.values())} orphaned); "
      f"{label}: {sum(ours.values())} files")
if missing:
    print(f"MISSING in salvor: {sum(missing.values())} contents, e.g.")
    for h in list(missing)[:20]:
        print(f"  {where[h]}")
else:
    print("every content tsk_recover wrote" + ("" if orphans_searched else " by a name") + " is among salvor's")
if orphans_missing:
    print(f"not searched: {sum(orphans_missing.values())} contents only tsk_recover's $OrphanFiles hold")

deleted = [line.split("\t", 1) for line in open(os.path.join(work, "tsk_deleted.txt")).read().splitlines() if "\t" in line]
print(f"\ndeleted entries The Sleuth Kit lists: {len(deleted)}")
print(f"  {'The Sleuth Kit (partition offset: path)':<60} | {label} at that path")
found = 0
for off, path in deleted:
    theirs_file = os.path.join(tsk_root, off, path)
    ours_there = [h for q, h in our_pairs.get(volume_of.get(off), ()) if q == path]
    if not ours_there:
        right = "-"
    elif os.path.isfile(theirs_file):
        right = "same content" if digest(theirs_file) in ours_there else "other content"
    else:
        right = "recovered (tsk_recover wrote nothing)"
    found += right != "-"
    print(f"  {off + ': ' + path:<60} | {right}")
print(f"  {label} recovered {found} of them at their path")
ta, tb = t1 - t0, t2 - t1
print(f"\ntime: tsk_recover -e {ta:.3f} s, {label} {tb:.3f} s, ratio salvor/tsk {tb / ta if ta else float('nan'):.2f}")
sys.exit(1 if missing else 0)
PY
