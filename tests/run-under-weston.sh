#!/usr/bin/env bash
# Runs a command natively on a Wayland compositor of its own: weston with
# its headless back end (a real compositor with no screen and no seat), or,
# with BENRI_WESTON_BACKEND=x11, weston in a window of an X server of its
# own (Xvfb), whose keyboard and pointer give it a seat, and with it a
# clipboard. BENRI_WAYLAND_SEAT=1 then tells the command so.
# Usage: run-under-weston.sh COMMAND...
# BENRI_WESTON_OUTPUT=WIDTHxHEIGHT[@SCALE] sets the output (default 1280x1024).
set -u
here=$(cd "$(dirname "$0")" && pwd)
backend=${BENRI_WESTON_BACKEND:-headless}
if [ "$backend" = x11 ] && [ -z "${BENRI_WESTON_NESTED:-}" ]; then
  export BENRI_WESTON_NESTED=1
  exec "$here/run-under-xvfb.sh" "$0" "$@"
fi
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
output=${BENRI_WESTON_OUTPUT:-1280x1024}
size=${output%@*}
scale=1
[[ $output == *@* ]] && scale=${output#*@}
socket=benri-wayland-$$
options=()
if [ "$backend" = x11 ]; then
  options=(--backend=x11-backend.so --use-pixman)
  export BENRI_WAYLAND_SEAT=1
else
  options=(--backend=headless-backend.so)
fi
weston "${options[@]}" --socket="$socket" --no-config --idle-time=0 \
  --width="${size%x*}" --height="${size#*x}" --scale="$scale" --log="$runtime/weston.log" &
weston=$!
for _ in $(seq 200); do
  [ -S "$runtime/$socket" ] && break
  kill -0 "$weston" 2>/dev/null || break
  sleep 0.05
done
if [ ! -S "$runtime/$socket" ]; then
  echo "weston did not start:" >&2
  cat "$runtime/weston.log" >&2
  exit 1
fi
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
unset DISPLAY
"$@"
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "-- the compositor's log:" >&2
  tail -n 30 "$runtime/weston.log" >&2
fi
kill "$weston" 2>/dev/null
wait "$weston" 2>/dev/null
exit $rc
