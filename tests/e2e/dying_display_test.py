#!/usr/bin/env python3
"""The X server going away while the real Lumio starts: one line and status 1, never a core.

Usage: python3 dying_display_test.py <path to the Lumio executable> [starts]

Each start gets a private Xvfb of its own, which is killed at a moment spread over the first
100 ms of Lumio's start, and once more 300 ms after the window is up. Whenever the display is
lost, Lumio must end by itself with exit status 1 and one line of its own on standard error:
no signal (SIGABRT, SIGSEGV), no toolkit advice, no sound helper left behind. A start that
finished before the kill, or saw the display already gone, must say so in the same way.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_test import X, XDisplay, TestFailure, wait_for  # noqa: E402

LOST = re.compile(r"^Lumio: (cannot open the display :\d+|lost the display :\d+); start Lumio on a graphical desktop\.\n$")


def one_start(exe, workdir, number, delay_ms, window_first=False):
    display = XDisplay(workdir)
    env = dict(os.environ, DISPLAY=display.name, XDG_DATA_HOME=os.path.join(workdir, "data"),
               QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="dummy")
    env.pop("WAYLAND_DISPLAY", None)
    err_path = os.path.join(workdir, f"lumio-{number}.stderr")
    with open(err_path, "wb") as err:
        proc = subprocess.Popen([exe], cwd=workdir, env=env, stdout=subprocess.DEVNULL, stderr=err)
    if window_first:
        wait_for(lambda: X(display).windows_named("Lumio"), 20, "the main window")
    time.sleep(delay_ms / 1000)
    display.proc.kill()
    display.proc.wait()
    display.log.close()
    try:
        code = proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise TestFailure(f"start {number} (display killed after {delay_ms} ms): Lumio did not end")
    with open(err_path, "rb") as f:
        said = f.read().decode(errors="replace")
    # Its sound helpers are ended with it (reparented, they would no longer be found by parent:
    # look for any lumio-audio whose environment names this display).
    deadline = time.monotonic() + 2
    while True:
        left = [pid for pid in all_sound_helpers() if helper_display(pid) == display.name]
        if not left or time.monotonic() > deadline:
            break
        time.sleep(0.02)
    for pid in left:
        os.kill(int(pid), signal.SIGKILL)
    return code, said, left


def all_sound_helpers():
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/comm") as f:
                if f.read().strip() == "lumio-audio":
                    found.append(entry)
        except OSError:
            continue
    return found


def helper_display(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            entries = f.read().split(b"\0")
    except OSError:
        return ""
    for entry in entries:
        if entry.startswith(b"DISPLAY="):
            return entry[8:].decode(errors="replace")
    return ""


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: dying_display_test.py <path to Lumio> [starts]", file=sys.stderr)
        return 2
    exe = os.path.abspath(sys.argv[1])
    starts = int(sys.argv[2]) if len(sys.argv) == 3 else 40
    workdir = tempfile.mkdtemp(prefix="lumio-dying-display-")
    os.mkdir(os.path.join(workdir, "data"))
    failures = []
    seen = {}
    for number in range(starts):
        delay_ms = number * 100 // starts + (number % 3)
        code, said, left = one_start(exe, workdir, number, delay_ms)
        what = f"start {number}, display killed after {delay_ms} ms"
        if left:
            failures.append(f"{what}: sound helpers {left} left behind")
        if code < 0:
            failures.append(f"{what}: ended by {signal.Signals(-code).name}: {said!r}")
        elif code != 1:
            failures.append(f"{what}: exit status {code}: {said!r}")
        elif not LOST.match(said):
            failures.append(f"{what}: said {said!r}")
        else:
            seen[said.split(" ")[1]] = seen.get(said.split(" ")[1], 0) + 1
    # Once the window is up, and a sound has been asked for, it ends in the same way.
    code, said, left = one_start(exe, workdir, starts, 300, window_first=True)
    if code != 1 or left or not said.startswith("Lumio: lost the display"):
        failures.append(f"display killed once the window is up: status {code}, said {said!r}, helpers {left}")
    for failure in failures:
        print(failure)
    print(f"{starts} starts, {len(failures)} failures; lines: {seen}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
