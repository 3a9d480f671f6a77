#!/usr/bin/env bash
# Counts vlscan's system calls with strace -c on two trees of 10,000 files in 100 folders: one
# whose files no scan claims (the cost of the walk, per walked file) and one whose files are all
# found (".tmp"); the difference per file is what a found file costs beyond the walk.
#
# Usage: bench/cli/syscalls.sh [PROGRAM_FOLDER...]     (several folders: side by side, e.g. before/after)
#        BENCH_DIR=/srv (default) holds the trees for the run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dists=("$@")
[ ${#dists[@]} -eq 0 ] && dists=("$here/../../build/dist")
# Outside the temporary folders, whose every file a scan claims.
mkdir -p "${BENCH_DIR:-/srv}"
work=$(mktemp -d -p "${BENCH_DIR:-/srv}" vl-syscalls.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
files=10000
for kind in plain found; do
  for ((d = 0; d < 100; d++)); do
    mkdir -p "$work/$kind/d$d"
    for ((f = 0; f < files / 100; f++)); do
      if [ $kind = plain ]; then n=f$f.txt; else n=f$f.tmp; fi
      printf 'x%d' $f >"$work/$kind/d$d/$n"
    done
  done
done

count() {   # total system calls of one run, and the three most frequent; the rows stay in calls.KIND
  local out=$work/strace.txt
  strace -c -f -o "$out" "$1/vlscan" -q --json --no-lock "$2" >/dev/null
  # Rows: % time, seconds, usecs/call, calls, [errors,] syscall.
  awk '/^-+/ {n++; next} n == 1 {print $4, $NF}' "$out" | sort -rn >"$work/calls.txt"
  sort -k2 "$work/calls.txt" >"$work/calls.$(basename "$2")"
  awk '$NF == "total" {print $4}' "$out" | tr -d '\n'
  printf ' (%s)\n' "$(grep -v total "$work/calls.txt" | head -4 | awk '{printf "%s %s, ", $2, $1}')"
}
for dist in "${dists[@]}"; do
  echo "== $dist"
  plain=$(count "$dist" "$work/plain")
  found=$(count "$dist" "$work/found")
  echo "  $files files, none found: $plain"
  echo "  $files files, all found:  $found"
  p=${plain%% *} f=${found%% *}
  printf '  per walked file %.2f, per found file beyond the walk %.4f\n' "$(echo "$p / $files" | bc -l)" \
    "$(echo "($f - $p) / $files" | bc -l)"
  # What a found file adds, call by call.
  join -1 2 -2 2 -a 2 -e 0 -o 0,1.1,2.1 "$work/calls.plain" "$work/calls.found" |
    awk '$3 != $2 {printf "    %-12s %+d\n", $1, $3 - $2}'
done
