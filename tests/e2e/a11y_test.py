#!/usr/bin/env python3
"""What a screen reader finds in the real Lumio on a private Xvfb display, through AT-SPI.

Usage: dbus-run-session -- python3 a11y_test.py <path to the Lumio executable>

Lumio runs with Qt's AT-SPI bridge switched on. The test reads its accessibility tree: the main
window is a frame, the eleven buttons are named by their hints, the banner is a status bar named
by the text it shows and holding it as its text, the baby's picture has a name; when the
banner's text changes four seconds after the start, the banner tells assistive technology so,
and the test prints every event that one new text raises: the name change, and the text
change as the old text deleted and the new one inserted; the new-baby dialog is a dialog and its
name field has a name; the diary, opened with the menu key, shows its table and figures by name.

Needs Debian's python3-pyatspi (with the python3 it belongs to), at-spi2-core, dbus-daemon, Xvfb.
"""

import os
import subprocess
import sys
import shutil
import tempfile
import time

try:
    import pyatspi
    from gi.repository import GLib
except ImportError as missing:
    print(f"FAIL: {missing}; install python3-pyatspi and run with /usr/bin/python3", file=sys.stderr)
    sys.exit(1)

HINTS = ["餵食", "換尿布", "加減衣服", "吃奶嘴", "存檔", "抱抱", "看醫生", "寶寶狀況", "左邊", "玩遊戲", "右邊"]
FIRST_BANNER = "幸福的母親,正準備迎接新生命的來臨......    "
GREETING = "新生命終於降臨到這個世界.....   "
NAME_FIELD = "寶寶的乳名"
DIARY = "寶寶日記"
DIARY_TABLE = "日記的數字"
DIARY_COLUMNS = ["日子", "健康", "食物", "舒服", "滿意", "發生的事"]


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def descendants(node):
    for child in node:
        if child is not None:
            yield child
            yield from descendants(child)


def find_app(name, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    raise TestFailure(f"no application {name!r} on the accessibility bus after {timeout} s")


def wait_for_events(events, predicate, timeout):
    """Runs the AT-SPI event loop until predicate(events) holds or the time is up."""
    def poll():
        if predicate(events):
            pyatspi.Registry.stop()
            return False
        return True

    GLib.timeout_add(100, poll)
    GLib.timeout_add(int(timeout * 1000), lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()
    return predicate(events)


def main():
    if len(sys.argv) != 2:
        print("usage: a11y_test.py <path to Lumio>", file=sys.stderr)
        return 2
    exe = os.path.abspath(sys.argv[1])
    workdir = tempfile.mkdtemp(prefix="lumio-a11y-")
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        display = ":" + numbers.readline().strip()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               XDG_DATA_HOME=os.path.join(workdir, "data"), SDL_AUDIODRIVER="dummy")
    lumio = None
    stderr_path = os.path.join(workdir, "lumio.stderr")
    events = []

    def heard(event):
        source = event.source
        if source is not None:
            data = event.any_data if isinstance(event.any_data, str) else None
            events.append((event.type, source.getRoleName(), source.name, event.detail1, event.detail2, data))

    def announced(seen, start):
        """Whether a control with the focus was renamed to say a text starting so: a reader speaks it."""
        def says(e):
            name = e[5] or e[2] or ""
            if e[1] == "status bar":  # the banner, when it has the focus, says its text by its name
                return name.startswith(start)
            return e[1] == "push button" and ", " in name and name.split(", ", 1)[1].startswith(start)
        return any(e[0] == "object:property-change:accessible-name" and says(e) for e in seen)

    try:
        pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-name",
                                               "object:text-changed")
        lumio = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL, stderr=open(stderr_path, "wb"))
        # A sanitizer build on a busy machine may take long to come up.
        app = find_app("Lumio", 30)
        frames = [node for node in app if node is not None]
        check([node.getRoleName() for node in frames] == ["frame"],
              f"the main window's role: {[node.getRoleName() for node in frames]}; expected one frame")
        nodes = list(descendants(app))
        buttons = [node.name for node in nodes if node.getRoleName() == "push button"]
        check(buttons == HINTS, f"buttons are named {buttons}; expected {HINTS}")
        bars = [node for node in nodes if node.getRoleName() == "status bar"]
        check(len(bars) == 1, f"expected the banner as the one status bar, found {[n.name for n in bars]}")
        banner = bars[0]
        check(banner.name in (FIRST_BANNER, GREETING), f"the banner is named {banner.name!r}")
        text = banner.queryText()
        check(text.getText(0, -1) == banner.name, f"the banner's text is {text.getText(0, -1)!r}")
        unnamed = [node.getRoleName() for node in nodes if not node.name and node.getRoleName() != "filler"]
        check(not unnamed, f"controls without a name: {unnamed}")
        print(f"  {len(buttons)} buttons named by their hints, banner {banner.name!r}", flush=True)

        inserted = ("object:text-changed:insert", "status bar", GREETING, 0, len(GREETING), GREETING)
        check(wait_for_events(events, lambda seen: inserted in seen, 10),
              f"no text insertion of the greeting into the banner was heard; heard {events}")
        check(banner.name == GREETING, f"the banner's name is {banner.name!r} after the greeting")
        check(text.getText(0, -1) == GREETING, f"the banner's text is {text.getText(0, -1)!r} after the greeting")
        # Every event the greeting raised, in the order they came.
        greeting = [event for event in events if event[2] == GREETING]
        print("  the greeting raised:", flush=True)
        for event in greeting:
            print(f"    {event[0]} on the {event[1]}: detail {event[3]}, {event[4]}"
                  + (f", {event[5]!r}" if event[5] is not None and event[0].startswith("object:text") else ""),
                  flush=True)
        kinds = [event[0] for event in greeting]
        check(kinds == ["object:property-change:accessible-name", "object:text-changed:delete",
                        "object:text-changed:insert"], f"the greeting raised {kinds}")
        deleted = greeting[1]
        check(deleted[3:] == (0, len(FIRST_BANNER), FIRST_BANNER),
              f"the text change removed {deleted[3:]}, not the first text")

        def name_field():
            for node in descendants(app):
                if node.getRoleName() == "text":
                    return node
            return None

        deadline = time.monotonic() + 5
        field = name_field()
        while field is None and time.monotonic() < deadline:
            time.sleep(0.2)
            field = name_field()
        check(field is not None, "no text field in the new-baby dialog")
        dialogs = [node for node in app if node is not None and node.getRoleName() == "dialog"]
        check(len(dialogs) == 1, f"the new-baby dialog's role: {[n.getRoleName() for n in app if n is not None]}")
        check(field.name == NAME_FIELD, f"the name field is named {field.name!r}")
        print("  the dialog's name field is named", flush=True)

        # The baby is named, and its diary opened from the menu key: its figures and its table
        # reach a screen reader.
        def xdotool(*args):
            return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=20).stdout

        dialog = xdotool("search", "--onlyvisible", "--name", "輸入寶寶的乳名").split()
        check(dialog, "the new-baby dialog's window is not found")
        xdotool("windowfocus", "--sync", dialog[0])
        xdotool("type", "--delay", "80", "Mei")
        xdotool("mousemove", "--window", dialog[0], "93", "131")  # OK
        xdotool("click", "1")
        deadline = time.monotonic() + 10
        while xdotool("search", "--onlyvisible", "--name", "輸入寶寶的乳名").split() and time.monotonic() < deadline:
            time.sleep(0.2)
        # A game through the buttons, each focused first as a keyboard player's is: what each
        # press did becomes the focused control's description, which a reader speaks; the play
        # button is named by its stop sign.
        def button(name):
            for node in descendants(app):
                if node.getRoleName() == "push button" and node.name == name:
                    return node
            raise TestFailure(f"no button {name!r}; buttons {[n.name for n in descendants(app) if n.getRoleName() == 'push button']}")

        def press(name):
            node = button(name)
            node.queryComponent().grabFocus()
            action = node.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            check("Press" in names, f"the button {name!r} has the actions {names}")
            action.doAction(names.index("Press"))

        press("餵食")
        check(wait_for_events(events, lambda seen: announced(seen, "正在喝奶") or announced(seen, "已經很飽了"), 5),
              f"feeding was not announced; names {[e for e in events if e[0].endswith('name')]}")
        press("玩遊戲")
        check(wait_for_events(events, lambda seen: announced(seen, "有兩個遊戲"), 5), "game mode was not announced")
        press("右邊")
        check(wait_for_events(events, lambda seen: any(e[2] == "停止" for e in seen), 5),
              f"the play button was not renamed 停止; buttons {[n.name for n in descendants(app) if n.getRoleName() == 'push button']}")
        check(announced(events, "選中"), "the picture game's start was not announced")
        press("停止")
        check(wait_for_events(events, lambda seen: announced(seen, "猜對了") or announced(seen, "猜錯了"), 5),
              "the game's result was not announced")
        check(wait_for_events(events, lambda seen: any(e[2] == "玩遊戲" and e[1] == "push button" for e in seen), 5),
              "the play button did not take its name back")
        print("  the game's start and result announced; the play button named 停止 while it stops", flush=True)
        diary = None
        deadline = time.monotonic() + 10
        while diary is None and time.monotonic() < deadline:
            main_window = [w for w in xdotool("search", "--onlyvisible", "--name", "^Lumio$").split()]
            if main_window and not xdotool("search", "--onlyvisible", "--name", "輸入寶寶的乳名").split():
                xdotool("windowfocus", "--sync", main_window[0])
                xdotool("key", "--delay", "100", "Menu", "Return")
                time.sleep(0.5)
            diary = next((node for node in app if node is not None and node.name == DIARY), None)
        check(diary is not None, f"no window {DIARY!r} after the menu key; windows {[n.name for n in app if n]}")
        nodes = list(descendants(diary))
        tables = [node for node in nodes if node.getRoleName() == "table"]
        check([t.name for t in tables] == [DIARY_TABLE], f"the diary's tables are {[t.name for t in tables]}")
        table = tables[0].queryTable()
        headers = [table.getColumnDescription(i) for i in range(table.nColumns)]
        check(headers == DIARY_COLUMNS, f"the diary's table has the columns {headers}")
        figures = [node.name for node in nodes if node.name.startswith("出生第幾天")]
        check("出生第幾天 第 1 天" in figures, f"the day's figure reads {figures}")
        unnamed = [node.getRoleName() for node in nodes
                   if not node.name and node.getRoleName() not in ("filler", "panel", "page tab list", "label",
                                                                   "table cell", "column header", "scroll bar",
                                                                   "layered pane")]
        check(not unnamed, f"controls of the diary without a name: {unnamed}")
        print(f"  the diary's table ({', '.join(headers)}) and figures are named", flush=True)

        # The banner is reached with the keyboard and says whether the sound is on; once the focus
        # has gone on, what was announced on it is gone.
        button("左邊").queryComponent().grabFocus()
        time.sleep(0.5)
        banner_states = banner.getState()
        check(banner_states.contains(pyatspi.STATE_FOCUSABLE), "the banner cannot take the focus")
        check(banner.description.endswith("音效開啟"), f"the banner's description is {banner.description!r}")

    except TestFailure as error:
        print(f"FAIL: {error}", file=sys.stderr)
        if lumio:
            with open(stderr_path, "rb") as f:
                print(f"--- Lumio, status {lumio.poll()}, said:\n{f.read().decode(errors='replace')}", file=sys.stderr)
        return 1
    finally:
        if lumio and lumio.poll() is None:
            lumio.kill()
            lumio.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(workdir, ignore_errors=True)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
