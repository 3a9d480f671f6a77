#!/usr/bin/env bash
# Runs a command beside a system bus and a polkitd of its own, leaving the machine's as they are:
#
#   tests/removal/private_polkit.sh ACTIONS RULES -- COMMAND [ARGUMENTS...]
#
# In a mount namespace of its own, /run is an empty tmpfs where a dbus-daemon started with the
# configuration below listens at the system bus's usual address (pkexec, being setuid, takes no
# other), and polkitd on that bus reads its actions from the folder ACTIONS and its rules from
# the folder RULES only (each bound over the system's folder inside the namespace; "-" keeps the
# system's actions). The command's exit status is the script's; 77 when this machine cannot give
# it a namespace, a bus or polkitd, with the reason on standard error.
set -euo pipefail

skip() {
  echo "private_polkit: cannot run here: $*" >&2
  exit 77
}

if [ "${1-}" != --inside ]; then
  [ "$#" -ge 4 ] && [ "$3" = -- ] || { echo "usage: $0 ACTIONS RULES -- COMMAND..." >&2; exit 2; }
  [ "$(id -u)" -eq 0 ] || skip "it must run as root (it mounts over the polkit folders)"
  for tool in unshare dbus-daemon dbus-send pkexec; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/deps.sh installs it)"
  done
  unshare -m --propagation private true 2>/dev/null || skip "unshare -m is not permitted (no private mount namespace)"
  exec unshare -m --propagation private -- "$0" --inside "$@"
fi
shift
actions=$1 rules=$2
shift 3

polkitd=
for candidate in /usr/lib/polkit-1/polkitd /usr/libexec/polkitd /usr/libexec/polkit-1/polkitd; do
  [ -x "$candidate" ] && { polkitd=$candidate; break; }
done
[ -n "$polkitd" ] || skip "polkitd is not installed (scripts/deps.sh installs it)"

work=$(mktemp -d)
chmod 755 "$work"
bus= authority=
finish() {
  local status=$?
  [ -n "$authority" ] && kill "$authority" 2>/dev/null && wait "$authority" 2>/dev/null
  [ -n "$bus" ] && kill "$bus" 2>/dev/null && wait "$bus" 2>/dev/null
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

mount -t tmpfs -o mode=755 velmora-run /run
mkdir -m 755 /run/dbus "$work/none"
# Only bound over, never made: the machine's folders stay as they are.
for folder in /usr/share/polkit-1/actions /etc/polkit-1/rules.d; do
  [ -d "$folder" ] || skip "$folder is missing (polkitd is not installed whole)"
done
[ "$actions" = - ] || mount --bind "$actions" /usr/share/polkit-1/actions
mount --bind "$rules" /etc/polkit-1/rules.d
# The rules the system's packages bring would answer before ours.
[ -d /usr/share/polkit-1/rules.d ] && mount --bind "$work/none" /usr/share/polkit-1/rules.d

cat >"$work/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile --nosyslog 2>"$work/bus.log" &
bus=$!
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket
for _ in $(seq 100); do
  [ -S /run/dbus/system_bus_socket ] && break
  sleep 0.1
done
[ -S /run/dbus/system_bus_socket ] || skip "dbus-daemon did not start"

"$polkitd" --no-debug 2>"$work/polkitd.log" &
authority=$!
owned() {
  dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.PolicyKit1 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 100); do
  owned && break
  sleep 0.1
done
owned || skip "polkitd did not take its name on the bus: $(tail -n 3 "$work/polkitd.log")"

set +e
"$@"
