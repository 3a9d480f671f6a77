#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the suite need (only the missing ones).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-base-dev-tools libqt6svg6-dev zlib1g-dev shared-mime-info
          xdg-utils xvfb xauth python3 trash-cli libglib2.0-bin dbus-daemon
          libtomlplusplus-dev libcli11-dev nlohmann-json3-dev e2fsprogs time bc
          clang libclang-rt-14-dev desktop-file-utils appstream lintian systemd dpkg-dev strace fd-find
          dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0 imagemagick liburing-dev
          polkitd pkexec util-linux libgit2-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
