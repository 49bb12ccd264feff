#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the program.
# Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-qpa-plugins libgl-dev qt6-translations-l10n libfontconfig-dev libxcb1-dev libx11-dev
  libzint-dev libpcre2-dev
  fonts-noto-cjk fonts-motoya-l-maruberi fonts-noto-color-emoji
  xvfb xauth xclip xdotool qt6-wayland libwayland-dev
  weston mutter kwin-wayland kwin-style-breeze sway cage util-linux
  zbar-tools libzbar-dev zxing-cpp-tools
  clang libclang-rt-14-dev libbenchmark-dev
  coreutils grep tzdata
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0 orca
  fonts-jetbrains-mono desktop-file-utils appstream dpkg-dev librsvg2-bin
  fcitx5 fcitx5-mozc fcitx5-frontend-qt6
  help2man bash-completion time python3 nkf
  acl attr
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
