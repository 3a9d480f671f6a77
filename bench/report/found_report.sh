#!/usr/bin/env bash
# A report of 200,000 found files: a temp folder that holds them all, searched by a Quick Search.
#  1. found_report_bench (RUNS times, medians): the walk and filter against the report's
#     building in processor and wall seconds, and the heap per found file that the run holds.
#  2. vlscan -m quick on the same folder as the system's temp folder: its peak resident memory
#     above the peak of a run over an empty temp folder, per found file, text and --json.
# Load on the machine changes the times, not the heap figures: the load average is printed.
#
# Usage: bench/report/found_report.sh [TREE] [BUILD_DIR]   (FILES=N for another size)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(realpath -m "${1:-/tmp/vl-found-tree}")
build=$(realpath "${2:-$here/../../build}")
runs=${RUNS:-5}
files=${FILES:-200000}
bench=$build/bench/report/found_report_bench
vlscan=$build/dist/vlscan
[ -x "$bench" ] && [ -x "$vlscan" ] || { echo "build found_report_bench and vlscan first" >&2; exit 1; }
if [ ! -f "$tree.complete" ]; then
  rm -rf "$tree"
  # Temp files as programs leave them: 1,000 to a folder, small, named like ~dfXXXX.tmp.
  python3 - "$tree" "$files" <<'EOF'
import os, random, sys
root, files = sys.argv[1], int(sys.argv[2])
rng = random.Random(18)
for n in range(files):
    folder = os.path.join(root, "tmp%04x" % (n // 1000))
    if n % 1000 == 0:
        os.makedirs(folder, exist_ok=True)
    fd = os.open(os.path.join(folder, "~df%05X%d.tmp" % (rng.randrange(1 << 20), n % 1000)), os.O_CREAT | os.O_WRONLY, 0o644)
    os.ftruncate(fd, rng.randrange(1, 65536))
    os.close(fd)
EOF
  touch "$tree.complete"
fi
echo "tree $tree: $(find "$tree" -type f | wc -l) files; load average $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for i in $(seq "$runs"); do "$bench" "$tree" --program-folder "$build/dist" >>"$work/bench.out"; done
pick() { grep "$1" "$work/bench.out" | awk -v f="$2" '{print $f}' | median; }
walk_cpu=$(pick '^walk_and_filter' 3); walk_wall=$(pick '^walk_and_filter' 5)
build_cpu=$(pick '^report_build' 3); build_wall=$(pick '^report_build' 5)
printf 'walk and filter: cpu %.3f s  wall %.3f s\n' "$walk_cpu" "$walk_wall"
printf 'report build:    cpu %.3f s  wall %.3f s  (%.2fx / %.2fx the walk)\n' "$build_cpu" "$build_wall" \
  "$(echo "$build_cpu / $walk_cpu" | bc -l)" "$(echo "$build_wall / $walk_wall" | bc -l)"
grep '^heap' "$work/bench.out" | tail -n 1

# vlscan: the tree is drive T: and the system's temp folder.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/velmora" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$work/empty"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[HKEY_CURRENT_USER\\Software\\Velmora\\Drives]\n"T"=sz:%s\n"T.Type"=dword:3\n"E"=sz:%s\n"E.Type"=dword:3\n' \
  "$tree" "$work/empty" >"$XDG_CONFIG_HOME/velmora/registry"
peak() {   # peak resident KiB of vlscan with TMPDIR=$1 and the options after it
  local tmp=$1
  shift
  TMPDIR=$tmp /usr/bin/time -f '%M' -o "$work/time" "$vlscan" -q -m quick --no-lock "$@" >"$work/out"
  cat "$work/time"
}
for form in text json; do
  opt=(); [ "$form" = json ] && opt=(--json)
  empty=$(for i in $(seq "$runs"); do peak "$work/empty" "${opt[@]}"; done | median)
  full=$(for i in $(seq "$runs"); do peak "$tree" "${opt[@]}"; done | median)
  if [ "$form" = json ]; then
    found=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(sum(len(s["files"]) for c in d["categories"] for s in c["scans"]))' "$work/out")
  fi
  printf 'vlscan %-4s peak %s KiB, empty run %s KiB: %.1f bytes per file of the tree\n' "$form" "$full" "$empty" \
    "$(echo "($full - $empty) * 1024 / $files" | bc -l)"
done
echo "vlscan --json listed $found found files"
