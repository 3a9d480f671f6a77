#!/usr/bin/env bash
# The whole vlscan run on the synthetic tree of bench/scan (500,000 files in 50,000 folders), side
# by side with find TREE -type f -printf '%s\n' and fd -HI -j2 (Debian's fd-find), each run
# alternating with the others:
#   - cold: the page cache is dropped before every run (needs root: /proc/sys/vm/drop_caches);
#   - warm: the same after one run of each;
# vlscan with its read-ahead helpers and with --no-prefetch. Prints the median wall and processor
# times of RUNS runs (5 unless set) and the ratios to find, then vlscan's peak memory above its
# peak on an empty folder, per walked file, for the text and the JSON report, and checks that the
# JSON report is the same with the helpers on and off.
#
# Usage: bench/cli/cold_vs_find.sh [TREE] [PROGRAM_FOLDER]
# The tree must lie outside the temporary folders (every file there is waste): /srv by default.
# MODES="cold warm" (the default) picks the timed runs; MODES= measures only the memory. A TREE
# that does not exist is made with TREE_OPTIONS (make_tree.py's, e.g. "--waste-scale 2.7" for a
# tree where about 5 % of the files are found).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-/srv/vl-bench-tree}
dist=${2:-$here/../../build/dist}
runs=${RUNS:-5}
[ -x "$dist/vlscan" ] || { echo "build vlscan first" >&2; exit 1; }
. "$here/../scan/tree.sh"
ensure_tree "$tree" ${TREE_OPTIONS:-}
fd=$(command -v fdfind || command -v fd || true)
files=$(find "$tree" -type f | wc -l)
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
trap 'rm -rf "$work"' EXIT

drop() {
  sync
  if ! echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then
    echo "cannot drop the page cache (not root?): the cold figures would be warm ones" >&2
    exit 1
  fi
}
timed() {   # "wall cpu peak_kib" of a command, its output discarded
  local t=$work/time
  /usr/bin/time -f '%e %U %S %M' -o "$t" "$@" >/dev/null
  awk '{printf "%s %.2f %s\n", $1, $2 + $3, $4}' "$t"
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

names=(find vlscan "vlscan --no-prefetch")
commands=("find $tree -type f -printf %s\\n" "$dist/vlscan -q --json --no-lock $tree"
          "$dist/vlscan -q --json --no-lock --no-prefetch $tree")
if [ -n "$fd" ]; then
  names+=("fd -HI -j2")
  commands+=("$fd -HI -j2 . $tree")
else
  echo "fd not found (apt-get install fd-find): left out" >&2
fi

for mode in ${MODES-cold warm}; do
  declare -A wall=() cpu=()
  [ $mode = warm ] && for c in "${commands[@]}"; do $c >/dev/null; done
  for ((i = 1; i <= runs; i++)); do
    for k in "${!names[@]}"; do
      [ $mode = cold ] && drop
      # find's format needs its own quoting; the others split on blanks.
      if [ $k -eq 0 ]; then read -r w c _ < <(timed find "$tree" -type f -printf '%s\n')
      else read -r w c _ < <(timed ${commands[$k]}); fi
      wall[$k]+="$w " cpu[$k]+="$c "
    done
  done
  echo "== $mode cache, $files files, medians of $runs runs"
  fw=$(median ${wall[0]}) fc=$(median ${cpu[0]})
  for k in "${!names[@]}"; do
    mw=$(median ${wall[$k]}) mc=$(median ${cpu[$k]})
    printf '  %-22s wall %7.2f s (%.2f x find)   processor %6.2f s (%.2f x find)\n' "${names[$k]}" "$mw" \
      "$(echo "$mw / $fw" | bc -l)" "$mc" "$(echo "$mc / $fc" | bc -l)"
  done
done

# Memory: the peak above the peak of a run over an empty folder.
mkdir -p "$work/empty"
for format in text json; do
  flag=() && [ $format = json ] && flag=(--json)
  read -r _ _ base < <(timed "$dist/vlscan" -q --no-lock "${flag[@]}" "$work/empty")
  read -r _ _ peak < <(timed "$dist/vlscan" -q --no-lock "${flag[@]}" "$tree")
  found=$("$dist/vlscan" -q --no-lock --json "$tree" | grep -c '"host_path"' || true)
  printf '  %-5s report: peak %d KiB above the empty run: %.1f bytes per walked file (%d found)\n' "$format" \
    $((peak - base)) "$(echo "($peak - $base) * 1024 / $files" | bc -l)" "$found"
done

# The helpers only warm the cache: the results are the same with them and without.
strip() { grep -v '"total_time"\|"average_files_per_second"\|"free"\|"used"'; }
"$dist/vlscan" -q --json --no-lock "$tree" | strip >"$work/on.json"
"$dist/vlscan" -q --json --no-lock --no-prefetch "$tree" | strip >"$work/off.json"
if cmp -s "$work/on.json" "$work/off.json"; then echo "  JSON with and without the helpers: identical"
else echo "  JSON with and without the helpers: DIFFERENT"; diff "$work/on.json" "$work/off.json" | head; fi
