#!/usr/bin/env bash
# Times vlscan's whole run (start-up, walk, filter, report tree, Tag Wizard, JSON report) on
# the synthetic tree of bench/scan against find TREE -type f -printf '%s\n' over the same warm
# tree. Runs alternate; prints the medians, their ratio and vlscan's peak memory per file.
#
# Usage: bench/cli/vlscan_vs_find.sh [TREE] [PROGRAM_FOLDER]     (RUNS=5 to change the count)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-/tmp/vl-bench-tree}
dist=${2:-$here/../../build/dist}
runs=${RUNS:-5}
[ -x "$dist/vlscan" ] || { echo "build vlscan first" >&2; exit 1; }
. "$here/../scan/tree.sh"
ensure_tree "$tree"
files=$(find "$tree" -type f | wc -l)
# vlscan keeps its settings and lock list away from the user's own.
export XDG_CONFIG_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

timed() {   # "wall cpu peak_kb" of a command, its output discarded
  local t
  t=$(mktemp)
  /usr/bin/time -f '%e %U %S %M' -o "$t" "$@" >/dev/null
  awk '{printf "%s %.2f %s\n", $1, $2 + $3, $4}' "$t"
  rm -f "$t"
}
find "$tree" -type f -printf '%s\n' >/dev/null
"$dist/vlscan" -q --json --no-lock "$tree" >/dev/null

fw=() vw=() peaks=()
for ((i = 1; i <= runs; i++)); do
  read -r a _ _ < <(timed find "$tree" -type f -printf '%s\n')
  read -r b c m < <(timed "$dist/vlscan" -q --json --no-lock "$tree")
  fw+=("$a") vw+=("$b") peaks+=("$m")
  printf 'run %d: find %s s, vlscan %s s (cpu %s s, peak %s KiB)\n' "$i" "$a" "$b" "$c" "$m"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
mf=$(median "${fw[@]}") mv=$(median "${vw[@]}") mp=$(median "${peaks[@]}")
printf '%d files: median find %.3f s, median vlscan %.3f s, ratio %.2f\n' "$files" "$mf" "$mv" "$(echo "$mv / $mf" | bc -l)"
printf 'vlscan peak resident memory %.0f KiB, %.1f bytes per file\n' "$mp" "$(echo "$mp * 1024 / $files" | bc -l)"
