#!/usr/bin/python3
"""What the Orca screen reader speaks of our text controls and of the
toolkit's, for the same keys.

Usage: orca_side_by_side.py PATH/TO/sidebyside
Run on an X server with an accessibility bus (run-under-xvfb.sh and
run-with-a11y-bus.sh). Starts the side-by-side window (a QLineEdit and a
TextField, a QPlainTextEdit and a TextArea, holding the same texts) and
Orca, comes into each control with Tab, presses the same keys there with
xdotool, and compares what Orca speaks, line by line in order: the
toolkit's control is the reference. Exits non-zero when they differ.
"""
import subprocess
import sys

from orcarun import OrcaRun, report

FIELD_TEXT = "Tue Nov 14 22:13:20 UTC 2023"
AREA_TEXT = "first line of the area\nsecond line\nthird line, the last"
# After Tab into the control: the keys pressed there, one by one.
# Each list ends with no selection, so that leaving the control is not heard
# in the next one.
FIELD_KEYS = ["ctrl+Right", "ctrl+Right", "shift+End", "Home", "shift+ctrl+Right", "End"]
# (No Ctrl+Shift+End or Ctrl+Shift+Down: what Orca says for those depends on
# whether it has heard the key before the selection changes, with the
# toolkit's control too; the events test compares what the controls send.)
AREA_KEYS = ["ctrl+Home", "shift+Right", "shift+Down", "shift+End", "Left", "shift+Down", "shift+Down", "Up",
             "shift+Up", "Right", "Down"]

program = sys.argv[1]
run = OrcaRun("orca-side-by-side-")


def step(key):
    before = len(run.spoken())
    run.xdotool("key", key)
    return run.settle(before)


app = subprocess.Popen([program, FIELD_TEXT, AREA_TEXT.replace("\n", "\\n")], env=run.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
failures = []
try:
    run.focus_window(app.pid, "side by side", "the side-by-side window")
    run.start()

    # The focus starts on the button before the toolkit's field; Tab goes
    # through: that field, a button, our field, the toolkit's area, ours.
    said = {}
    for who, kind, keys, through in (("reference", "field", FIELD_KEYS, []),
                                     ("ours", "field", FIELD_KEYS, ["Tab"]),
                                     ("reference", "area", AREA_KEYS, []),
                                     ("ours", "area", AREA_KEYS, [])):
        for key in through:
            step(key)
        # Our control's name read as the toolkit's, so the lines compare.
        lines = [[line.replace(f"{who} {kind}", f"reference {kind}") for line in step(key)]
                 for key in ["Tab", *keys]]
        said[who, kind] = lines
        for key, line in zip(["Tab", *keys], lines):
            print(f"[{who} {kind}: {key}]", line)
    # Compared as one sequence for each control: on a loaded machine Orca
    # may speak a line after the next key was pressed.
    for kind in ("field", "area"):
        theirs = [line for lines in said["reference", kind] for line in lines]
        ours = [line for lines in said["ours", kind] for line in lines]
        if not theirs:
            failures.append(f"{kind}: Orca spoke nothing of the toolkit's control")
        if ours != theirs:
            failures.append(f"{kind}: spoke {ours}, where the toolkit's control has {theirs}")
finally:
    run.end(app)

sys.exit(report(failures))
