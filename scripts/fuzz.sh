#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers (fuzz/) with clang in their own build folder,
# replays the inputs that once found faults, and runs every target on its corpus for a fixed
# time, as many at once as there are processors. Prints one line per target: executions,
# coverage (cov: edges, ft: features), corpus size, the slowest input's time, the peak memory
# and the findings. Fails when a target finds
# something; its input is kept under BUILD/fuzz/artifacts/TARGET/.
#
# Usage: scripts/fuzz.sh [BUILD_DIR] [SECONDS] [TARGET...]   (build-fuzz, 10 s, every target)
#        RUNS=N scripts/fuzz.sh ...   runs each target for N executions instead (long runs by hand)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
seconds=${2:-10}
shift $(($# < 2 ? $# : 2))

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL_FUZZ=ON -DVL_ENGINE_ONLY=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target fuzz -j "$(nproc)"
# Inputs kept under fuzz/regressions/TARGET/ are replayed first; without any there is nothing to run.
if compgen -G "$root/fuzz/regressions/*/*" >/dev/null; then
  ctest --test-dir "$build" --output-on-failure -R '_regressions$'
fi

targets=("$@")
if ((${#targets[@]} == 0)); then
  for t in "$build"/fuzz/fuzz_*; do [ -x "$t" ] && targets+=("$(basename "$t")"); done
fi
limit=(-max_total_time="$seconds")
[ -n "${RUNS:-}" ] && limit=(-runs="$RUNS")

run_one() {
  local t=$1 work="$build/fuzz/work/$1" artifacts="$build/fuzz/artifacts/$1" log="$build/fuzz/logs/$1.log"
  local dict=()
  [ -f "$root/fuzz/dictionaries/$1.dict" ] && dict=(-dict="$root/fuzz/dictionaries/$1.dict")
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  # -timeout and the memory limits make a unit that runs away a finding of its own.
  "$build/fuzz/$t" "${limit[@]}" "${dict[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" "$build/fuzz/corpus/$t" >"$log" 2>&1
  echo $? >"$log.status"
}

for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
  run_one "$t" &
done
wait

failed=0
for t in "${targets[@]}"; do
  log="$build/fuzz/logs/$t.log"
  status=$(cat "$log.status")
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  line=$(grep -E '^#[0-9]+.*(cov|ft):' "$log" | tail -n 1 || true)
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$line")
  ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$line")
  corp=$(sed -nE 's/.*corp: ([0-9]+\/[0-9a-zA-Z]+).*/\1/p' <<<"$line")
  slowest=$(awk '/stat::slowest_unit_time_sec/ {print $2}' "$log")
  rss=$(awk '/stat::peak_rss_mb/ {print $2}' "$log")
  findings=$(find "$build/fuzz/artifacts/$t" -type f | wc -l)
  printf '%-24s %10s runs  cov %5s  ft %5s  corpus %-10s slowest %3s s  rss %4s MB  findings %s\n' "$t" \
    "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "${slowest:-?}" "${rss:-?}" "$findings"
  if [ "$status" != 0 ]; then
    failed=1
    echo "  $t failed (exit $status); see $log" >&2
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -n 5 | sed 's/^/    /' >&2
  fi
done
exit $failed
