# Sourced by the benchmark scripts: makes the synthetic tree once and remembers that it is whole,
# so an interrupted generation is started again rather than measured.
# Usage: ensure_tree TREE [make_tree.py options...]
ensure_tree() {
  local tree=$1; shift
  [ -f "$tree.complete" ] && return 0
  rm -rf "$tree"
  python3 "$(dirname "${BASH_SOURCE[0]}")/make_tree.py" "$tree" "$@"
  touch "$tree.complete"
}
