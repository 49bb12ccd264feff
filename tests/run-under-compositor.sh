#!/usr/bin/env bash
# Runs a command natively on a Wayland compositor of its own:
#   weston      weston's headless back end (no seat, no input)
#   weston-x11  weston in a window of an X server of its own (Xvfb), whose
#               keyboard and pointer give it a seat
#   mutter      GNOME's compositor, nested in an X server of its own
#   kwin        KDE's compositor, nested in an X server of its own, with a
#               session bus where it takes scripts
#   sway        headless, run by an ordinary user, driven through its IPC
#   cage        a kiosk that maximises every window, headless, run by an
#               ordinary user in a mount namespace of its own
# Usage: run-under-compositor.sh COMPOSITOR COMMAND...
#
# The command gets QT_QPA_PLATFORM=wayland, WAYLAND_DISPLAY and a runtime
# folder of its own, and BENRI_COMPOSITOR naming the compositor; where the
# compositor lies in an X server, BENRI_COMPOSITOR_X names that server (for
# xdotool); BENRI_WAYLAND_SEAT=1 where the compositor has a keyboard and a
# pointer; SWAYSOCK for sway; DBUS_SESSION_BUS_ADDRESS for KWin's bus.
# With BENRI_PROTOCOL_LOG set, the command runs with WAYLAND_DEBUG=1 and its
# standard error (every request and event) goes to that file, which the
# command may read as it goes; the other lines are shown at the end.
# BENRI_OUTPUT=WIDTHxHEIGHT[@SCALE] sets the output (default 1280x1024).
#
# sway and cage refuse to run as root: as root they run as `nobody`. None of
# them starts XWayland, except cage, which always takes an X display number
# (from :0 up), so it runs with a /tmp of its own where it cannot meet
# another X server's.
set -u
here=$(cd "$(dirname "$0")" && pwd)
compositor=${1:?compositor}
shift

output=${BENRI_OUTPUT:-1280x1024}
size=${output%@*}
width=${size%x*}
height=${size#*x}
scale=1
[[ $output == *@* ]] && scale=${output#*@}

# Nested compositors run inside an X server of their own.
case $compositor in
weston-x11 | mutter | kwin)
  if [ -z "${BENRI_COMPOSITOR_X:-}" ]; then
    export BENRI_COMPOSITOR_X=pending
    export BENRI_XVFB_SCREEN=$((width * scale + 64))x$((height * scale + 64))x24
    exec "$here/run-under-xvfb.sh" "$0" "$compositor" "$@"
  fi
  export BENRI_COMPOSITOR_X=$DISPLAY
  ;;
esac

scratch=$(mktemp -d -p "${BENRI_SCRATCH:-/dev/shm}" benri-compositor.XXXXXX 2>/dev/null || mktemp -d)
chmod 755 "$scratch"
pids=()
groups=()
cleanup() {
  for pid in "${groups[@]}"; do kill -- "-$pid" 2>/dev/null; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# The compositor's runtime folder, and the command's.
runtime=$scratch/compositor
client=$scratch/client
mkdir -m 700 "$runtime" "$client"
log=$scratch/compositor.log

# sway and cage: an ordinary user runs them.
as_user=()
if [ "$(id -u)" -eq 0 ] && { [ "$compositor" = sway ] || [ "$compositor" = cage ]; }; then
  chown nobody "$runtime"
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi
clean_env=(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u WAYLAND_DEBUG -u QT_SCALE_FACTOR
  -u ASAN_OPTIONS -u LSAN_OPTIONS -u UBSAN_OPTIONS XDG_RUNTIME_DIR="$runtime" HOME="$runtime")

socket=
case $compositor in
weston | weston-x11)
  options=(--backend=headless-backend.so)
  if [ "$compositor" = weston-x11 ]; then
    options=(--backend=x11-backend.so --use-pixman)
    export BENRI_WAYLAND_SEAT=1
  fi
  socket=benri-weston
  "${clean_env[@]}" weston "${options[@]}" --socket="$socket" --no-config --idle-time=0 \
    --width="$width" --height="$height" --scale="$scale" --log="$log" &
  pids+=($!)
  ;;
mutter)
  socket=benri-mutter
  "${clean_env[@]}" MUTTER_DEBUG_DUMMY_MODE_SPECS="${width}x${height}" \
    dbus-run-session -- mutter --nested --wayland --no-x11 --wayland-display="$socket" >"$log" 2>&1 &
  pids+=($!)
  export BENRI_WAYLAND_SEAT=1
  ;;
kwin)
  # /usr/bin/kwin_wayland carries a file capability that a root without
  # that capability cannot take on; a copy carries none.
  cp /usr/bin/kwin_wayland "$scratch/kwin_wayland"
  dbus-daemon --session --address="unix:path=$runtime/bus" --nofork --nopidfile >/dev/null 2>&1 &
  pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
  for _ in $(seq 100); do [ -S "$runtime/bus" ] && break; sleep 0.05; done
  socket=benri-kwin
  "${clean_env[@]}" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" "$scratch/kwin_wayland" \
    --x11-display "$DISPLAY" --socket "$socket" --width "$width" --height "$height" --scale "$scale" >"$log" 2>&1 &
  pids+=($!)
  export BENRI_WAYLAND_SEAT=1
  ;;
sway)
  config=$runtime/config
  printf 'xwayland disable\noutput HEADLESS-1 resolution %sx%s scale %s\n' \
    "$((width * scale))" "$((height * scale))" "$scale" >"$config"
  chmod 644 "$config"
  "${as_user[@]}" "${clean_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 sway -c "$config" >"$log" 2>&1 &
  pids+=($!)
  ;;
cage)
  # cage ends when its one program does: a waiter that ends with cage.
  # Told to stop, cage 0.2 waits for that program first, so cage and the
  # waiter get a process group of their own (setsid) and are stopped together.
  setsid unshare -m sh -c '
    mount --make-rprivate / || exit 1
    case $1 in
    /tmp/*) mount --bind "$1" /mnt && mount -t tmpfs -o mode=1777 tmpfs /tmp && mkdir -p "$1" && mount --move /mnt "$1" ;;
    *) mount -t tmpfs -o mode=1777 tmpfs /tmp ;;
    esac || exit 1
    shift; exec "$@"' sh "$scratch" \
    "${as_user[@]}" "${clean_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    cage -- sh -c 'while kill -0 $PPID 2>/dev/null; do sleep 1; done' >"$log" 2>&1 &
  pids+=($!)
  groups+=($!)
  ;;
*)
  echo "no such compositor: $compositor" >&2
  exit 2
  ;;
esac

# Ready once its socket is there (sway and cage name theirs).
for _ in $(seq 600); do
  if [ -z "$socket" ]; then
    found=$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s 2>/dev/null | head -n1)
    [ -n "$found" ] && socket=$(basename "$found")
  fi
  [ -n "$socket" ] && [ -S "$runtime/$socket" ] && break
  kill -0 "${pids[-1]}" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$socket" ] || [ ! -S "$runtime/$socket" ]; then
  echo "$compositor did not start:" >&2
  cat "$log" >&2
  exit 1
fi
if [ "$compositor" = sway ]; then
  SWAYSOCK=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*.sock' | head -n1)
  export SWAYSOCK
fi

export XDG_RUNTIME_DIR=$client WAYLAND_DISPLAY=$runtime/$socket QT_QPA_PLATFORM=wayland BENRI_COMPOSITOR=$compositor
unset DISPLAY
if [ -n "${BENRI_PROTOCOL_LOG:-}" ]; then
  WAYLAND_DEBUG=1 "$@" 2>"$BENRI_PROTOCOL_LOG"
  rc=$?
  grep -av '^\[ *[0-9]*\.[0-9]*\] ' "$BENRI_PROTOCOL_LOG" >&2
else
  "$@"
  rc=$?
fi
if [ "$rc" -ne 0 ]; then
  echo "-- the compositor's log:" >&2
  tail -n 30 "$log" >&2
fi
exit $rc
