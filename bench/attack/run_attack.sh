#!/usr/bin/env bash
# Times the readers on the hostile inputs of make_inputs.py: `vlpack --list` on the 3 MB
# pack, and `vlscan` of an empty folder with the 160 KB temporary folder in its emulated
# registry. Each run is held to CPU_LIMIT seconds of processor time and MEM_LIMIT_MB of
# address space, so a reader that trusts its input is stopped rather than let loose on the
# machine; what stopped it is printed with the times.
#
# Usage: bench/attack/run_attack.sh [BUILD_DIR]      (CPU_LIMIT=60 MEM_LIMIT_MB=6144 by default)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
dist=$build/dist
cpu_limit=${CPU_LIMIT:-60}
mem_limit=$((${MEM_LIMIT_MB:-6144} * 1024))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make_inputs.py" "$work/in"

# Prints "wall W s, cpu C s, peak R MB, exit E" of one command run under the limits.
measure() {
  local t="$work/time" code
  (ulimit -t "$cpu_limit" -v "$mem_limit"; exec /usr/bin/time -f '%e %U %S %M' -o "$t" "$@") >/dev/null 2>"$work/err"
  code=$?
  # The last line of the time file: a non-zero status adds a line before it.
  tail -n 1 "$t" | awk -v code="$code" '{printf "wall %s s, cpu %.2f s, peak %.0f MB, exit %s\n", $1, $2 + $3, $4 / 1024, code}'
  tail -n 2 "$work/err" | cut -c 1-160 | sed 's/^/    /'
}

echo "vlpack --list of a 3 MB pack that inflates to 3 GB:"
measure "$dist/tools/vlpack" --list "$work/in/bomb.pak"

mkdir -p "$work/home" "$work/empty"
echo "vlscan of an empty folder, temporary folder a 160 KB path:"
HOME=$work/home XDG_CONFIG_HOME=$work/in/config XDG_DATA_HOME=$work/home/data \
  measure "$dist/vlscan" --no "$work/empty"

if [ -x "$build/bench/attack/path_bench" ]; then
  echo "path translation as the path grows:"
  "$build/bench/attack/path_bench"
fi
