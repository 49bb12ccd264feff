#!/usr/bin/env bash
# Runs a command under an X server of its own (Xvfb), so that GUI tests get a
# real display and a real clipboard, and several can run at once.
#
# The server never resets (-noreset): by default it starts over whenever its
# last client leaves, and a program connecting in that moment is refused.
# Each server takes a display number drawn at random rather than the lowest
# free one, so that one shutting down never meets a newcomer on its number.
set -u
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
xvfb=
for _ in $(seq 20); do
  number=$((100 + RANDOM % 30000))
  : >"$tmp/display"
  Xvfb ":$number" -noreset -displayfd 3 -screen 0 "${BENRI_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp \
    3>"$tmp/display" 2>"$tmp/xvfb.log" &
  xvfb=$!
  for _ in $(seq 200); do
    [ -s "$tmp/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$tmp/display" ] && break
  kill "$xvfb" 2>/dev/null # that number was taken: draw another
  wait "$xvfb" 2>/dev/null
  xvfb=
done
if [ -z "$xvfb" ]; then
  echo "Xvfb did not start:" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
rc=$?
if [ "$rc" -ne 0 ] && [ -s "$tmp/xvfb.log" ]; then
  echo "-- the X server's log:" >&2
  cat "$tmp/xvfb.log" >&2
fi
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $rc
