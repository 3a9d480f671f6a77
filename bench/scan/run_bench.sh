#!/usr/bin/env bash
# Times a full search of the synthetic tree (walk and filter) against
#   find TREE -type f -printf '%s\n'
# over the same warm tree: a listing plus one size per file, the same system work as a scan.
# Runs alternate so both see the same cache state; prints the medians of wall and CPU time,
# their ratios and the peak memory per walked file. On a loaded machine the CPU ratio is the
# steadier figure.
#
# Usage: bench/scan/run_bench.sh [TREE] [BUILD_DIR]      (RUNS=7 to change the run count)
# The shipped scan registry of BUILD_DIR/dist is used when it has been built (ninja -C BUILD_DIR
# dist/vlpro.dat); otherwise the benchmark's built-in registry. PROGRAM_FOLDER=DIR picks another.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-/tmp/vl-bench-tree}
build=${2:-$here/../../build}
runs=${RUNS:-5}
bin=$build/bench/scan/scan_bench
[ -x "$bin" ] || { echo "build scan_bench first: ninja -C $build scan_bench" >&2; exit 1; }
. "$here/tree.sh"
ensure_tree "$tree"
program=${PROGRAM_FOLDER:-}
[ -z "$program" ] && [ -f "$build/dist/vlpro.dat" ] && program=$build/dist
extra=()
if [ -n "$program" ]; then
  extra=(--program-folder "$program")
  echo "scan registry of $program"
else
  echo "built-in scan registry (no $build/dist/vlpro.dat)"
fi

# Wall and CPU (user + system) seconds of one command, its output sent to $1: "wall cpu".
timed() {
  local t sink=$1
  shift
  t=$(mktemp)
  /usr/bin/time -f '%e %U %S' -o "$t" "$@" >"$sink"
  awk '{printf "%s %.2f\n", $1, $2 + $3}' "$t"
  rm -f "$t"
}
# Warm the cache with one of each.
find "$tree" -type f -printf '%s\n' >/dev/null
"$bin" "$tree" "${extra[@]}" >/dev/null

find_times=() scan_times=() find_cpu=() scan_cpu=() peaks=()
out=$(mktemp)
for ((i = 1; i <= runs; i++)); do
  read -r fw fc < <(timed /dev/null find "$tree" -type f -printf '%s\n')
  read -r sw sc < <(timed "$out" "$bin" "$tree" "${extra[@]}")
  find_times+=("$fw") find_cpu+=("$fc") scan_times+=("$sw") scan_cpu+=("$sc")
  peaks+=("$(awk '/peak_bytes_per_file/ {print $2}' "$out")")
  printf 'run %d: find %s s (cpu %s), scan %s s (cpu %s): %s\n' "$i" "$fw" "$fc" "$sw" "$sc" "$(tr '\n' ' ' <"$out")"
done
rm -f "$out"

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
mf=$(median "${find_times[@]}")
ms=$(median "${scan_times[@]}")
mp=$(median "${peaks[@]}")
mfc=$(median "${find_cpu[@]}")
msc=$(median "${scan_cpu[@]}")
printf 'median find %.3f s, median scan %.3f s, ratio %.2f (target at most 1.30)\n' "$mf" "$ms" "$(echo "$ms / $mf" | bc -l)"
printf 'median cpu: find %.2f s, scan %.2f s, ratio %.2f\n' "$mfc" "$msc" "$(echo "$msc / $mfc" | bc -l)"
printf 'median peak memory %.1f bytes per walked file (target at most 100)\n' "$mp"
