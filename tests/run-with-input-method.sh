#!/usr/bin/env bash
# Runs a command in a Japanese typist's session: an X server of its own, a
# session bus, and fcitx5 with Mozc switched on, for Qt programs to type
# through (QT_IM_MODULE=fcitx).
# Usage: run-with-input-method.sh COMMAND...
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" = 0 ]; then
  # Mozc's conversion server will not run as root: the session is an
  # ordinary user's, as a typist's is. That user may not reach the build
  # folder, so the scripts and the program go into a folder it can read.
  shared=$(mktemp -d)
  trap 'rm -rf "$shared"' EXIT
  cp "$here/run-with-input-method.sh" "$here/run-under-xvfb.sh" "$1" "$shared/"
  chmod 755 "$shared" "$shared"/*
  program="$shared/$(basename "$1")"
  # A sanitizer's suppression list goes along too.
  if [[ "${LSAN_OPTIONS:-}" == *suppressions=* ]]; then
    list=${LSAN_OPTIONS#*suppressions=}
    list=${list%%:*}
    cp "$list" "$shared/lsan.supp"
    chmod 644 "$shared/lsan.supp"
    export LSAN_OPTIONS=${LSAN_OPTIONS/"$list"/"$shared/lsan.supp"}
  fi
  shift
  runuser -u nobody -- env -u XDG_RUNTIME_DIR "$shared/run-with-input-method.sh" "$program" "$@"
  exit $?
fi
if [ -z "${BENRI_IM_SESSION:-}" ]; then
  export BENRI_IM_SESSION=1
  exec "$here/run-under-xvfb.sh" dbus-run-session -- "$0" "$@"
fi

export HOME
HOME=$(mktemp -d)
trap 'fcitx5-remote -e >/dev/null 2>&1; rm -rf "$HOME"' EXIT
mkdir -p "$HOME/.config/fcitx5"
cat >"$HOME/.config/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
PROFILE
fcitx5 -d >"$HOME/fcitx5.log" 2>&1
# Wait until it is on the bus; asking it anything before would have the bus
# start a second one.
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 100); do
  owned && break
  sleep 0.1
done
if ! owned; then
  echo "fcitx5 did not start:" >&2
  cat "$HOME/fcitx5.log" >&2
  exit 1
fi
export QT_IM_MODULE=fcitx
"$@"
