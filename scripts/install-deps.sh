#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the program,
# on Debian 12 (bookworm) and Debian 13 (trixie) alike.
# Safe to run again: packages already present are skipped, and the package
# lists are only refreshed when something is missing.
set -euo pipefail

# One package a line. A package is listed here only if it has the same name
# on every supported release; a name that differs between releases goes into
# release_packages below, worked out from what the release has rather than
# from its version number.
packages=(
  # building
  build-essential
  cmake
  pkg-config
  ninja-build
  file
  # the toolkit and the libraries the program links
  qt6-base-dev
  qt6-qpa-plugins
  qt6-translations-l10n
  qt6-wayland
  libgl-dev
  libfontconfig-dev
  libxcb1-dev
  libx11-dev
  libwayland-dev
  libzint-dev
  libpcre2-dev
  # fonts the window and its tests draw with
  fonts-noto-cjk
  fonts-motoya-l-maruberi
  fonts-noto-color-emoji
  fonts-jetbrains-mono
  fonts-urw-base35
  # a desktop-sized font set, so that start-up is measured as users meet it
  fonts-noto-core
  # displays for the GUI tests
  xvfb
  xauth
  xclip
  xdotool
  x11-utils
  weston
  mutter
  kwin-wayland
  kwin-style-breeze
  sway
  cage
  util-linux
  # QR code readers the tests read symbols back with
  zbar-tools
  libzbar-dev
  zxing-cpp-tools
  # the sanitizers, the fuzzers and the benchmarks
  clang
  libbenchmark-dev
  # outside references and programs the tools call
  coreutils
  grep
  tzdata
  python3
  time
  nkf
  # screen readers
  dbus-daemon
  dbus-bin
  at-spi2-core
  python3-pyatspi
  gir1.2-atspi-2.0
  orca
  # input methods
  fcitx5
  fcitx5-mozc
  fcitx5-frontend-qt6
  # packaging and what installing checks
  desktop-file-utils
  appstream
  dpkg-dev
  librsvg2-bin
  help2man
  bash-completion
  # the safe writer's tests: ACLs and extended attributes
  acl
  attr
  # the messages' catalogues, and the Japanese locale benri-cli is tested in
  gettext
  locales
  libc-l10n
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# The package `clang` stands for clang-N, N being the release's own version
# (14 on Debian 12, 19 on Debian 13). Read from the installed package, or
# else from the package lists.
clang_version() {
  local depends
  if installed clang; then
    depends=$(dpkg-query -W -f='${Depends}' clang)
  else
    depends=$(apt-cache show --no-all-versions clang 2>/dev/null | sed -n 's/^Depends: //p')
  fi
  grep -o -m1 -E '(^|[ ,])clang-[0-9]+' <<<"$depends" | grep -o -E '[0-9]+$'
}

# Packages named after a version the release chooses: the sanitizer and
# libFuzzer runtime of the clang that `clang` installs.
release_packages() {
  local version
  version=$(clang_version) || {
    echo "install-deps: no clang in the package lists" >&2
    return 1
  }
  echo "libclang-rt-$version-dev"
}

missing() {
  local p
  for p in "$@"; do
    installed "$p" || echo "$p"
  done
}

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi

wanted=("${packages[@]}")
if installed clang; then
  wanted+=($(release_packages))
fi
mapfile -t absent < <(missing "${wanted[@]}")
if [ ${#absent[@]} -gt 0 ]; then
  "${SUDO[@]}" apt-get update -qq
  if ! installed clang; then
    wanted+=($(release_packages))
    mapfile -t absent < <(missing "${wanted[@]}")
  fi
  echo "Installing: ${absent[*]}"
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${absent[@]}"
fi

# benri-cli is tested in Japanese as well: the ja_JP.UTF-8 locale, made the
# Debian way, so that it stays when the locales are made again.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  echo "Making the ja_JP.UTF-8 locale"
  if grep -q '^# *ja_JP\.UTF-8 UTF-8' /etc/locale.gen; then
    "${SUDO[@]}" sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  else
    echo 'ja_JP.UTF-8 UTF-8' | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${SUDO[@]}" locale-gen
fi
