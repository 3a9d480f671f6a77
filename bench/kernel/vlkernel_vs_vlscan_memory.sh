#!/usr/bin/env bash
# Peak resident memory per found file of the main program's windows (start-up, wizard, scan
# window, report; bench/kernel/kernel_memory_bench) against vlscan, both on the synthetic tree
# of bench/scan, both with a Safe Search of that tree alone. Measured with /usr/bin/time -v.
#
# Usage: bench/kernel/vlkernel_vs_vlscan_memory.sh [TREE] [BUILD_DIR]   (FILES=N for a tree of N
# files instead of the benchmark's 500,000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(realpath -m "${1:-/tmp/vl-bench-tree}")
build=$(realpath "${2:-$here/../../build}")
dist=$build/dist
bench=$build/bench/kernel/kernel_memory_bench
[ -x "$dist/vlscan" ] && [ -x "$bench" ] || { echo "build vlscan and kernel_memory_bench first" >&2; exit 1; }
. "$here/../scan/tree.sh"
ensure_tree "$tree" ${FILES:+--files "$FILES" --folders "$((FILES / 10))"}

# Both programs keep their settings, registry and lock list away from the user's own; the
# tree is drive T: for both.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME/velmora" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# E: is an empty folder: each program's peak there is what it costs before it holds any file.
mkdir -p "$work/empty"
printf '[HKEY_CURRENT_USER\\Software\\Velmora\\Drives]\n"T"=sz:%s\n"T.Type"=dword:3\n"E"=sz:%s\n"E.Type"=dword:3\n' \
  "$tree" "$work/empty" >"$XDG_CONFIG_HOME/velmora/registry"
# The windows' program runs from a copy of the program folder, as vlkernel would.
program=$work/program
cp -r "$dist" "$program"
cp "$bench" "$program/"

peak() {   # peak resident KiB of a command; its standard output into $2
  /usr/bin/time -v -o "$work/time" "${@:3}" >"$2"
  awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time"
}
kernel_kb=$(peak x "$work/kernel.out" "$program/kernel_memory_bench" T)
kernel_files=$(tail -n 1 "$work/kernel.out")
scan_kb=$(peak x "$work/scan.json" "$dist/vlscan" -q --json --no-lock -d T)
scan_files=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(sum(len(s["files"]) for c in d["categories"] for s in c["scans"]))' "$work/scan.json")

printf 'tree %s: %s files under drive T:\n' "$tree" "$(find "$tree" -type f | wc -l)"
printf 'windows (vlkernel): peak %s KiB, %s found files, %.0f bytes per found file\n' \
  "$kernel_kb" "$kernel_files" "$(echo "$kernel_kb * 1024 / $kernel_files" | bc -l)"
printf 'vlscan:             peak %s KiB, %s found files, %.0f bytes per found file\n' \
  "$scan_kb" "$scan_files" "$(echo "$scan_kb * 1024 / $scan_files" | bc -l)"
printf 'ratio of peaks %.2f\n' "$(echo "$kernel_kb / $scan_kb" | bc -l)"
kernel_empty=$(peak x "$work/kernel-empty.out" "$program/kernel_memory_bench" E)
scan_empty=$(peak x "$work/scan-empty.json" "$dist/vlscan" -q --json --no-lock -d E)
printf 'above each program'"'"'s peak on an empty drive: windows %s KiB, vlscan %s KiB: the windows add %+.1f %%\n' \
  "$((kernel_kb - kernel_empty))" "$((scan_kb - scan_empty))" \
  "$(echo "($kernel_kb - $kernel_empty) * 100 / ($scan_kb - $scan_empty) - 100" | bc -l)"
