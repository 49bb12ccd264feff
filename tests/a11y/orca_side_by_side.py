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
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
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
work = tempfile.mkdtemp(prefix="orca-side-by-side-")
env = dict(os.environ, HOME=os.path.join(work, "home"))
os.makedirs(env["HOME"])
# No speech synthesiser: Orca logs what it would say all the same.
env["SPEECHD_CMD"] = "/bin/false"
log_path = os.path.join(work, "orca.log")
open(log_path, "w").close()


def spoken():
    with open(log_path, encoding="utf-8", errors="replace") as f:
        lines = [re.sub(r" *\{.*\}$", "", line.split("SPEECH OUTPUT: ", 1)[1].rstrip("\n"))
                 for line in f if "SPEECH OUTPUT: " in line]
    return [line.strip("'") for line in lines]


def settle(before, first=3.0, quiet=1.0):
    """Waits until Orca starts speaking (or `first` seconds pass) and then
    stays quiet for `quiet` seconds; returns the new lines."""
    start = last = time.time()
    count = len(spoken())
    while True:
        time.sleep(0.05)
        now = len(spoken())
        if now != count:
            count, last = now, time.time()
        if count == before and time.time() - start >= first:
            break
        if count != before and time.time() - last >= quiet:
            break
        if time.time() - start > 15:
            break
    return spoken()[before:]


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, env=env)


def step(key):
    before = len(spoken())
    xdotool("key", key)
    return settle(before)


app = subprocess.Popen([program, FIELD_TEXT, AREA_TEXT.replace("\n", "\\n")], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
orca = None
failures = []
try:
    window = ""
    for _ in range(200):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid), "--name", "side by side"],
                               capture_output=True, text=True, env=env)
        window = found.stdout.split("\n")[0]
        if window:
            break
        time.sleep(0.05)
    if not window:
        sys.exit("the side-by-side window did not show")
    # There is no window manager: give the window the focus as one would.
    xdotool("windowfocus", "--sync", window)
    settings = os.path.join(work, "orca-settings")
    os.makedirs(settings)
    orca = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "orca_logged.py"), log_path,
                             "--user-prefs", settings, "--disable", "key-echo"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(600):
        with open(log_path, encoding="utf-8", errors="replace") as f:
            if "Starting ATSPI registry" in f.read():
                break
        if orca.poll() is not None:
            sys.exit(f"Orca stopped with status {orca.returncode}")
        time.sleep(0.05)
    print("[start]", settle(0))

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
    if orca is not None:
        orca.terminate()
        try:
            orca.wait(10)
        except subprocess.TimeoutExpired:
            orca.kill()
            orca.wait(10)
    app.terminate()
    app.wait(10)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
