#!/usr/bin/env bash
# Recovers one image with salvor and with Debian's tsk_recover -e in one run and compares
# what each recovered: every content (by SHA-256, as a multiset) that tsk_recover wrote
# must be among salvor's. Prints the deleted files each found side by side, both times
# and their ratio.
#
#   peer_check.sh IMAGE [--salvor PATH_TO_SALVOR_COMMAND | --engine PATH_TO_ENGINE_RECOVER]
#
# With --salvor the `salvor recover` command is measured; with --engine (the default when
# no `salvor` is given) the engine alone through tools/engine_recover.
set -euo pipefail
image=${1:?usage: peer_check.sh IMAGE [--salvor CMD | --engine CMD]}
shift
here=$(cd "$(dirname "$0")/.." && pwd)
mode=engine tool="$here/build/native/bin/engine_recover"
while (($#)); do
  case $1 in
    --salvor) mode=salvor tool=$2; shift ;;
    --engine) mode=engine tool=$2; shift ;;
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
if [[ $mode == salvor ]]; then
  "$tool" recover "$image" "$work/salvor" >"$work/salvor.log" 2>&1
else
  "$tool" "$image" "$work/salvor" --orphans >"$work/salvor.log" 2>&1
fi
t2=$(now)

# Deleted files as The Sleuth Kit lists them, partition by partition.
for off in $offsets; do fls -r -d -p -o "$off" "$image" 2>/dev/null || true; done \
  | grep -v -E '\$OrphanFiles|\(realloc\)' | sed -E 's/^[^:]*:\s*//' | sort >"$work/tsk_deleted.txt"
grep '^deleted: ' "$work/salvor.log" | sed 's/^deleted: [^/]*\///' | sort >"$work/salvor_deleted.txt" || true

python3 - "$work/tsk" "$work/salvor" "$work/tsk_deleted.txt" "$work/salvor_deleted.txt" "$t0" "$t1" "$t2" <<'PY'
import collections, hashlib, os, sys
tsk, ours, tsk_del, our_del, t0, t1, t2 = sys.argv[1:]
def hashes(root):
    found = collections.Counter()
    where = {}
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            if os.path.islink(p) or not os.path.isfile(p):
                continue
            h = hashlib.sha256(open(p, "rb").read()).hexdigest()
            found[h] += 1
            where.setdefault(h, os.path.relpath(p, root))
    return found, where
a, where = hashes(tsk)
b, _ = hashes(ours)
missing = a - b
print(f"tsk_recover -e: {sum(a.values())} files; salvor: {sum(b.values())} files")
if missing:
    print(f"MISSING in salvor: {sum(missing.values())} contents, e.g.")
    for h in list(missing)[:20]:
        print(f"  {where[h]}")
else:
    print("every content tsk_recover wrote is among salvor's")
left = open(tsk_del).read().split("\n")
right = open(our_del).read().split("\n")
left = [x for x in left if x]
right = [x for x in right if x]
print(f"\ndeleted files: The Sleuth Kit {len(left)} | salvor {len(right)}")
for i in range(max(len(left), len(right))):
    l = left[i] if i < len(left) else ""
    r = right[i] if i < len(right) else ""
    print(f"  {l:<50} | {r}")
ta, tb = float(t1) - float(t0), float(t2) - float(t1)
print(f"\ntime: tsk_recover -e {ta:.3f} s, salvor {tb:.3f} s, ratio salvor/tsk {tb / ta if ta else float('nan'):.2f}")
sys.exit(1 if missing else 0)
PY
