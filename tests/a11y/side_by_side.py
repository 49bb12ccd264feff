#!/usr/bin/python3
"""Our text controls beside the toolkit's, read as a screen reader reads them.

Usage: side_by_side.py PATH/TO/sidebyside
Run on an X server with an accessibility bus (run-under-xvfb.sh and
run-with-a11y-bus.sh). Starts the side-by-side window (a QLineEdit and a
TextField, a QPlainTextEdit and a TextArea), presses the same keys in the
toolkit's control and in ours with xdotool, and compares the AT-SPI events
each sends: the same events, in the same order, with the same offsets.
Exits non-zero when they differ.
"""
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402

from atspiwait import descendants, find_app, pump, wait_for  # noqa: E402

FIELD_TEXT = "Tue Nov 14 22:13:20 UTC 2023"
AREA_TEXT = "first line of the area\nsecond line\nthird line, the last"

# Keys pressed in each control, from the start of its text.
AREA_KEYS = [
    ["shift+Right", "shift+Right", "shift+Down", "shift+End", "Left", "ctrl+shift+End", "Up", "shift+Up",
     "shift+Left", "Right", "ctrl+Home"],
    ["Down", "End", "shift+Home", "shift+ctrl+Left", "ctrl+a", "Down"],
]
FIELD_KEYS = [
    ["shift+Right", "shift+End", "Left", "ctrl+Right", "ctrl+shift+Right", "Home", "shift+End", "Right",
     "ctrl+a", "shift+Left"],
]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def states(obj):
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


events = []


def listen(event):
    source = event.source
    if source is None or not source.name:
        return
    kind = event.type
    if kind.startswith("object:text-selection-changed"):
        events.append((source.name, "text-selection-changed"))
    elif kind.startswith("object:text-caret-moved"):
        events.append((source.name, "text-caret-moved", event.detail1))
    elif kind.startswith("object:text-changed"):
        events.append((source.name, kind.split(":", 1)[1], event.detail1, event.detail2))


def run(window_id, frame):
    controls = {o.name: o for o in descendants(frame) if o.getRoleName() == "text"}
    check(sorted(controls) == ["ours area", "ours field", "reference area", "reference field"],
          f"controls: {sorted(controls)}")
    if failures:
        return
    pyatspi.Registry.registerEventListener(listen, "object:text-caret-moved", "object:text-selection-changed",
                                           "object:text-changed")
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True)
    for kind, sequences in (("area", AREA_KEYS), ("field", FIELD_KEYS)):
        for keys in sequences:
            told = {}
            for who in ("reference", "ours"):
                control = controls[f"{who} {kind}"]
                control.queryComponent().grabFocus()
                check(wait_for(lambda: "focused" in states(control)), f"{who} {kind} did not take the focus")
                control.queryText().setSelection(0, 0, 0)
                control.queryText().setCaretOffset(0)
                check(wait_for(lambda: control.queryText().caretOffset == 0), f"{who} {kind}: caret not at 0")
                pump(0.3)
                events.clear()
                subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True)
                pump(0.8)
                told[who] = [e[1:] for e in events if e[0] == control.name]
            print(f"{kind} {' '.join(keys)}:\n  toolkit: {told['reference']}\n  ours:    {told['ours']}")
            check(told["reference"], f"{kind}: the toolkit's control told nothing")
            check(told["ours"] == told["reference"], f"{kind} {' '.join(keys)}: the events differ")


def main():
    program = sys.argv[1]
    proc = subprocess.Popen([program, FIELD_TEXT, AREA_TEXT.replace("\n", "\\n")])
    try:
        app = find_app("sidebyside")
        if app is None:
            check(False, "the side-by-side window did not appear on the accessibility bus")
        else:
            window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(proc.pid),
                                     "--name", "side by side"], capture_output=True, text=True, check=True)
            run(window.stdout.split()[0], app[0])
    finally:
        proc.terminate()
        proc.wait(10)
    print(f"side by side: {len(failures)} failed" if failures else "side by side: all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
