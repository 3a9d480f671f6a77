#!/usr/bin/env bash
# The end-to-end test of the installed suite on a real (virtual) desktop: an X server of its
# own, a private D-Bus session and the accessibility bus, driven by desktop_e2e.py.
#
#   tests/e2e/desktop_e2e.sh BUILD_DIR            the whole walk through the windows
#   tests/e2e/desktop_e2e.sh BUILD_DIR --scale 2  the same at twice the scale (QT_SCALE_FACTOR),
#                                                 on a screen twice as large
#   tests/e2e/desktop_e2e.sh BUILD_DIR --dump     the accessible buttons of the set-up wizard and
#                                                 the report window, then the end
#
# Screenshots of each step go to BUILD_DIR/e2e-shots/ (BUILD_DIR/e2e-shots-2x/ at the scale of
# 2). VL_E2E_DISPLAY is the first X display number tried (a free one is taken from there on).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: desktop_e2e.sh BUILD_DIR [--dump]}" && pwd)
shift

work=$(mktemp -d "${TMPDIR:-/tmp}/vl-e2e-XXXXXX")
cleanup() {
  # Folders the programs made read-only must not stop the clean-up.
  chmod -R u+rwX "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The accessibility bus and the session's sockets live in the test's own runtime folder.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run

scale=1
for ((i = 1; i <= $#; i++)); do
  if [ "${!i}" = --scale ]; then next=$((i + 1)); scale=${!next}; fi
done
shots=$build/e2e-shots
[ "$scale" = 1 ] || shots=$build/e2e-shots-${scale}x

xvfb-run -a -n "${VL_E2E_DISPLAY:-99}" -s "-screen 0 $((1280 * scale))x$((1024 * scale))x24 -nolisten tcp" \
  dbus-run-session -- /usr/bin/python3 "$here/desktop_e2e.py" --build "$build" --work "$work" --shots "$shots" "$@"
