#!/usr/bin/python3
"""Reads the running program as a screen reader does, over AT-SPI.

Usage: screen_reader.py PATH/TO/benri
Run on an X server with an accessibility bus (run-under-xvfb.sh and
run-with-a11y-bus.sh). Starts the program, walks its accessibility tree,
types into every single-line field with xdotool, and checks what a screen
reader is told. Exits non-zero on the first page of failures it prints.
"""
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402

from atspiwait import descendants, find_app, pump, wait_for  # noqa: E402

# The focusable controls on each page: kind (see KINDS), name.
# A combo box is named after what it chooses and its current row.
PAGES = [
    ("パスワード生成", [
        ("check box", "アルファベット大文字(A-Z)"), ("check box", "アルファベット小文字(a-z)"),
        ("check box", "数字(0-9)"), ("check box", "紛らわしい文字除外(0とO、1とl)"),
        ("push button", "生成"), ("check box", "記号"), ("slider", "文字列の長さ"),
        ("multi-line text", "パスワード"), ("push button", "生成してクリップボードへコピー"),
    ]),
    ("BASE64/URI", [
        ("text", "エンコードしたい文字列"), ("multi-line text", "文字列"), ("combo box", "文字コード UTF8"),
        ("push button", "↓BASE64エンコード"), ("push button", "↑BASE64デコード"),
        ("push button", "↓URIエンコード"), ("push button", "↑URIデコード"),
    ]),
    ("BASE32", [
        ("text", "エンコードしたい文字列"), ("text", "結果"), ("push button", "BASE32エンコード"),
    ]),
    ("正規表現", [
        ("push button", "マッチ"), ("text", "正規表現"), ("multi-line text", "マッチしたい文字列"),
        ("multi-line text", "結果"),
    ]),
    ("時刻変換", [
        ("text", "UNIX TIME"), ("text", "SQL DATE TIME"), ("push button", "変換"),
    ]),
    ("QRコード", [
        ("text", "文字列"), ("push button", "作成"), ("image", "QRコード"),
    ]),
]

# The kinds of control named above, read through the role enum: the names
# of roles are spelled differently by different releases of at-spi2-core
# ("push button", "button").
KINDS = {
    pyatspi.ROLE_PUSH_BUTTON: "push button",
    pyatspi.ROLE_CHECK_BOX: "check box",
    pyatspi.ROLE_SLIDER: "slider",
    pyatspi.ROLE_TEXT: "text",
    pyatspi.ROLE_COMBO_BOX: "combo box",
    pyatspi.ROLE_IMAGE: "image",
}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def states(obj):
    return set(obj.getState().getStates())


def state_names(obj):
    return sorted(pyatspi.stateToString(s) for s in states(obj))


def relation_targets(obj, kind):
    return [r.getTarget(i).name for r in obj.getRelationSet() if r.getRelationType() == kind
            for i in range(r.getNTargets())]


def kind_of(obj):
    role = obj.getRole()
    if role == pyatspi.ROLE_TEXT and pyatspi.STATE_MULTI_LINE in states(obj):
        return "multi-line text"
    return KINDS.get(role, f"other: {obj.getRoleName()}")


def first(obj, role):
    return next(o for o in descendants(obj) if o.getRole() == role)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


# The toolkit's own arguments, which must change nothing: starting with
# arguments is starting without them.
TOOLKIT_ARGUMENTS = ["-reverse", "-qwindowtitle", "別の題", "-qwindowgeometry", "300x200+50+60",
                     "-style", "windows", "-platform", "offscreen"]


def main():
    program = sys.argv[1]
    proc = subprocess.Popen([program, *TOOLKIT_ARGUMENTS])
    try:
        run(proc)
    finally:
        proc.terminate()
        proc.wait(10)
    print(f"screen reader: {len(failures)} failed" if failures else "screen reader: all checks passed")
    return 1 if failures else 0


def run(proc):
    app = find_app("benri")
    if app is None:
        check(False, "the program did not appear on the accessibility bus")
        return
    frame = app[0]
    tab_list = first(frame, pyatspi.ROLE_PAGE_TAB_LIST)
    stack = first(frame, pyatspi.ROLE_LAYERED_PANE)

    # The tab panel and its pages.
    panel = stack.parent
    check(pyatspi.STATE_FOCUSABLE in states(panel) and panel.name, f"the tab panel has no name: {panel.name!r}")
    tabs = [o for o in tab_list if o.getRole() == pyatspi.ROLE_PAGE_TAB]
    check([t.name for t in tabs] == [p[0] for p in PAGES], f"page tabs: {[t.name for t in tabs]}")

    # Started with the toolkit's arguments, as if without them: its own
    # title, its own size, left to right.
    check(frame.name == "もふりんの便利ツール", f"the window's title is {frame.name!r}")
    extents = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check(extents.width >= 800 and extents.height >= 600, f"the window is {extents.width}x{extents.height}")
    xs = [t.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x for t in tabs]
    check(xs == sorted(xs), f"the page tabs stand right to left: {xs}")

    # Every focusable control of every page, named, and its label tied to it.
    pages = [o for o in stack]
    check(len(pages) == len(PAGES), f"{len(pages)} pages")
    fields = []
    for (caption, expected), page in zip(PAGES, pages):
        focusable = [o for o in page if pyatspi.STATE_FOCUSABLE in states(o)]
        got = [(kind_of(o), o.name) for o in focusable]
        check(got == expected, f"page {caption}: focusable controls {got}")
        for o in focusable:
            check(o.name, f"page {caption}: a {o.getRoleName()} without a name")
        for o in page:
            if o.getRole() != pyatspi.ROLE_LABEL:
                continue
            for target in relation_targets(o, pyatspi.RELATION_LABEL_FOR):
                controls = [c for c in page if c.name == target or c.name == o.name]
                check(any(o.name in relation_targets(c, pyatspi.RELATION_LABELLED_BY) for c in controls),
                      f"page {caption}: label {o.name!r} is not the label of {target!r}")
        fields += [(caption, o) for o in focusable if kind_of(o) == "text"]

    # Single-line fields: editable text, not multi-line, with a text
    # interface that follows typing.
    check(len(fields) == 7, f"{len(fields)} single-line fields")
    events = []

    def listen(event):
        if event.source is not None and event.source.getRole() == pyatspi.ROLE_TEXT:
            events.append((event.type, event.source.name, event.detail1, event.any_data))

    pyatspi.Registry.registerEventListener(listen, "object:text-changed:insert", "object:text-caret-moved")

    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(proc.pid),
                             "--name", "もふりんの便利ツール"], capture_output=True, text=True, check=True)
    xdotool("windowfocus", "--sync", window.stdout.split()[0])
    for caption, field in fields:
        where = f"{caption}/{field.name}"
        check({pyatspi.STATE_EDITABLE, pyatspi.STATE_FOCUSABLE} <= states(field)
              and pyatspi.STATE_MULTI_LINE not in states(field),
              f"{where}: states {state_names(field)}")
        tabs[[p[0] for p in PAGES].index(caption)].queryAction().doAction(0)
        check(wait_for(lambda: pyatspi.STATE_SHOWING in states(field)), f"{where}: its page did not show")
        field.queryComponent().grabFocus()
        check(wait_for(lambda: pyatspi.STATE_FOCUSED in states(field)), f"{where}: did not take the focus")
        text = field.queryText()
        events.clear()
        xdotool("type", "--delay", "20", "ab1")
        check(wait_for(lambda: text.getText(0, -1) == "ab1"), f"{where}: text after typing {text.getText(0, -1)!r}")
        check(text.caretOffset == 3, f"{where}: caret {text.caretOffset} after typing")
        xdotool("key", "Left", "Left")
        check(wait_for(lambda: text.caretOffset == 1), f"{where}: caret {text.caretOffset} after two Left keys")
        check(wait_for(lambda: ("object:text-caret-moved", field.name, 1, None) in
                       [(t, n, d, None) for t, n, d, _ in events]),
              f"{where}: no caret event: {events}")
        inserted = "".join(str(data) for kind, name, _, data in events if kind.startswith("object:text-changed"))
        check(inserted == "ab1", f"{where}: insert events told {inserted!r}")
        # Japanese and emoji through the editable text interface, read back
        # by offsets. The toolkit's bridge counts offsets in UTF-16 units, for
        # its own line edit as for this field, so the emoji takes two.
        field.queryEditableText().setTextContents("日本語😀テキスト")
        check(wait_for(lambda: text.getText(0, -1) == "日本語😀テキスト"), f"{where}: {text.getText(0, -1)!r}")
        check(text.characterCount == 9, f"{where}: {text.characterCount} units")
        check(text.getText(3, 5) == "😀", f"{where}: units 3 to 5 are {text.getText(3, 5)!r}")
        check(text.getText(5, 9) == "テキスト", f"{where}: units 5 to 9 are {text.getText(5, 9)!r}")
        field.queryEditableText().setTextContents("")

    # Nothing takes the focus without a name: no scroll area between a page's
    # last control and the page tabs.
    for o in descendants(frame):
        st = states(o)
        if pyatspi.STATE_FOCUSABLE in st and pyatspi.STATE_SHOWING in st:
            check(o.name, f"a focusable {o.getRoleName()} without a name")
            check(o.getRole() != pyatspi.ROLE_SCROLL_PANE, f"a focusable scroll pane {o.name!r}")

    # The combo box: named after what it chooses and its row, its row as its
    # value, and a new row told as a change of name and then as a change of
    # value (some screen readers speak a combo box's new value only, and
    # some read its name then from what they were last told).
    tabs[1].queryAction().doAction(0)
    combo = first(frame, pyatspi.ROLE_COMBO_BOX)
    check(wait_for(lambda: pyatspi.STATE_SHOWING in states(combo)), "the combo box did not show")
    check(combo.name == "文字コード UTF8", f"combo box named {combo.name!r}")
    check(combo.queryValue().currentValue == 0, f"combo box value {combo.queryValue().currentValue}")
    check(combo.queryValue().maximumValue == 1, f"combo box maximum {combo.queryValue().maximumValue}")
    check(combo.childCount == 1 and combo[0].getRole() == pyatspi.ROLE_LIST,
          f"combo box children: {[c.getRoleName() for c in combo]}")
    told = []

    def changes(event):
        if event.source is not None and event.source.getRole() == pyatspi.ROLE_COMBO_BOX:
            told.append(event.type)

    pyatspi.Registry.registerEventListener(changes, "object:property-change:accessible-value",
                                           "object:property-change:accessible-name")
    # Reached as a user reaches it: from the page's field, Tab past the area.
    first_field = next(f for c, f in fields if c == "BASE64/URI")
    first_field.queryComponent().grabFocus()
    check(wait_for(lambda: pyatspi.STATE_FOCUSED in states(first_field)), "the BASE64/URI field did not take the focus")
    xdotool("key", "Tab", "Tab")
    check(wait_for(lambda: pyatspi.STATE_FOCUSED in states(combo)), f"Tab did not reach the combo box: {state_names(combo)}")
    xdotool("key", "Down")
    check(wait_for(lambda: combo.name == "文字コード ShiftJIS"), f"combo box after Down: {combo.name!r}")
    check(wait_for(lambda: combo.queryValue().currentValue == 1), "the combo box's value did not follow Down")
    check(wait_for(lambda: "object:property-change:accessible-value" in told),
          "a new row of the combo box was not told as a change of value")
    check(told[:1] == ["object:property-change:accessible-name"],
          f"a new row of the combo box was not told by its name first: {told}")
    xdotool("key", "Up")
    check(wait_for(lambda: combo.name == "文字コード UTF8"), f"combo box after Up: {combo.name!r}")

    # A text area as a screen reader reads it line by line: at every offset
    # the attribute run covers the offset and is its whole line, and the
    # line at the offset is the whole line, at the very end too.
    area = next(o for o in descendants(frame) if kind_of(o) == "multi-line text" and o.name == "文字列")
    content = "abc\ndef\n\nlast line"
    area.queryEditableText().setTextContents(content)
    text = area.queryText()
    check(wait_for(lambda: text.getText(0, -1) == content), f"area text {text.getText(0, -1)!r}")
    lines = content.split("\n")
    starts = [sum(len(x) + 1 for x in lines[:i]) for i in range(len(lines))]
    for offset in range(len(content) + 1):
        index = max(i for i, st in enumerate(starts) if st <= offset)
        line, start = lines[index], starts[index]
        _, run_start, run_end = text.getAttributeRun(min(offset, len(content) - 1), False)
        run_line = max(i for i, st in enumerate(starts) if st <= min(offset, len(content) - 1))
        run_expected = (starts[run_line], starts[run_line] + len(lines[run_line]) + (1 if run_line + 1 < len(lines) else 0))
        check((run_start, run_end) == run_expected,
              f"attribute run at {offset}: {(run_start, run_end)}, not {run_expected}")
        got = tuple(text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_LINE_START))
        check(got == (line, start, start + len(line)), f"line at {offset}: {got}, not {(line, start, start + len(line))}")
    area.queryComponent().grabFocus()
    check(wait_for(lambda: pyatspi.STATE_FOCUSED in states(area)), "the text area did not take the focus")
    xdotool("key", "ctrl+End")
    check(wait_for(lambda: text.caretOffset == len(content)), f"caret {text.caretOffset} after Ctrl+End")
    got = tuple(text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START))
    check(got[0] == "last line", f"the line after Ctrl+End: {got!r}")
    area.queryEditableText().setTextContents("")

    # The QR canvas is a picture that says what it shows.
    canvas = first(frame, pyatspi.ROLE_IMAGE)
    check(canvas.name == "QRコード" and canvas.description, f"canvas: {canvas.name!r}, {canvas.description!r}")


if __name__ == "__main__":
    sys.exit(main())
