#!/usr/bin/env bash
# Installs the suite for the current user from a build: the program folder in
# ~/.local/lib/velmora (writable, so the updater can replace its files), the commands in
# ~/.local/bin, the menu entry, icons and man pages under ~/.local/share, and the scheduled
# clean-up's user units (disabled; "vlscan --schedule daily" turns them on).
#
#   scripts/install.sh [BUILD_DIR]      install (default build/)
#   scripts/install.sh --uninstall      remove what the install put there (the settings stay;
#                                       the lists kept in the program folder go with it)
set -euo pipefail
source "$(dirname "$0")/layout.sh"

data=${XDG_DATA_HOME:-$HOME/.local/share}
lib=$HOME/.local/lib/velmora
bin=$HOME/.local/bin
units=$data/systemd/user

uninstall() {
  if command -v systemctl >/dev/null && systemctl --user is-enabled velmora-clean.timer >/dev/null 2>&1; then
    systemctl --user disable --now velmora-clean.timer || true
  fi
  rm -rf "$lib"
  rm -f "$bin/vlpro" "$bin/vlscan" "$units/velmora-clean.service" "$units/velmora-clean.timer" \
    "$data/applications/example.velmora.vlpro.desktop" "$data/metainfo/example.velmora.vlpro.metainfo.xml" \
    "$data/man/man1/vlscan.1.gz" "$data/man/man1/vlpro.1.gz"
  find "$data/icons/hicolor" -name 'example.velmora.vlpro.*' -delete 2>/dev/null || true
  refresh
}

refresh() {
  command -v update-desktop-database >/dev/null && update-desktop-database -q "$data/applications" 2>/dev/null || true
  command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t "$data/icons/hicolor" 2>/dev/null || true
  command -v systemctl >/dev/null && systemctl --user daemon-reload 2>/dev/null || true
}

if [ "${1:-}" = --uninstall ]; then
  uninstall
  echo "Velmora Professional was removed from $lib with the lock and exclusion lists kept there;" \
    "the settings in ${XDG_CONFIG_HOME:-$HOME/.config}/velmora stay."
  exit 0
fi
build=$(cd "${1:-$layout_source/build}" && pwd)

# A fresh copy: programs of an earlier install that this build no longer makes do not linger,
# while the files the suite wrote beside them (lock and exclusion lists) are kept.
kept=$(mktemp -d)
trap 'rm -rf "$kept"' EXIT
for name in hidlist.dat exclude.lst; do
  [ -f "$lib/$name" ] && cp -p "$lib/$name" "$kept/"
done
rm -rf "$lib"
stage_program_folder "$build" "$lib"
install -m 755 "$build/dist/zlibvl.so" "$lib/zlibvl.so"
# Beside the programs, which find it there; only an administrator can use it (through pkexec
# or sudo), since it deletes system files as root.
stage_system_helper "$build" "$lib/velmora-system-clean"
cp -p "$kept"/* "$lib/" 2>/dev/null || true

install -d -m 755 "$bin"
for name in vlpro vlscan; do
  if [ -x "$lib/$name" ]; then ln -sfn "$lib/$name" "$bin/$name"; else rm -f "$bin/$name"; fi
done
stage_desktop_files "$build" "$data"
# The menu entry names the program itself: ~/.local/bin need not be on the PATH.
entry=$data/applications/example.velmora.vlpro.desktop
[ -f "$entry" ] && sed -i "s|^Exec=vlpro$|Exec=\"$lib/vlpro\"|" "$entry"
stage_units "$units" "$lib/vlscan"
refresh

echo "Velmora Professional is installed in $lib."
[ -x "$lib/vlpro" ] || echo "This build has no launcher (vlpro) yet: no menu entry was installed."
case ":$PATH:" in *":$bin:"*) ;; *) echo "Add $bin to PATH to run vlscan by name." ;; esac
