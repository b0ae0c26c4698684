#!/usr/bin/env python3
"""A normal start of the real Lumio prints nothing, on a private Xvfb display.

Usage: dbus-run-session -- python3 quiet_start_test.py <path to the Lumio executable>

In each of a few ordinary environments Lumio is started, shows its window and the new-baby
dialog, the dialog and then the window are closed, and the program ends with status 0; what it
wrote to standard output and standard error is then empty.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_test import X, XDisplay, TestFailure, check, wait_for  # noqa: E402

MAIN_TITLE = "Lumio"
DIALOG_TITLE = "輸入寶寶的乳名"

# (what, environment changes; None removes a variable)
CASES = [
    ("a desktop session", {"XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "x11"}),
    ("a session without a runtime folder (su, ssh, a container)", {"XDG_RUNTIME_DIR": None}),
    ("a Wayland session", {"WAYLAND_DISPLAY": "wayland-quiet-test", "XDG_SESSION_TYPE": "wayland",
                           "QT_QPA_PLATFORM": "wayland"}),
    ("a Wayland session asking for Wayland, then X11", {"WAYLAND_DISPLAY": "wayland-quiet-test",
                                                        "XDG_SESSION_TYPE": "wayland", "QT_QPA_PLATFORM": "wayland;xcb"}),
    # No bus is started behind the player's back (libdbus would start dbus-launch and a daemon).
    ("a session without a session bus", {"DBUS_SESSION_BUS_ADDRESS": None}),
    ("a session whose bus address is empty", {"DBUS_SESSION_BUS_ADDRESS": ""}),
]

MARK = "LUMIO_QUIET_TEST_MARK"


def processes_marked(value):
    """Processes whose environment holds the mark: Lumio's children and what they started."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                environ = f.read().split(b"\0")
            with open(f"/proc/{pid}/comm", "rb") as f:
                name = f.read().decode(errors="replace").strip()
        except OSError:
            continue
        if f"{MARK}={value}".encode() in environ:
            found.append(f"{pid} {name}")
    return found


def start_and_close(exe, display, x, workdir, number, changes):
    runtime = os.path.join(workdir, f"runtime-{number}")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, DISPLAY=display.name, XDG_DATA_HOME=os.path.join(workdir, f"data-{number}"),
               XDG_RUNTIME_DIR=runtime, SDL_AUDIODRIVER="dummy", **{MARK: f"{os.getpid()}-{number}"})
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    for key, value in changes.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    out_path, err_path = (os.path.join(workdir, f"lumio-{number}.{kind}") for kind in ("stdout", "stderr"))
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        proc = subprocess.Popen([exe], cwd=workdir, env=env, stdout=out, stderr=err)

    def alive():
        code = proc.poll()
        if code is not None:
            raise TestFailure(f"Lumio ended with status {code}")

    try:
        main = wait_for(lambda: x.windows_named(MAIN_TITLE), 20, "the main window", guard=alive)[0]
        dialog = wait_for(lambda: x.windows_named(DIALOG_TITLE), 15, "the new-baby dialog", guard=alive)[0]
        x.send_delete_window(dialog)
        wait_for(lambda: not x.windows_named(DIALOG_TITLE), 5, "the dialog to close", guard=alive)
        x.send_delete_window(main)
        code = proc.wait(timeout=10)
        check(code == 0, f"Lumio ended with status {code}")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    # Whatever Lumio started has ended with it: no helper, no bus daemon.
    left = []
    for _ in range(20):
        left = processes_marked(f"{os.getpid()}-{number}")
        if not left:
            break
        time.sleep(0.1)
    check(not left, f"processes left after Lumio ended: {left}")
    with open(out_path, "rb") as f:
        printed = f.read()
    with open(err_path, "rb") as f:
        printed += f.read()
    return printed.decode(errors="replace")


def main():
    if len(sys.argv) != 2:
        print("usage: quiet_start_test.py <path to Lumio>", file=sys.stderr)
        return 2
    exe = os.path.abspath(sys.argv[1])
    workdir = tempfile.mkdtemp(prefix="lumio-quiet-")
    display = XDisplay(workdir)
    x = X(display)
    failures = []
    try:
        for number, (what, changes) in enumerate(CASES):
            try:
                printed = start_and_close(exe, display, x, workdir, number, changes)
                if printed:
                    failures.append(f"{what}: Lumio printed\n{printed}")
                else:
                    print(f"  {what}: nothing printed", flush=True)
            except (TestFailure, subprocess.TimeoutExpired) as error:
                failures.append(f"{what}: {error}")
    finally:
        display.stop()
        shutil.rmtree(workdir, ignore_errors=True)
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if failures:
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
