#!/usr/bin/env bash
# Builds everything (the program, benri-cli, the tests, the benchmarks) in a
# Debian 13 root and runs the normal test suite there, so that the program is
# checked against Debian 13's toolkit and programs beside this machine's.
# With a command, runs that instead, after the install step, in the
# repository inside the root (e.g. `scripts/test-debian13.sh bash`).
# Needs root and debootstrap.
#
# The root is made with debootstrap (minbase) from the Debian archive this
# machine's apt sources name, and kept at /var/cache/benri-ci/debian13 for
# the next run; it is made again once it is a week old, or when
# BENRI_DEBIAN13_FRESH=1 (a root replaced while runs still use it is removed
# by a later run, once none does). The install script runs inside it on
# every run, as on a new machine. The repository is bound into the root at /src and
# built in build-debian13/; each run gets its own /proc, /tmp, /dev/shm and
# home folder (in /tmp) in a mount and process namespace that ends with it,
# taking every process it left behind along.
set -euo pipefail

release=trixie
cache=/var/cache/benri-ci
root=$cache/debian13
max_age_days=7
inside_src=/src

if [ "${1:-}" = --inside ]; then
  # In the new namespaces: mount what a running system has, and enter.
  shift
  src=$1
  shift
  # The root is a mount point of its own, as a system's root is, so that
  # what runs inside may make private mount namespaces (unshare -m).
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --make-rslave "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/tmp"
  # Names resolve as they do here, for apt.
  if [ -f /etc/resolv.conf ] && [ -f "$root/etc/resolv.conf" ] && [ ! -L "$root/etc/resolv.conf" ]; then
    mount --bind /etc/resolv.conf "$root/etc/resolv.conf"
  fi
  mkdir -p "$root$inside_src"
  mount --bind "$src" "$root$inside_src"
  # The install step holds the lock on the root (descriptor 9), so that two
  # runs never install into it at once; the build and the tests do not.
  # Descriptor 8 says that the root is in use until the run ends.
  # shellcheck disable=SC2016
  exec chroot "$root" /usr/bin/env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/tmp/home LANG=C.UTF-8 TERM="${TERM:-dumb}" \
    /bin/bash -c '
      set -euo pipefail
      mkdir -m 700 "$HOME"
      cd "$0"
      # A run stopped while installing leaves dpkg half done: finish that first.
      dpkg --configure -a
      ./scripts/install-deps.sh
      flock -u 9
      if [ $# -gt 0 ]; then
        exec "$@"
      fi
      echo "== build and test on $(. /etc/os-release && echo "$PRETTY_NAME"), Qt $(pkg-config --modversion Qt6Core)"
      ./scripts/build.sh build-debian13 -DBENRI_BUILD_BENCH=ON
      cd build-debian13
      exec ctest -j2 --output-on-failure --timeout 600
    ' "$inside_src" "$@"
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "test-debian13: needs root (debootstrap, chroot, mounts)" >&2
  exit 1
fi
src=$(cd "$(dirname "$0")/.." && pwd)

# The Debian archive this machine installs from, and its security archive if
# it has one, as apt's sources name them (deb822 or one-line form).
sources() {
  local codename file
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk '
      /^[ \t]*$/ { flush(); next }
      /^URIs:/ { uris = $0; sub(/^URIs:[ \t]*/, "", uris) }
      /^Suites:/ { suites = $0; sub(/^Suites:[ \t]*/, "", suites) }
      END { flush() }
      function flush(  u, s, nu, ns, i, j) {
        nu = split(uris, u, /[ \t]+/); ns = split(suites, s, /[ \t]+/)
        for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print u[i], s[j]
        uris = suites = ""
      }' "$file"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -E -n 's/^[ \t]*deb[ \t]+(\[[^]]*\][ \t]+)?([^ \t]+)[ \t]+([^ \t]+).*/\2 \3/p' "$file"
  done
  echo "codename $codename"
}

archive_of() { # SUITE_SUFFIX: the URI of the host's release with that suffix
  local list=$1 suffix=$2 codename
  codename=$(awk '$1 == "codename" { print $2 }' <<<"$list")
  awk -v want="$codename$suffix" '$1 != "codename" && $2 == want { print $1; exit }' <<<"$list"
}

make_root() {
  local list archive security partial=$root.partial
  if grep -q " $root[/ ]" /proc/self/mountinfo; then
    echo "test-debian13: something is mounted in $root; unmount it first" >&2
    exit 1
  fi
  list=$(sources)
  archive=$(archive_of "$list" "")
  security=$(archive_of "$list" -security)
  if [ -z "$archive" ]; then
    echo "test-debian13: this machine's apt sources name no Debian archive for its release" >&2
    exit 1
  fi
  echo "== making a Debian 13 root from $archive (debootstrap, minbase)"
  rm -rf --one-file-system "$partial"
  debootstrap --variant=minbase "$release" "$partial" "$archive" >"$cache/debootstrap.log" 2>&1 || {
    tail -n 30 "$cache/debootstrap.log" >&2
    exit 1
  }
  rm -f "$partial/etc/apt/sources.list"
  {
    printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$archive" "$release" "$release"
    if [ -n "$security" ]; then
      printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$security" "$release"
    fi
  } >"$partial/etc/apt/sources.list.d/debian.sources"
  # No service starts while packages are installed: nothing runs one here.
  printf '#!/bin/sh\nexit 101\n' >"$partial/usr/sbin/policy-rc.d"
  chmod 755 "$partial/usr/sbin/policy-rc.d"
  touch "$partial/.benri-root"
  if [ -e "$root" ]; then
    mv "$root" "$root.old-$(date +%s)"
  fi
  mv "$partial" "$root"
}

if ! command -v debootstrap >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi
mkdir -p "$cache"
exec 9>"$cache/debian13.lock" 8>"$cache/debian13.in-use"
flock 9
if [ "${BENRI_DEBIAN13_FRESH:-0}" = 1 ] || [ ! -e "$root/.benri-root" ] ||
   [ -n "$(find "$root/.benri-root" -mtime +$((max_age_days - 1)) 2>/dev/null)" ]; then
  make_root
fi
# Roots replaced earlier go once no run uses them (and nothing is mounted
# in them here: what a bind mount shows would go with them).
for old in "$root".old-*; do
  [ -d "$old" ] || continue
  if flock -n -x 8 && ! grep -q " $old[/ ]" /proc/self/mountinfo; then
    rm -rf --one-file-system "$old"
  fi
done
flock -s 8
exec unshare --mount --pid --fork --propagation private -- "$0" --inside "$src" "$@"
