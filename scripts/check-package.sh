#!/usr/bin/env bash
# Builds the Debian package of a build and checks it as a system meets it:
#   scripts/check-package.sh [BUILD_DIR]
# lintian finds no error or warning in it; apt-get installs it; pkaction lists its polkit
# action, asked of a polkitd of its own (tests/removal/private_polkit.sh) that reads the
# installed actions. The package is removed again unless it was installed before.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source/build}" && pwd)
action=example.velmora.clean-system-waste
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

deb=$("$source/scripts/package-deb.sh" "$build")
lintian --fail-on error,warning "$deb"

installed_before=no
dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q "install ok installed" && installed_before=yes
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
remove() {
  [ "$installed_before" = yes ] || DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq velmora >/dev/null
}
trap remove EXIT

rules=$(mktemp -d)
chmod 755 "$rules"
status=0
listed=$($sudo "$source/tests/removal/private_polkit.sh" - "$rules" -- \
  pkaction --verbose --action-id "$action" 2>&1) || status=$?
rmdir "$rules"
if [ "$status" -eq 77 ]; then
  echo "check-package: SKIPPED the pkaction check: $listed" >&2
  exit 0
fi
echo "$listed"
[ "$status" -eq 0 ] || { echo "check-package: pkaction failed ($status)" >&2; exit 1; }
for expected in "$action:" "implicit active:   auth_admin_keep" \
                "org.freedesktop.policykit.exec.path -> /usr/libexec/velmora/velmora-system-clean"; do
  grep -qF -- "$expected" <<<"$listed" || { echo "check-package: pkaction does not list \"$expected\"" >&2; exit 1; }
done
[ -x /usr/libexec/velmora/velmora-system-clean ] && [ "$(/usr/libexec/velmora/velmora-system-clean --root)" = / ] ||
  { echo "check-package: the installed helper does not serve /" >&2; exit 1; }
echo "check-package: lintian clean, installed, $action listed"
