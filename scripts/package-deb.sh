#!/usr/bin/env bash
# Builds the Debian package from a build: scripts/package-deb.sh [BUILD_DIR] [OUTPUT_DIR]
# (defaults: build/ and the build folder). The program folder is /usr/lib/velmora; vlscan
# (and vlpro, once the build has the launcher) are on the PATH through /usr/bin; zlib is the
# system's. The folder holds the package-managed mark, so the suite keeps the files it writes
# in each user's $XDG_DATA_HOME/velmora/ and the updater replaces nothing: the package manager
# updates it.
set -euo pipefail
source "$(dirname "$0")/layout.sh"

build=$(cd "${1:-$layout_source/build}" && pwd)
out=$(mkdir -p "${2:-$build}" && cd "${2:-$build}" && pwd)
version=$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' "$layout_source/CMakeLists.txt")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/velmora
lib=$root/usr/lib/velmora

stage_program_folder "$build" "$lib"
# The system clean-up helper where pkexec's policy names it, and the policy (polkit action
# example.velmora.clean-system-waste).
helper=$root/usr/libexec/velmora/velmora-system-clean
install -d -m 755 "$root/usr/libexec" "$root/usr/libexec/velmora"
stage_system_helper "$build" "$helper"
install -D -m 644 "$layout_source/packaging/example.velmora.clean-system-waste.policy" \
  "$root/usr/share/polkit-1/actions/example.velmora.clean-system-waste.policy"
# Symbols and debug sections go; the version notes stay (they are loaded sections).
for file in $(layout_programs "$build") lib3dorlunde.so tools/vlregc tools/vlpack tools/qnlc; do
  strip --strip-unneeded --remove-section=.comment "$lib/$file"
done
strip --strip-unneeded --remove-section=.comment "$helper"
chmod 644 "$lib/lib3dorlunde.so"
ln -s "../$multiarch/libz.so.1" "$lib/zlibvl.so"
printf '%s\n' "Installed by the velmora package: files the suite writes live in ~/.local/share/velmora/." \
  >"$lib/package-managed"
chmod 644 "$lib/package-managed"

install -d -m 755 "$root/usr/bin"
for name in vlpro vlscan; do
  [ -x "$lib/$name" ] && ln -s "../lib/velmora/$name" "$root/usr/bin/$name"
done
stage_desktop_files "$build" "$root/usr/share"
stage_units "$root/usr/lib/systemd/user" /usr/bin/vlscan

doc=$root/usr/share/doc/velmora
install -d -m 755 "$doc"
cat >"$doc/copyright" <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Velmora Professional
Source: http://www.velmora.example/

Files: *
Copyright: 2026 Pellacor Software
License: proprietary
 All rights reserved.
COPYRIGHT
chmod 644 "$doc/copyright"
{
  echo "velmora ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version, built from the project's own sources."
  echo
  echo " -- Velmora Professional builders <builds@velmora.example>  $(date -R -d @"$(stat -c %Y "$build/dist/vlscan")")"
} | gzip -9n >"$doc/changelog.gz"
chmod 644 "$doc/changelog.gz"

# Library dependencies as the binaries need them; the private library is the package's own.
install -d -m 755 "$root/DEBIAN"
shlibs=$(cd "$work" && mkdir -p debian && : >debian/control &&
  dpkg-shlibdeps -O -l"$lib" --ignore-missing-info \
    $(for f in $(layout_programs "$build") lib3dorlunde.so tools/vlregc tools/vlpack tools/qnlc; do
      echo "$lib/$f"; done) "$helper" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
# zlib is loaded at run time (zlibvl.so), so it is named even where no binary links it.
depends=${shlibs:-zlib1g}
[[ $depends == *zlib1g* ]] || depends="$depends, zlib1g"
# libgit2 is named by the package that holds the library the build linked, whatever its version.
if [[ $depends != *libgit2* ]]; then
  gitlib=$(readlink -f "$(pkg-config --variable=libdir libgit2)/libgit2.so")
  gitpkg=$(dpkg-query -S "$gitlib" 2>/dev/null | head -n1 | cut -d: -f1)
  [[ -n $gitpkg ]] && depends="$depends, $gitpkg"
fi
cat >"$root/DEBIAN/control" <<CONTROL
Package: velmora
Version: $version
Architecture: $arch
Maintainer: Velmora Professional builders <builds@velmora.example>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Recommends: xdg-utils, pkexec
Suggests: systemd
Section: utils
Priority: optional
Homepage: http://www.velmora.example/
Description: desktop clean-up suite: finds waste files and cleans them up safely
 Velmora Professional scans the drives for waste files (temporary files,
 caches, partial downloads, crash dumps, old logs and backups), shows a report
 in which every file carries a safety percentage and a Free, Delete or Lock
 tag, tags in bulk with a Tag Wizard, and moves Delete-tagged files to the
 Trash.
 .
 The package holds the desktop programs, the command-line scanner vlscan,
 systemd user units for scheduled clean-ups (disabled until
 "vlscan --schedule daily" turns them on) and velmora-system-clean, which
 deletes the system's waste (downloaded packages, archived journals, rotated
 logs, crash dumps, old files in /var/tmp) as root once polkit has asked for
 the administrator's password.
CONTROL
# man keeps formatted copies of the pages it has shown (systemd-analyze verify shows them
# too); they go with the pages. A prerm, not a postrm: with no postrm and no conffiles dpkg
# forgets the package on remove, so nothing of it stays behind.
cat >"$root/DEBIAN/prerm" <<'PRERM'
#!/bin/sh
set -e
if [ "$1" = remove ]; then
  rm -f /var/cache/man/cat1/vlscan.1.gz /var/cache/man/cat1/vlpro.1.gz \
    /var/cache/man/*/cat1/vlscan.1.gz /var/cache/man/*/cat1/vlpro.1.gz
fi
PRERM
chmod 755 "$root/DEBIAN/prerm"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb=$out/velmora_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
