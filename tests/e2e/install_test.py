#!/usr/bin/env python3
"""Installs Lumio into a temporary prefix and plays with the installed program as a new user would.

Usage: install_test.py <build folder>

  1. `cmake --install` puts the program, its sound helper, its pictures and sounds, the menu
     entry, the icons, the metainfo, the man page and the licence under the prefix;
     desktop-file-validate and appstreamcli validate accept the installed files; `Lumio
     --version` needs no display.
  2. The installed Lumio is started from an unrelated empty folder, in an environment that asks
     Qt for Wayland and has no working sound device, on a private Xvfb display. It still shows
     its window in the top right corner (through X11), shows the new-baby dialog alone, reports
     the missing sound device once the dialog is answered, and the frame buttons it asks for are exactly minimise and close
     (main window) and close (dialog).
  3. Closing the dialog with its close box writes the baby it shows; a second start while the
     first runs says so and ends, leaving the save file alone; the first tick comes without any
     error box; closing the window ends the program with status 0.
"""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_test import X, XDisplay, TestFailure, check, wait_for  # noqa: E402

APP_ID = "io.github.lumio.lumio"
MAIN_TITLE = "Lumio"
DIALOG_TITLE = "輸入寶寶的乳名"
NEW_BABY_FILE = b"1\r\n55\r\n55\r\n55\r\n55\r\nBaby\r\nNormal\r\n"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SCREEN_W, SCREEN_H = 1024, 768

# _MOTIF_WM_HINTS: flags, functions, decorations. Functions: move 4, minimise 8, maximise 16,
# close 32, resize 2; decorations: border 2, resize handle 4, title 8, menu 16, minimise 32, maximise 64.
MAIN_HINTS = (3, 4 | 8 | 32, 2 | 8 | 16 | 32)
DIALOG_HINTS = (3, 4 | 32, 2 | 8 | 16)


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120, **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    entry = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                entry[key] = value
    return entry


def check_installed_files(prefix):
    print("installed files", flush=True)
    share = os.path.join(prefix, "share")
    expected = [os.path.join(prefix, "bin", "Lumio"),
                os.path.join(share, "applications", f"{APP_ID}.desktop"),
                os.path.join(share, "metainfo", f"{APP_ID}.metainfo.xml"),
                os.path.join(share, "man", "man6", "Lumio.6"),
                os.path.join(share, "doc", "Lumio", "LICENSE"),
                os.path.join(share, "doc", "Lumio", "docs", "screenshot.png")]  # the README's picture
    expected += [os.path.join(share, "lumio", f"{n}.bmp") for n in range(4001, 4023)]
    expected += [os.path.join(share, "lumio", name) for name in ("B5.bmp", "BStop.bmp", "1111.wav", "1116.wav")]
    for path in expected:
        check(os.path.isfile(path), f"{path} was not installed")
    check(os.access(expected[0], os.X_OK), "the installed Lumio is not executable")
    # The sound helper lives outside the PATH, where the installed Lumio looks for it, and
    # refuses to be started by hand.
    helper = os.path.join(prefix, "libexec", "lumio", "lumio-audio")
    check(os.access(helper, os.X_OK), f"{helper} was not installed as a program")
    check(not os.path.exists(os.path.join(prefix, "bin", "lumio-audio")), "the sound helper was installed on the PATH")
    result = run([helper], cwd="/")
    check(result.returncode == 2 and b"Lumio starts it itself" in result.stdout,
          f"the installed sound helper, started by hand: {result.returncode} {result.stdout!r}")
    for size in ICON_SIZES:
        icon = os.path.join(share, "icons", "hicolor", f"{size}x{size}", "apps", "lumio.png")
        check(os.path.isfile(icon), f"{icon} was not installed")
        check(png_size(icon) == (size, size), f"{icon} is {png_size(icon)}, not {size}x{size}")
    with open(os.path.join(share, "doc", "Lumio", "LICENSE"), encoding="utf-8") as f:
        check("GNU GENERAL PUBLIC LICENSE" in f.read(1000), "LICENSE is not the GPL")

    entry = desktop_entry(expected[1])
    for key, value in (("Exec", "Lumio"), ("Icon", "lumio"), ("Categories", "Game;Simulation;"), ("Type", "Application")):
        check(entry.get(key) == value, f"the desktop entry has {key}={entry.get(key)!r}, not {value!r}")
    for key in ("Name", "Name[zh_TW]", "Comment", "Comment[zh_TW]"):
        check(entry.get(key), f"the desktop entry has no {key}")

    result = run(["desktop-file-validate", expected[1]])
    check(result.returncode == 0 and not result.stdout.strip(),
          f"desktop-file-validate: {result.stdout.decode(errors='replace')}")
    result = run(["appstreamcli", "validate", "--no-net", expected[2]])
    check(result.returncode == 0, f"appstreamcli validate: {result.stdout.decode(errors='replace')}")
    with open(expected[2], encoding="utf-8") as f:
        metainfo = f.read()
    check("<project_license>GPL-3.0-or-later</project_license>" in metainfo, "the metainfo names no GPL licence")

    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = run([expected[0], "--version"], cwd="/", env=env)
    check(result.returncode == 0 and result.stdout.decode().startswith("Lumio "),
          f"Lumio --version without a display: {result.returncode} {result.stdout!r}")
    return expected[0]


class Player:
    def __init__(self, exe, workdir):
        self.exe = exe
        self.workdir = workdir
        self.elsewhere = os.path.join(workdir, "elsewhere")
        self.data_home = os.path.join(workdir, "data")
        self.save_file = os.path.join(self.data_home, "TAVEN", "Lumio.Lst")
        os.makedirs(self.elsewhere)
        os.makedirs(self.data_home)
        self.display = XDisplay(workdir)
        self.x = X(self.display)
        self.procs = []

    def start(self, label):
        env = dict(os.environ, DISPLAY=self.display.name, XDG_DATA_HOME=self.data_home,
                   # The user's session asks for Wayland, and there is no sound card.
                   QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY="wayland-lumio-test",
                   SDL_AUDIODRIVER="alsa", AUDIODEV="hw:99,0")
        stderr = open(os.path.join(self.workdir, f"{label}.stderr"), "wb")
        proc = subprocess.Popen([self.exe], cwd=self.elsewhere, env=env, stdout=subprocess.DEVNULL, stderr=stderr)
        proc.stderr_path = stderr.name
        self.procs.append(proc)
        return proc

    @staticmethod
    def alive(proc):
        def guard():
            code = proc.poll()
            if code is not None:
                raise TestFailure(f"Lumio ended unexpectedly with status {code}")
        return guard

    def titled(self, is_main):
        """Windows titled "Lumio": the main window is known by its fixed size, any other is a box."""
        found = []
        for wid in self.x.windows_named(MAIN_TITLE):
            try:
                if (self.x.geometry(wid)[2:] == (175, 160)) == is_main:
                    found.append(wid)
            except TestFailure:  # gone between the search and the question
                pass
        return found

    def main_windows(self):
        return self.titled(True)

    def boxes(self):
        return self.titled(False)

    def motif_hints(self, wid):
        out = self.x.run("xprop", "-id", str(wid), "_MOTIF_WM_HINTS").decode()
        check("=" in out, f"window {wid} has no _MOTIF_WM_HINTS: {out.strip()}")
        values = [int(v.strip(), 0) for v in out.split("=", 1)[1].split(",")]
        return tuple(values[:3])

    @staticmethod
    def exit_status(proc, failure):
        try:
            return proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise TestFailure(failure)

    def answer_box(self, box):
        self.x.focus(box)
        self.x.key("Return")

    def play(self):
        print("the installed Lumio, started elsewhere, asked for Wayland, with no sound card", flush=True)
        first = self.start("first")
        # The start sound finds no device: one report, once the new-baby dialog has been answered.
        main = wait_for(self.main_windows, 20, "the main window", guard=self.alive(first))[0]
        place = self.x.geometry(main)[:2]
        check(place == (SCREEN_W - 181, 0), f"the main window is at {place}; expected the top right corner")
        check(self.motif_hints(main) == MAIN_HINTS,
              f"main window frame hints {self.motif_hints(main)}; expected {MAIN_HINTS}")

        dialog = wait_for(lambda: self.x.windows_named(DIALOG_TITLE), 10, "the new-baby dialog",
                          guard=self.alive(first))[0]
        check(not self.boxes(), "a box came up with the new-baby dialog")
        check(self.motif_hints(dialog) == DIALOG_HINTS,
              f"dialog frame hints {self.motif_hints(dialog)}; expected {DIALOG_HINTS}")
        pixels = self.x.window_pixels(main, 35, 35, 105, 105)
        check(len(set(pixels[i:i + 4] for i in range(0, len(pixels), 4))) > 8,
              "the baby's picture is missing from the main window")

        print("closing the dialog by its close box", flush=True)
        self.x.send_delete_window(dialog)
        wait_for(lambda: not self.x.windows_named(DIALOG_TITLE), 5, "the dialog to close", guard=self.alive(first))
        closed = time.monotonic()
        wait_for(lambda: os.path.exists(self.save_file), 5, "the save file", guard=self.alive(first))
        with open(self.save_file, "rb") as f:
            saved = f.read()
        check(saved == NEW_BABY_FILE, f"closing the dialog wrote {saved!r}")
        report = wait_for(self.boxes, 10, "the report of the missing sound device", guard=self.alive(first))[0]
        self.answer_box(report)
        wait_for(lambda: not self.boxes(), 5, "the report to close", guard=self.alive(first))

        print("a second start while the first runs", flush=True)
        second = self.start("second")
        refusal = wait_for(self.boxes, 15, "the second Lumio's message", guard=self.alive(first))[0]
        check(second.poll() is None, "the second Lumio ended before its message was read")
        self.answer_box(refusal)
        code = self.exit_status(second, "the second Lumio did not end after its message")
        check(code == 1, f"the second Lumio ended with status {code}")
        with open(second.stderr_path, "rb") as f:
            check(b"another Lumio is already running" in f.read(), "the second Lumio said nothing on stderr")
        check(len(self.x.windows_named(MAIN_TITLE)) == 1, "the second Lumio left a window behind")
        with open(self.save_file, "rb") as f:
            check(f.read() == saved, "the second start changed the save file")

        print("waiting for the first tick", flush=True)
        picture = self.x.window_pixels(main, 35, 35, 105, 105)
        while time.monotonic() - closed < 33:
            self.alive(first)()
            check(not self.boxes(), f"a box came up {time.monotonic() - closed:.0f} s after the dialog closed")
            time.sleep(0.5)
        check(self.x.window_pixels(main, 35, 35, 105, 105) != picture, "the first tick showed no new picture")
        main = self.main_windows()[0]  # the tick sets the window's level anew
        check(self.motif_hints(main) == MAIN_HINTS, f"after the first tick the frame hints are {self.motif_hints(main)}")

        self.x.send_delete_window(main)
        code = self.exit_status(first, "Lumio did not end after its window was closed")
        check(code == 0, f"Lumio ended with status {code}")
        with open(first.stderr_path, "rb") as f:
            errors = f.read().decode(errors="replace")
        check("wayland" not in errors.lower(), f"Lumio tried Wayland: {errors}")

    def sounds_through_the_installed_helper(self, prefix):
        """With a sound device, the installed Lumio's sounds play in the installed helper, and a
        signal to end ends it as closing its window does, the helper with it."""
        print("the installed Lumio's sounds, through its installed helper", flush=True)
        env = dict(os.environ, DISPLAY=self.display.name, XDG_DATA_HOME=os.path.join(self.workdir, "data-sound"),
                   QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.devnull)
        env.pop("WAYLAND_DISPLAY", None)
        stderr = open(os.path.join(self.workdir, "sound.stderr"), "wb")
        proc = subprocess.Popen([self.exe], cwd=self.elsewhere, env=env, stdout=subprocess.DEVNULL, stderr=stderr)
        proc.stderr_path = stderr.name
        self.procs.append(proc)
        wait_for(self.main_windows, 20, "the main window", guard=self.alive(proc))
        helper = os.path.join(prefix, "libexec", "lumio", "lumio-audio")

        def helpers():
            found = []
            for entry in os.listdir("/proc"):
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        parent = int(f.read().rsplit(") ", 1)[1].split()[1])
                    if parent == proc.pid:
                        found.append((int(entry), os.readlink(f"/proc/{entry}/exe")))
                except (OSError, IndexError, ValueError):
                    continue
            return found
        started = wait_for(helpers, 10, "the start sound's helper", guard=self.alive(proc))
        check([exe for _, exe in started] == [helper],
              f"the installed Lumio started {started}, not its installed helper {helper}")
        proc.send_signal(signal.SIGTERM)
        code = self.exit_status(proc, "the installed Lumio did not end on SIGTERM")
        check(code == 0, f"on SIGTERM the installed Lumio ended with status {code}")
        def gone(pid):
            try:
                with open(f"/proc/{pid}/stat") as f:
                    return f.read().rsplit(") ", 1)[1].split()[0] == "Z"
            except OSError:
                return True
        wait_for(lambda: all(gone(pid) for pid, _ in started), 5, "the helper to go with Lumio")

    def stop(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.display.stop()


def main():
    if len(sys.argv) != 2:
        print("usage: install_test.py <build folder>", file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    missing = [tool for tool in ("Xvfb", "xdotool", "xwd", "xprop", "desktop-file-validate", "appstreamcli")
               if not shutil.which(tool)]
    if missing:
        print(f"FAIL: the install test needs {', '.join(missing)}", file=sys.stderr)
        return 1
    workdir = tempfile.mkdtemp(prefix="lumio-install-")
    print(f"work folder: {workdir}", flush=True)
    prefix = os.path.join(workdir, "prefix")
    player = None
    began = time.monotonic()
    try:
        result = run(["cmake", "--install", build, "--prefix", prefix])
        check(result.returncode == 0, f"cmake --install failed: {result.stdout.decode(errors='replace')}")
        exe = check_installed_files(prefix)
        player = Player(exe, workdir)
        player.play()
        player.sounds_through_the_installed_helper(prefix)
    except (TestFailure, subprocess.TimeoutExpired, OSError) as error:
        print(f"FAIL: {error}", file=sys.stderr)
        if player:
            for proc in player.procs:
                with open(proc.stderr_path, "rb") as f:
                    print(f"--- Lumio {proc.pid} status {proc.poll()} stderr:\n{f.read().decode(errors='replace')}",
                          file=sys.stderr)
            try:
                player.x.screenshot(os.path.join(workdir, "failure.png"))
                print(f"screenshot: {workdir}/failure.png", file=sys.stderr)
            except Exception as shot_error:  # the failure itself matters more
                print(f"(no screenshot: {shot_error})", file=sys.stderr)
        return 1
    finally:
        if player:
            player.stop()
    print(f"PASS in {time.monotonic() - began:.0f} s")
    shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
