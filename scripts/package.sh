#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests) in
# build-package/ and makes a Debian package of it there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build-package" -DBENRI_BUILD_TESTS=OFF -DBENRI_BUILD_BENCH=OFF
(cd "$root/build-package" && cpack -G DEB >/dev/null)
ls "$root"/build-package/benri_*.deb
