#!/usr/bin/env python3
"""SIGTERM, SIGINT and SIGHUP end the real Lumio as closing its window does.

Usage: dbus-run-session -- python3 end_signal_test.py <path to the Lumio executable>

For each signal Lumio is started on a private Xvfb, with its window up and the start sound's
helper running; the signal is sent, and Lumio must end by itself with status 0 and nothing on
standard error, with no sound helper left. Once more with the signal sent while the program is
still starting, before its window is there.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_test import X, XDisplay, TestFailure, wait_for  # noqa: E402
from dying_display_test import all_sound_helpers, helper_display  # noqa: E402


def helpers_on(display):
    return [pid for pid in all_sound_helpers() if helper_display(pid) == display.name]


def catches(pid, sig):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) >> (sig - 1) & 1
    except OSError:
        pass
    return False


def end_by(exe, workdir, display, number, sig, window_first):
    env = dict(os.environ, DISPLAY=display.name, XDG_DATA_HOME=os.path.join(workdir, "data"),
               QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null")
    env.pop("WAYLAND_DISPLAY", None)
    err_path = os.path.join(workdir, f"lumio-{number}.stderr")
    with open(err_path, "wb") as err:
        proc = subprocess.Popen([exe], cwd=workdir, env=env, stdout=subprocess.DEVNULL, stderr=err)
    try:
        if window_first:
            wait_for(lambda: X(display).windows_named("Lumio"), 20, "the main window")
            wait_for(lambda: helpers_on(display), 10, "the start sound's helper")
        else:
            # As soon as Lumio keeps the signal (before that the system ends it, as any program).
            wait_for(lambda: catches(proc.pid, sig), 10, f"Lumio to catch {sig.name}")
        proc.send_signal(sig)
        try:
            code = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"{sig.name}: Lumio did not end")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    with open(err_path, "rb") as f:
        said = f.read().decode(errors="replace")
    deadline = time.monotonic() + 2
    while helpers_on(display) and time.monotonic() < deadline:
        time.sleep(0.02)
    left = helpers_on(display)
    for pid in left:
        os.kill(int(pid), signal.SIGKILL)
    problems = []
    if code != 0:
        problems.append(f"status {code}")
    if said:
        problems.append(f"said {said!r}")
    if left:
        problems.append(f"sound helpers {left} left behind")
    return problems


def main():
    if len(sys.argv) != 2:
        print("usage: end_signal_test.py <path to Lumio>", file=sys.stderr)
        return 2
    exe = os.path.abspath(sys.argv[1])
    workdir = tempfile.mkdtemp(prefix="lumio-end-signal-")
    os.mkdir(os.path.join(workdir, "data"))
    display = XDisplay(workdir)
    failures = []
    try:
        cases = [(s, True) for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)] + [(signal.SIGTERM, False)]
        for number, (sig, window_first) in enumerate(cases):
            what = f"{sig.name} {'with the window up' if window_first else 'while starting'}"
            try:
                problems = end_by(exe, workdir, display, number, sig, window_first)
            except TestFailure as failure:
                problems = [str(failure)]
            failures += [f"{what}: {problem}" for problem in problems]
    finally:
        display.stop()
    for failure in failures:
        print(failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
