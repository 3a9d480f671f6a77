#!/usr/bin/env bash
# Times a full search of the synthetic tree (walk and filter) against
#   find TREE -type f -printf '%s\n'
# over the same warm tree: a listing plus one size per file, the same system work as a scan.
# Runs alternate so both see the same cache state; prints the medians, their ratio and the
# peak memory per walked file.
#
# Usage: bench/scan/run_bench.sh [TREE] [BUILD_DIR]      (RUNS=7 to change the run count)
#        PROGRAM_FOLDER=build/dist to use the shipped scan registry instead of the built-in one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-/tmp/vl-bench-tree}
build=${2:-$here/../../build}
runs=${RUNS:-5}
bin=$build/bench/scan/scan_bench
[ -x "$bin" ] || { echo "build scan_bench first: ninja -C $build scan_bench" >&2; exit 1; }
if [ ! -f "$tree.complete" ]; then
  rm -rf "$tree"
  python3 "$here/make_tree.py" "$tree"
  touch "$tree.complete"
fi
extra=()
[ -n "${PROGRAM_FOLDER:-}" ] && extra=(--program-folder "$PROGRAM_FOLDER")

now() { date +%s.%N; }
# Warm the cache with one of each.
find "$tree" -type f -printf '%s\n' >/dev/null
"$bin" "$tree" "${extra[@]}" >/dev/null

find_times=() scan_times=() peaks=()
out=$(mktemp)
for ((i = 1; i <= runs; i++)); do
  t0=$(now); find "$tree" -type f -printf '%s\n' >/dev/null; t1=$(now)
  "$bin" "$tree" "${extra[@]}" >"$out"; t2=$(now)
  find_times+=("$(echo "$t1 - $t0" | bc -l)")
  scan_times+=("$(echo "$t2 - $t1" | bc -l)")
  peaks+=("$(awk '/peak_bytes_per_file/ {print $2}' "$out")")
  printf 'run %d: find %.3f s, scan %.3f s (%s)\n' "$i" "${find_times[-1]}" "${scan_times[-1]}" \
    "$(tr '\n' ' ' <"$out")"
done
rm -f "$out"

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
mf=$(median "${find_times[@]}")
ms=$(median "${scan_times[@]}")
mp=$(median "${peaks[@]}")
printf 'median find %.3f s, median scan %.3f s, ratio %.2f (target at most 1.30)\n' "$mf" "$ms" "$(echo "$ms / $mf" | bc -l)"
printf 'median peak memory %.1f bytes per walked file (target at most 100)\n' "$mp"
