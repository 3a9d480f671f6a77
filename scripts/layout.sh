# The install layout shared by scripts/install.sh (per user) and scripts/package-deb.sh (the
# Debian package): what goes where from one build. Sourced, not run.
#
# stage_program_folder BUILD DEST     the program folder: the programs the build made (vlpro
#                                     when the launcher is built), the library, the data files,
#                                     the tools; never the files the suite writes beside them
# stage_desktop_files BUILD SHARE     desktop entry, AppStream metainfo, hicolor icons, man pages
# stage_units DEST VLSCAN             velmora-clean.service and .timer running VLSCAN
# stage_system_helper BUILD FILE      velmora-system-clean, the helper that deletes system waste
#                                     as root, refused unless its allow-list serves "/"

layout_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

layout_programs() {
  local dist=$1/dist name
  for name in vlpro vlkernel quenlo vlscan; do
    [ -x "$dist/$name" ] && echo "$name"
  done
  return 0
}

stage_program_folder() {
  local dist=$1/dist dest=$2 name
  [ -x "$dist/vlscan" ] || { echo "layout: $dist holds no build (run scripts/build.sh $1 first)" >&2; return 1; }
  install -d -m 755 "$dest" "$dest/tools"
  for name in $(layout_programs "$1"); do
    install -m 755 "$dist/$name" "$dest/$name"
  done
  install -m 644 "$dist/lib3dorlunde.so" "$dest/lib3dorlunde.so"
  for name in vlpro.pak vlpro.dat vlreg.dat history.txt vlpro.html; do
    install -m 644 "$dist/$name" "$dest/$name"
  done
  for name in vlregc vlpack qnlc; do
    install -m 755 "$dist/tools/$name" "$dest/tools/$name"
  done
}

stage_desktop_files() {
  local build=$1 share=$2 page
  install -d -m 755 "$share/man/man1"
  for page in vlscan vlpro; do
    [ "$page" = vlpro ] && [ ! -x "$build/dist/vlpro" ] && continue
    gzip -9n <"$layout_source/packaging/$page.1" >"$share/man/man1/$page.1.gz"
    chmod 644 "$share/man/man1/$page.1.gz"
  done
  # The menu entry starts the launcher: without it there is nothing for the menu to show.
  [ -x "$build/dist/vlpro" ] || return 0
  install -D -m 644 "$layout_source/packaging/example.velmora.vlpro.desktop" \
    "$share/applications/example.velmora.vlpro.desktop"
  install -D -m 644 "$layout_source/packaging/example.velmora.vlpro.metainfo.xml" \
    "$share/metainfo/example.velmora.vlpro.metainfo.xml"
  (cd "$build/share/icons" && find hicolor -type f) | while read -r icon; do
    install -D -m 644 "$build/share/icons/$icon" "$share/icons/$icon"
  done
}

stage_units() {
  local dest=$1 vlscan=$2 word
  # One ExecStart word: quoted, "\" and '"' escaped, "%" doubled, as vlscan --schedule writes it.
  word=$(printf '%s' "$vlscan" | sed -e 's/[\\"]/\\&/g' -e 's/%/%%/g')
  install -d -m 755 "$dest"
  sed "s|@VLSCAN@|\"${word//|/\\|}\"|" "$layout_source/packaging/velmora-clean.service.in" >"$dest/velmora-clean.service"
  install -m 644 "$layout_source/packaging/velmora-clean.timer" "$dest/velmora-clean.timer"
  chmod 644 "$dest/velmora-clean.service"
}

stage_system_helper() {
  local helper=$1/dist/velmora-system-clean dest=$2 root
  [ -x "$helper" ] || { echo "layout: $helper is missing" >&2; return 1; }
  # The root is compiled in: a helper built for the tests' folder must never be installed.
  root=$("$helper" --root)
  [ "$root" = / ] || { echo "layout: $helper serves $root, not /; build with -DVL_SYSTEM_ROOT=/" >&2; return 1; }
  install -D -m 755 "$helper" "$dest"
}
