#!/usr/bin/env bash
# Runs a command on a session bus of its own with the accessibility bus
# already up, as a desktop session starts it, so that Qt programs find it
# and screen-reader clients (AT-SPI) can read them.
# Usage: run-with-a11y-bus.sh COMMAND...   (under an X server, e.g. run-under-xvfb.sh)
set -u
if [ -z "${BENRI_A11Y_SESSION:-}" ]; then
  export BENRI_A11Y_SESSION=1
  exec dbus-run-session -- "$0" "$@" 2>&1
fi
# Asking for the bus's address starts it.
if ! dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null; then
  echo "the accessibility bus (at-spi2-core) did not start" >&2
  exit 1
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec "$@"
