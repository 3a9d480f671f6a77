#!/usr/bin/env bash
# The first-run search of the launcher against the scan run's walk of the same tree (the walk
# phase of bench/scan's scan_bench), alternating runs over the warm tree; prints the medians
# and their ratio. The first-run search must not be slower than the scan run's walk.
#
# Usage: bench/launcher/run_bench.sh [TREE] [BUILD_DIR]      (RUNS=5 to change the run count)
# Needs: ninja -C BUILD_DIR firstrun_bench scan_bench dist/vlpro.dat
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-/tmp/vl-bench-tree}
build=${2:-$here/../../build}
runs=${RUNS:-5}
first=$build/bench/launcher/firstrun_bench
scan=$build/bench/scan/scan_bench
for b in "$first" "$scan"; do [ -x "$b" ] || { echo "build $(basename "$b") first" >&2; exit 1; }; done
. "$here/../scan/tree.sh"
ensure_tree "$tree"
"$first" "$tree" "$build/dist" >/dev/null   # warm the cache
f=() w=()
for _ in $(seq "$runs"); do
  f+=("$("$first" "$tree" "$build/dist" | awk '/^firstrun_s/ {print $2}')")
  w+=("$("$scan" "$tree" --program-folder "$build/dist" | awk '/^walk_s/ {print $2}')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mf=$(median "${f[@]}") mw=$(median "${w[@]}")
echo "first-run search ${mf}s, scan run's walk ${mw}s (median of $runs)"
awk -v a="$mf" -v b="$mw" 'BEGIN {printf "ratio first-run / scan walk: %.2f\n", a / b}'
