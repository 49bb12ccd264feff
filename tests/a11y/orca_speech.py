#!/usr/bin/python3
"""What the Orca screen reader speaks while a user walks one page.

Usage: orca_speech.py PATH/TO/benri
Run on an X server with an accessibility bus (run-under-xvfb.sh and
run-with-a11y-bus.sh). Starts the program and Orca, presses keys with
xdotool as a user would, and checks the lines Orca speaks after each key.
"""
import subprocess
import sys

import gi

from orcarun import OrcaRun, report

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

program = sys.argv[1]
run = OrcaRun("orca-speech-")
app = subprocess.Popen([program], env=run.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
failures = []
try:
    run.focus_window(app.pid, ".", "the program's window")
    run.start()

    def step(what, *keys):
        before = len(run.spoken())
        run.xdotool("key", "--delay", "150", *keys)
        said = run.settle(before, quiet=0.4)
        print(f"[{what}]", said)
        return said

    def expect(said, wanted, what):
        """wanted: the lines, each a string or a tuple of the strings it
        may be."""
        ok = len(said) == len(wanted) and all(
            line in w if isinstance(w, tuple) else line == w for line, w in zip(said, wanted))
        if not ok:
            failures.append(f"{what}: spoke {said}, not {wanted}")

    def expect_each(said, prefix, what):
        """At least one line, and every line starting with prefix."""
        if not said or not all(line.startswith(prefix) for line in said):
            failures.append(f"{what}: spoke {said}, not only lines starting {prefix!r}")

    # Orca speaks roles in the words of the installed AT-SPI ("push button"
    # in at-spi2-core 2.46, "button" in 2.56).
    page_tab, text, combo_box, button = (Atspi.role_get_name(r) for r in (
        Atspi.Role.PAGE_TAB, Atspi.Role.TEXT, Atspi.Role.COMBO_BOX, Atspi.Role.PUSH_BUTTON))

    expect(step("Ctrl+PageDown", "ctrl+Next"), [f"BASE64/URI {page_tab}."], "to the BASE64/URI page")
    said = step("Tab", "Tab")
    # Moving into the page, Orca may name the page's pane first.
    expect(said[-1:], [f"エンコードしたい文字列 {text}."], "Tab to the field")
    step("type abc", "a", "b", "c")
    expect(step("Tab", "Tab"), [f"文字列 {text}."], "Tab to the area")
    step("type two lines", "a", "b", "c", "Return", "d", "e", "f")
    # Every line whole, the last one and after Ctrl+End too.
    expect(step("Up", "Up"), ["abc"], "Up")
    expect(step("Down", "Down"), ["def"], "Down")
    expect(step("Ctrl+Home", "ctrl+Home"), ["abc"], "Ctrl+Home")
    expect(step("Ctrl+End", "ctrl+End"), ["def"], "Ctrl+End")
    # The combo box with what it chooses and its row (Orca 48 reads the row
    # again as its value); a new row is told, and never the row left.
    combo_utf8 = (f"文字コード UTF8 {combo_box}.", f"文字コード UTF8 {combo_box} UTF8.")
    expect(step("Tab", "Tab"), [combo_utf8], "Tab to the combo box")
    expect_each(step("Down", "Down"), f"文字コード ShiftJIS {combo_box}", "Down in the combo box")
    expect_each(step("Up", "Up"), f"文字コード UTF8 {combo_box}", "Up in the combo box")
    expect(step("Tab", "Tab"), [f"↓BASE64エンコード {button}."], "Tab to the button")
    # The encoded result, read to its last character.
    step("press", "space")
    expect(step("Shift+Tab", "shift+Tab"), [combo_utf8], "back to the combo box")
    expect(step("Shift+Tab", "shift+Tab"), [f"文字列 {text}.", "YWJj."], "back to the area, its line")
finally:
    run.end(app)

sys.exit(report(failures))
