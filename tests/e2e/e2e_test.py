#!/usr/bin/env python3
"""End-to-end test of the real Lumio program on a private Xvfb display.

Usage: e2e_test.py <path to the Lumio executable>

A player's sessions, driven with xdotool:
  0. Started without its start strip: the error report, left open for 10 s, holds the start-up
     sequence; after OK the new-baby dialog follows about 4 s later.
  1. No save file: the main window sits in the top right corner; the new-baby dialog comes
     up by itself; the player names the baby "Mei", picks the slow speed and presses OK; the
     save file then holds exactly the new baby; about 30 s later the first tick shows a new
     picture, without any error box; closing the window ends the program with status 0.
  2. The save file is there: the program asks whether to go on with it; the player answers
     OK; no new-baby dialog appears and nothing is written. The player feeds the baby and
     saves: the file holds the fed baby, and the diary beside it the same, after the new baby of
     run 1. A right click on the baby opens its menu, 寶寶日記 the diary window with its chart;
     Escape closes it; the menu key opens the menu again, and 關於 Lumio the About box. Alt+F10 brings up the "Information" box; once it is
     answered the banner is green. The program closes cleanly.
  3. Game mode on a resumed baby: play opens it (the care buttons turn disabled), a head-turn
     game and a picture game are played with the mouse (the play button shows the stop glyph
     while the picture game runs), play closes game mode, and the save button writes the age
     (one tick for closing) and the food (20 less for opening).

Screenshots of key moments are written to a temporary folder whose path is printed.
Only the Python standard library is used; Xvfb, xdotool and xwd must be installed.
"""

import hashlib
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SCREEN_W, SCREEN_H = 1024, 768
MAIN_TITLE = "Lumio"
DIALOG_TITLE = "輸入寶寶的乳名"
CLIENT_W, CLIENT_H = 175, 160
# The baby animation square inside the main window's client area; the banner below it
# scrolls all the time, so only this square tells when a new picture strip is shown.
ANIM_LEFT, ANIM_TOP, ANIM_SIZE = 35, 35, 105
# The banner along the bottom of the main window's client area.
BANNER_TOP, BANNER_HEIGHT = 140, 20
# Centres of the feed and save buttons in the main window's client area.
FEED_POINT = (17, 17)
SAVE_POINT = (140 + 17, 17)
EXHIBITION_TITLE = "Information"
DIARY_TITLE = "寶寶日記"
ABOUT_TITLE = "關於 Lumio"
HEALTH_COLOUR = (0xd5, 0x5e, 0x00)  # the chart's line and legend for health
GREEN = (0, 128, 0)
# Places in the new-baby dialog's client area (centre points of the controls).
FIELD_POINT = (33 + 60, 15 + 12)
SLOW_RADIO_POINT = (9 + 124 + 10, 48 + 28 + 8)
OK_POINT = (49 + 44, 115 + 16)

NEW_BABY_FILE = b"1\r\n55\r\n55\r\n55\r\n55\r\nMei\r\nSlow\r\n"
GAMES_BABY_FILE = b"100\r\n90\r\n90\r\n90\r\n90\r\nMei\r\nSlow\r\n"
# Buttons by number, as (left, top) of their 35 x 35 square in the client area.
BUTTONS = {1: (0, 0), 5: (140, 0), 9: (35, 0), 10: (70, 0), 11: (105, 0)}
FEED, SAVE, LEFT, PLAY, RIGHT = 1, 5, 9, 10, 11
FIRST_TICK_DELAY = 30.0
# How much longer than on an idle machine a step may take before the test gives up on it: the
# suite runs beside other suites, under the sanitizers, and beside a load on every core. Only
# the giving up waits longer; what the program must do within a time is checked as it is.
SLACK = float(os.environ.get("LUMIO_E2E_SLACK", "4"))



def diary_record_kinds(records):
    """The kind letters of a diary line's records field (diary/DiaryFile.h), one a record."""
    kinds, i = [], 0
    while i < len(records):
        c = records[i]
        i += 1
        if c == "=":
            i += 4
            continue
        if c == "#":
            c, i = records[i], i + 1
        kinds.append(c)
        if "a" <= c <= "o":
            continue
        mask, i = ord(records[i]) - ord("@"), i + 1
        for bit in range(4):
            if mask >> bit & 1:
                i += 5 if records[i] == "~" else 1
    return kinds

class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_for(predicate, timeout, what, interval=0.2, guard=None):
    """Polls predicate until it returns a true value; guard() may raise to stop early. The
    timeout is the idle machine's; SLACK stretches it."""
    timeout *= SLACK
    deadline = time.monotonic() + timeout
    while True:
        if guard:
            guard()
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TestFailure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def hold_for(seconds, check, interval=0.2):
    """Calls check (which raises on what must not happen) again and again for seconds."""
    until = time.monotonic() + seconds
    while True:
        check()
        if time.monotonic() >= until:
            return
        time.sleep(min(interval, max(0.0, until - time.monotonic())))


def xwd_to_png(dump):
    """A 24- or 32-bit TrueColor xwd dump as PNG bytes, with the standard library alone."""
    fields = struct.unpack(">25I", dump[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask, ncolors = fields[14], fields[15], fields[16], fields[19]
    check(bits_per_pixel in (24, 32), f"unexpected xwd pixel size {bits_per_pixel}")
    step = bits_per_pixel // 8
    pixels = dump[header_size + 12 * ncolors:]
    endian = "little" if byte_order == 0 else "big"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [(mask, shift(mask)) for mask in (red_mask, green_mask, blue_mask)]
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        row = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        for x in range(0, width * step, step):
            value = int.from_bytes(row[x:x + step], endian)
            raw.extend((value & mask) >> s for mask, s in shifts)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))


class XDisplay:
    """A private Xvfb server. Its display number is drawn at random from a range that no fixed
    ":0"-style number of another program uses, and taken only if no other server holds it;
    Xvfb reports through -displayfd when it is ready. -noreset keeps the server as it is when
    its last client goes."""

    def __init__(self, workdir):
        self.log = open(os.path.join(workdir, f"xvfb-{time.monotonic_ns()}.log"), "wb")
        self.proc = None
        for _ in range(50):
            number = random.randrange(1000, 30000)
            read_end, write_end = os.pipe()
            proc = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24",
                 "-nolisten", "tcp", "-noreset"],
                stdout=self.log, stderr=subprocess.STDOUT, pass_fds=(write_end,))
            os.close(write_end)
            with os.fdopen(read_end) as numbers:
                line = numbers.readline().strip()
            if line == str(number):
                self.proc, self.number = proc, number
                return
            proc.wait()  # that number was taken: another try
        raise TestFailure("Xvfb did not start on any of 50 display numbers")

    @property
    def name(self):
        return f":{self.number}"

    def ensure_alive(self):
        code = self.proc.poll()
        if code is not None:
            raise TestFailure(f"the X server ended with status {code}")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


class RawX:
    """The X protocol spoken directly, for what xdotool cannot do. Connects through the server's
    abstract socket, which no other server's clean-up of /tmp/.X11-unix can take away."""

    def __init__(self, display):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10 * SLACK)
        try:
            self.sock.connect(f"\0/tmp/.X11-unix/X{display.number}")
        except OSError:
            self.sock.connect(f"/tmp/.X11-unix/X{display.number}")
        self.sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        head = self.read(8)
        check(head[0] == 1, "the X server refused the connection")
        setup = self.read(4 * struct.unpack("<H", head[6:8])[0])
        vendor_length, formats = struct.unpack("<H", setup[16:18])[0], setup[21]
        screens = 32 + (vendor_length + 3) // 4 * 4 + 8 * formats
        self.root = struct.unpack("<I", setup[screens:screens + 4])[0]

    def close(self):
        self.sock.close()

    def read(self, n):
        buf = b""
        while len(buf) < n:
            chunk = self.sock.recv(n - len(buf))
            if not chunk:
                raise TestFailure("X server closed the connection")
            buf += chunk
        return buf

    def packet(self):
        """The next reply or event; an error raises."""
        packet = self.read(32)
        if packet[0] == 0:
            raise TestFailure(f"X error {packet[1]}")
        if packet[0] == 1:
            return packet + self.read(4 * struct.unpack("<I", packet[4:8])[0])
        return packet

    def reply(self):
        while True:
            packet = self.packet()
            if packet[0] == 1:
                return packet

    def intern(self, name):
        raw = name.encode()
        pad = (4 - len(raw) % 4) % 4
        self.sock.sendall(struct.pack("<BBHHxx", 16, 0, 2 + (len(raw) + pad) // 4, len(raw)) + raw + b"\0" * pad)
        return struct.unpack("<I", self.reply()[8:12])[0]

    def send_client_message(self, wid, message_type, *data):
        words = list(data) + [0] * (5 - len(data))
        event = struct.pack("<BBHII5I", 33, 32, 0, wid, message_type, *words)
        self.sock.sendall(struct.pack("<BBHII", 25, 0, 11, wid, 0) + event)

    def round_trip(self):
        self.sock.sendall(struct.pack("<BxH", 43, 1))  # GetInputFocus
        self.reply()


class X:
    """xdotool and xwd on one display."""

    def __init__(self, display):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display.name)

    def run(self, *args, check_status=True):
        result = subprocess.run(list(args), env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=20)
        if check_status and result.returncode != 0:
            raise TestFailure(f"{' '.join(args)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout

    def windows(self, name_regex="."):
        """Visible windows whose name matches, as a list of (id, name)."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name", name_regex, check_status=False)
        found = []
        for wid in out.decode().split():
            name = self.run("xdotool", "getwindowname", wid, check_status=False).decode().strip()
            found.append((int(wid), name))
        return found

    def windows_named(self, title):
        return [wid for wid, name in self.windows() if name == title]

    def geometry(self, wid):
        out = self.run("xdotool", "getwindowgeometry", "--shell", str(wid)).decode()
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def click(self, wid, point):
        self.run("xdotool", "mousemove", "--window", str(wid), str(point[0]), str(point[1]))
        self.run("xdotool", "click", "1")

    def focus(self, wid):
        self.run("xdotool", "windowfocus", "--sync", str(wid))

    def key(self, *keys):
        self.run("xdotool", "key", "--delay", "60", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "80", text)

    def window_pixels(self, wid, left, top, width, height):
        """The pixels of a rectangle of a window, read from an xwd dump."""
        data = self.run("xwd", "-silent", "-id", str(wid))
        fields = struct.unpack(">25I", data[:100])
        header_size, width_all, height_all = fields[0], fields[4], fields[5]
        bits_per_pixel, bytes_per_line, ncolors = fields[11], fields[12], fields[19]
        check(bits_per_pixel in (24, 32), f"unexpected xwd pixel size {bits_per_pixel}")
        check(left + width <= width_all and top + height <= height_all,
              f"window {wid} is only {width_all}x{height_all}")
        pixels = data[header_size + 12 * ncolors:]
        step = bits_per_pixel // 8
        rows = [pixels[(top + y) * bytes_per_line + left * step:(top + y) * bytes_per_line + (left + width) * step]
                for y in range(height)]
        return b"".join(rows)

    def window_colours(self, wid, left, top, width, height):
        """The (red, green, blue) of every pixel of a rectangle of a window."""
        data = self.run("xwd", "-silent", "-id", str(wid))
        fields = struct.unpack(">25I", data[:100])
        byte_order, bits_per_pixel = fields[7], fields[11]
        masks = fields[14:17]
        step = bits_per_pixel // 8
        raw = self.window_pixels(wid, left, top, width, height)
        endian = "little" if byte_order == 0 else "big"
        shifts = [(mask, (mask & -mask).bit_length() - 1) for mask in masks]
        return [tuple((int.from_bytes(raw[i:i + step], endian) & mask) >> s for mask, s in shifts)
                for i in range(0, len(raw), step)]

    def screenshot(self, path):
        """The whole screen as PNG; returns the path."""
        with open(path, "wb") as f:
            f.write(xwd_to_png(self.run("xwd", "-silent", "-root")))
        return path

    def send_delete_window(self, wid):
        """Asks a window to close as a window manager does: a WM_DELETE_WINDOW client message
        (xdotool can only destroy the window)."""
        raw = RawX(self.display)
        try:
            raw.send_client_message(wid, raw.intern("WM_PROTOCOLS"), raw.intern("WM_DELETE_WINDOW"))
            raw.round_trip()  # the event was taken
        finally:
            raw.close()

    def caught_up(self, wid, timeout=10):
        """Waits until the program owning wid has served everything that came before: it answers
        a _NET_WM_PING from its event loop, after the handler it may be running and after what
        that handler showed (a box is mapped by then)."""
        raw = RawX(self.display)
        try:
            protocols, ping = raw.intern("WM_PROTOCOLS"), raw.intern("_NET_WM_PING")
            # The answer goes to the root window for StructureNotify, which lets it reach us.
            raw.sock.sendall(struct.pack("<BxHIII", 2, 4, raw.root, 0x800, 0x20000))
            stamp = random.randrange(1, 2 ** 31)
            raw.send_client_message(wid, protocols, ping, stamp, wid)
            deadline = time.monotonic() + timeout * SLACK
            while time.monotonic() < deadline:
                packet = raw.packet()
                if packet[0] & 0x7F == 33 and struct.unpack("<5I", packet[12:32])[:2] == (ping, stamp):
                    return
            raise TestFailure(f"the program did not answer within {timeout * SLACK:.0f} s")
        except socket.timeout:
            raise TestFailure(f"the program did not answer within {timeout * SLACK:.0f} s")
        finally:
            raw.close()


def sound_helpers(parent):
    """The running lumio-audio processes started by parent."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                name, rest = f.read().split(" (", 1)[1].rsplit(") ", 1)
        except (OSError, IndexError, ValueError):
            continue
        if name == "lumio-audio" and int(rest.split()[1]) == parent:
            found.append(entry)
    return found


class Lumio:
    """The real program, started in the folder of its executable."""

    def __init__(self, exe, display, data_home, logdir, run_number, extra_env=None):
        self.stderr_path = os.path.join(logdir, f"lumio-{run_number}.stderr")
        self.stdout_path = os.path.join(logdir, f"lumio-{run_number}.stdout")
        env = dict(os.environ, DISPLAY=display.name, XDG_DATA_HOME=data_home, QT_QPA_PLATFORM="xcb",
                   SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null")
        env.pop("WAYLAND_DISPLAY", None)
        self.display = display
        env.update(extra_env or {})
        self.started = time.monotonic()
        self.proc = subprocess.Popen([exe], cwd=os.path.dirname(exe), env=env,
                                     stdout=open(self.stdout_path, "wb"), stderr=open(self.stderr_path, "wb"))

    def ensure_alive(self):
        code = self.proc.poll()
        if code is not None:
            raise TestFailure(f"Lumio ended unexpectedly with status {code}")
        self.display.ensure_alive()

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            if self.wait_exit(5) is None:
                self.proc.kill()
                self.proc.wait()

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")


class Session:
    def __init__(self, exe, workdir):
        self.exe = exe
        self.workdir = workdir
        self.shots = os.path.join(workdir, "screenshots")
        self.data_home = os.path.join(workdir, "data")
        self.save_file = os.path.join(self.data_home, "TAVEN", "Lumio.Lst")
        os.makedirs(self.shots)
        os.makedirs(self.data_home)
        self.display = None
        self.main_place = None
        self.x = None
        self.lumio = None
        self.runs = 0

    def shot(self, label):
        path = self.x.screenshot(os.path.join(self.shots, f"{len(os.listdir(self.shots)) + 1:02d}-{label}.png"))
        print(f"  screenshot: {path}", flush=True)

    def start_lumio(self, extra_env=None):
        self.runs += 1
        self.lumio = Lumio(self.exe, self.display, self.data_home, self.workdir, self.runs, extra_env)
        return self.lumio

    def first_window(self):
        """The first window titled "Lumio" of a fresh start: the main window."""
        wid = wait_for(lambda: self.x.windows_named(MAIN_TITLE), 20, "the main window \"Lumio\"",
                       guard=self.lumio.ensure_alive)[0]
        # Give the window a moment to be placed before looking at it.
        wait_for(lambda: self.x.geometry(wid)[2:] == (CLIENT_W, CLIENT_H), 5,
                 f"the main window to be {CLIENT_W}x{CLIENT_H}", guard=self.lumio.ensure_alive)
        return wid

    # The main window's native window is made anew whenever its stay-on-top level changes,
    # so it is known by its title and place, not by one window id.
    def titled_lumio(self):
        found = []
        for wid in self.x.windows_named(MAIN_TITLE):
            try:
                found.append((wid, self.x.geometry(wid)))
            except TestFailure:  # gone between the search and the question
                pass
        return found

    def main_id(self):
        def find():
            ids = [wid for wid, place in self.titled_lumio() if place == self.main_place]
            return ids[-1] if ids else None
        return wait_for(find, 5, "the main window at its place", interval=0.05, guard=self.lumio.ensure_alive)

    def boxes(self):
        """Top-level windows titled "Lumio" other than the main window: question or error boxes."""
        return [wid for wid, place in self.titled_lumio() if place != self.main_place]

    def picture(self):
        def read():
            try:
                pixels = self.x.window_pixels(self.main_id(), ANIM_LEFT, ANIM_TOP, ANIM_SIZE, ANIM_SIZE)
                return hashlib.sha1(pixels).hexdigest()
            except TestFailure:  # the window went away between finding and reading it
                return None
        return wait_for(read, 2, "the main window's picture to be readable", interval=0.1,
                        guard=self.lumio.ensure_alive)

    def read_save(self):
        with open(self.save_file, "rb") as f:
            return f.read()

    def close_through_window(self):
        self.x.send_delete_window(self.main_id())
        code = self.lumio.wait_exit(10)
        check(code is not None, "Lumio did not end within 10 s after its window was closed")
        check(code == 0, f"Lumio ended with status {code} after its window was closed")

    # --- a start without its start strip ---------------------------------------------------
    def error_box_at_start(self):
        """The error report comes while the main window is still being made; left open 10 s it
        must not let the start-up sequence run, and after OK the new-baby dialog follows."""
        print("run 0: started without its start strip, the error report left open", flush=True)
        broken = os.path.join(self.workdir, "no-start-strip")
        os.makedirs(broken)
        source = os.path.dirname(self.exe)
        for name in os.listdir(source):
            if name.endswith((".bmp", ".wav")) and name != "4013.bmp":
                shutil.copy(os.path.join(source, name), broken)
        shutil.copy(self.exe, broken)
        data_home = os.path.join(self.workdir, "data-no-start-strip")
        os.makedirs(data_home)
        self.runs += 1
        lumio = self.lumio = Lumio(os.path.join(broken, os.path.basename(self.exe)), self.display, data_home,
                                   self.workdir, self.runs)
        box = wait_for(lambda: self.x.windows_named(MAIN_TITLE), 20, "the error report",
                       guard=lumio.ensure_alive)[0]
        def no_dialog_behind():
            lumio.ensure_alive()
            check(not self.x.windows_named(DIALOG_TITLE), "the new-baby dialog came up behind the error report")

        hold_for(10, no_dialog_behind, interval=0.5)
        self.shot("error-report-left-open")
        self.x.focus(box)
        self.x.key("Return")
        answered = time.monotonic()
        wait_for(lambda: self.x.windows_named(DIALOG_TITLE), 12, f"the dialog \"{DIALOG_TITLE}\" after OK",
                 guard=lumio.ensure_alive)
        after = time.monotonic() - answered
        check(after >= 3.5, f"the new-baby dialog came {after:.1f} s after OK, before 4 s")
        lumio.stop()
        self.lumio = None

    def desktop_left_alone(self, lumio, desktop):
        """On a GTK desktop no platform theme plugin and no GTK is loaded, and the sound helper gets
        the environment Lumio was started with, also what Qt takes out of it while it starts."""
        with open(f"/proc/{lumio.proc.pid}/maps") as f:
            maps = f.read()
        for library in ("/platformthemes/", "libqgtk3", "libgtk-3"):
            check(library not in maps, f"{library} loaded in a GNOME session's environment")
        helper = wait_for(lambda: sound_helpers(lumio.proc.pid), 10, "the sound helper of the start",
                          guard=lumio.ensure_alive)[0]
        with open(f"/proc/{helper}/environ", "rb") as f:
            environment = dict(entry.split(b"=", 1) for entry in f.read().split(b"\0") if b"=" in entry)
        for name, value in desktop.items():
            got = environment.get(name.encode())
            check(got == value.encode(), f"the sound helper got {name}={got!r}, not {value!r}")
        print("  GNOME named: no GTK theme; the helper has the start's environment", flush=True)

    # --- no sound device ---------------------------------------------------------------------
    def no_sound_device(self):
        """With no sound device the box says so once, over the main window, once the new-baby
        dialog has been answered; the sound system's own complaints do not reach the terminal."""
        print("run 1b: no sound device", flush=True)
        data_home = os.path.join(self.workdir, "data-no-sound")
        os.makedirs(data_home)
        self.runs += 1
        # ALSA with no card: the device cannot be opened, and ALSA's library writes to stderr.
        lumio = self.lumio = Lumio(self.exe, self.display, data_home, self.workdir, self.runs,
                                   {"SDL_AUDIODRIVER": "alsa"})
        # The first window titled "Lumio" is the main window, at its size: not the box.
        self.first_window()

        def boxes():
            found = []
            for wid in self.x.windows_named(MAIN_TITLE):
                try:
                    if self.x.geometry(wid)[2:] != (CLIENT_W, CLIENT_H):
                        found.append(wid)
                except TestFailure:  # gone between the search and the question
                    pass
            return found
        # The game's own dialog comes first, alone; the box waits until it has been answered.
        dialog = wait_for(lambda: self.x.windows_named(DIALOG_TITLE), 12, f"the dialog \"{DIALOG_TITLE}\"",
                          guard=lumio.ensure_alive)[0]
        hold_for(2, lambda: check(not boxes(), "the no-device box came over the new-baby dialog"), interval=0.25)
        self.x.focus(dialog)
        self.x.click(dialog, OK_POINT)
        wait_for(lambda: not self.x.windows_named(DIALOG_TITLE), 5, "the dialog to close after OK",
                 guard=lumio.ensure_alive)
        box = wait_for(boxes, 10, "the box telling that there is no sound device", guard=lumio.ensure_alive)[0]
        self.shot("no-sound-device")
        self.x.focus(box)
        self.x.key("Return")
        wait_for(lambda: not boxes(), 5, "the no-device box to close", guard=lumio.ensure_alive)
        hold_for(2, lambda: check(not boxes(), "the no-device box came a second time"), interval=0.25)
        lumio.stop()
        self.lumio = None
        noise = [line for line in lumio.stderr().splitlines() if "ALSA" in line or "lumio-audio" in line]
        check(not noise, f"the sound system wrote to the terminal: {noise[:3]}")

    # --- first run: a new baby ---------------------------------------------------------------
    def new_baby(self):
        print("run 1: no save file, a new baby", flush=True)
        # Started from a GNOME menu: the desktop is named and a start-up notice is pending.
        # A session that also asks Qt programs for Qt's GTK 3 theme.
        desktop = {"XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_DESKTOP": "gnome", "DESKTOP_SESSION": "gnome",
                   "GNOME_DESKTOP_SESSION_ID": "this-is-deprecated", "GNOME_SHELL_SESSION_MODE": "user",
                   "GDMSESSION": "gnome", "XDG_SESSION_TYPE": "x11", "QT_QPA_PLATFORMTHEME": "gtk3",
                   "DESKTOP_STARTUP_ID": "lumio-e2e_TIME0"}
        lumio = self.start_lumio(desktop)
        main = self.first_window()
        self.desktop_left_alone(lumio, desktop)
        self.main_place = left, top, width, height = self.x.geometry(main)
        screen_w = int(self.x.run("xdotool", "getdisplaygeometry").split()[0])
        check((left, top) == (screen_w - 181, 0),
              f"main window at {left},{top}; expected {screen_w - 181},0 (top right corner)")
        check((width, height) == (CLIENT_W, CLIENT_H), f"main window is {width}x{height}")

        dialog = wait_for(lambda: self.x.windows_named(DIALOG_TITLE), 12, f"the dialog \"{DIALOG_TITLE}\"",
                          guard=lumio.ensure_alive)[0]
        shown_after = time.monotonic() - lumio.started
        check(shown_after >= 3.5, f"the new-baby dialog came {shown_after:.1f} s after start, before 4 s")
        check(not os.path.exists(self.save_file), "a save file exists before the dialog was answered")
        check(self.boxes() == [], "a box titled \"Lumio\" came up with the new-baby dialog")
        self.shot("new-baby-dialog")

        self.x.focus(dialog)
        untouched = self.x.window_pixels(dialog, 0, 0, *self.x.geometry(dialog)[2:])
        self.x.click(dialog, FIELD_POINT)
        self.x.key("ctrl+a")
        self.x.type("Mei")
        self.x.click(dialog, SLOW_RADIO_POINT)
        self.x.caught_up(dialog)
        wait_for(lambda: self.x.window_pixels(dialog, 0, 0, *self.x.geometry(dialog)[2:]) != untouched, 5,
                 "the dialog to show the name and the speed", guard=lumio.ensure_alive)
        self.shot("dialog-filled-in")
        check(not os.path.exists(self.save_file), "choosing a name and a speed wrote the save file before OK")
        self.x.click(dialog, OK_POINT)
        ok_time = time.monotonic()

        wait_for(lambda: not self.x.windows_named(DIALOG_TITLE), 5, "the dialog to close after OK",
                 guard=lumio.ensure_alive)
        wait_for(lambda: os.path.exists(self.save_file), 5, "the save file after OK", guard=lumio.ensure_alive)
        saved = self.read_save()
        check(saved == NEW_BABY_FILE, f"save file holds {saved!r}; expected {NEW_BABY_FILE!r}")
        self.shot("after-ok")

        # The greeting picture strip runs until the first tick; note every frame of it.
        def no_box():
            lumio.ensure_alive()
            boxes = self.boxes()
            if boxes:
                self.shot("unexpected-box")
                raise TestFailure(f"a box titled \"Lumio\" appeared {time.monotonic() - ok_time:.1f} s after OK")

        greeting = {}
        while time.monotonic() - ok_time < FIRST_TICK_DELAY - 2:
            no_box()
            frame = self.picture()
            greeting.setdefault(frame, time.monotonic() - ok_time)
            time.sleep(random.uniform(0.25, 0.6))  # irregular, so no frame of the strip is skipped
        late = {h: t for h, t in greeting.items() if t > 10}
        check(not late, f"the picture changed {min(late.values()) if late else 0:.1f} s after OK, "
                        f"before the first tick was due at {FIRST_TICK_DELAY:.0f} s")

        def new_picture():
            no_box()
            return self.picture() not in greeting

        wait_for(new_picture, 15, "the first tick's picture (30 s after OK)", interval=0.1)
        tick_at = time.monotonic() - ok_time
        print(f"  first tick seen {tick_at:.1f} s after OK", flush=True)
        check(tick_at >= FIRST_TICK_DELAY - 1, f"the first tick came {tick_at:.1f} s after OK, before 30 s")
        self.x.caught_up(self.main_id())  # an error report of the tick would be up by now
        no_box()
        self.shot("first-tick")
        check(self.read_save() == NEW_BABY_FILE, "the first tick changed the save file")

        self.close_through_window()
        print("  closed through the window, status 0", flush=True)

    # --- second run: resume the saved baby ---------------------------------------------------
    def resume(self):
        print("run 2: the saved baby is resumed", flush=True)
        before = self.read_save()
        lumio = self.start_lumio()
        self.first_window()
        question = wait_for(lambda: self.boxes(), 12, "the question box about the old data",
                            guard=lumio.ensure_alive)[0]
        asked_after = time.monotonic() - lumio.started
        check(asked_after >= 3.5, f"the question came {asked_after:.1f} s after start, before 4 s")
        check(not self.x.windows_named(DIALOG_TITLE), "the new-baby dialog is open with the question box")
        self.shot("question-box")
        with open(f"/proc/{lumio.proc.pid}/maps") as maps:
            check("/imageformats/" not in maps.read(),
                  "the question box loaded Qt's image format plugins to read its buttons' icons")
        picture_before = self.picture()

        self.x.focus(question)
        self.x.key("Return")  # OK is the default button
        wait_for(lambda: not self.boxes(), 5, "the question box to close after OK", guard=lumio.ensure_alive)
        answered = time.monotonic()

        # The tick runs at once on resuming: a new picture within a second or two.
        wait_for(lambda: self.picture() != picture_before, 5, "the resumed baby's first tick",
                 interval=0.1, guard=lumio.ensure_alive)
        def nothing_after_resuming():
            lumio.ensure_alive()
            check(not self.x.windows_named(DIALOG_TITLE), "the new-baby dialog appeared after resuming")
            check(not self.boxes(), "a box titled \"Lumio\" appeared after resuming")

        hold_for(max(0.0, 6 - (time.monotonic() - answered)), nothing_after_resuming, interval=0.3)
        self.x.caught_up(self.main_id())
        nothing_after_resuming()
        self.shot("resumed")
        check(self.read_save() == before, "resuming changed the save file")
        self.feed_and_save(before, answered)
        self.diary()
        self.exhibition()

        self.close_through_window()
        print("  closed through the window, status 0", flush=True)

    def feed_and_save(self, before, answered):
        """Feeding raises the food by 20 and the save button writes it."""
        saved_food = int(before.split(b"\r\n")[2])
        picture_before = self.picture()
        self.x.click(self.main_id(), FEED_POINT)
        wait_for(lambda: self.picture() != picture_before, 3, "the feeding picture", interval=0.1,
                 guard=self.lumio.ensure_alive)
        self.x.click(self.main_id(), SAVE_POINT)
        wait_for(lambda: self.read_save() != before, 3, "the save file after the save button",
                 guard=self.lumio.ensure_alive)
        lines = self.read_save().split(b"\r\n")
        check(len(lines) == 8 and lines[-1] == b"" and lines[5] == b"Mei", f"saved file is {self.read_save()!r}")
        # The resume tick, and on a busy machine a tick every 15 s after it, each took 4 off the
        # food, or 9 when its event was the baby at play.
        ticks = int(lines[0]) - 1
        check(1 <= ticks <= 2 + (time.monotonic() - answered) // 15, f"age line {lines[0]!r} after one tick "
              f"and {time.monotonic() - answered:.0f} s")
        fed = {saved_food + 20 - 4 * ticks - 5 * played for played in range(ticks + 1)}
        check(int(lines[2]) in fed, f"saved food is {lines[2]!r}; expected one of {sorted(fed)}")
        check(not self.boxes(), "a box titled \"Lumio\" appeared after feeding and saving")
        self.shot("fed-and-saved")
        print(f"  fed and saved: food {int(lines[2])}", flush=True)

    def read_diary(self):
        """The diary's records as lists of fields, each line's checksum checked."""
        records = []
        with open(os.path.join(self.data_home, "TAVEN", "Lumio.Diary"), "rb") as f:
            for line in f.read().decode("ascii").split("\n")[:-1]:
                text, crc = line.rsplit(" ", 1)
                check(f"{zlib.crc32(text.encode()):08x}" == crc, f"diary line {line!r} fails its checksum")
                records.append(text.split(" "))
        return records

    def diary(self):
        """The diary holds the saved baby; the menu on the baby opens it and the About box."""
        records = self.read_diary()
        kinds = [record[0] for record in records]
        check(records[0] == ["LUMIO-DIARY", "2"], f"the diary begins {records[0]!r}")
        check(kinds[1] == "BABY" and records[1][2] == "born" and bytes.fromhex(records[1][8]) == b"Mei",
              f"the diary's first baby is {records[1]!r}, not run 1's new baby")
        check(kinds[-1] == "SAVE", f"the diary ends in {records[-1]!r}, not in a save")
        saved = [line.decode() for line in self.read_save().split(b"\r\n")[:5]]
        # SAVE <time> <life> <age> <h> <f> <c> <s> <baby> <n> <records>
        check(records[-1][3:8] == saved, f"the diary's last save {records[-1]!r} is not the save file's {saved!r}")
        last = records[-1][10]
        check(last != "-" and diary_record_kinds(last)[-1] == "p",
              f"the feeding before the save is not the last record of the diary's last save: {records[-1]!r}")
        ticks = int(records[-1][2]) - int(records[1][3])
        check(ticks == 1, f"the diary holds {ticks} ticks of Mei's life; only run 2's was saved")

        main = self.main_id()
        self.x.run("xdotool", "mousemove", "--window", str(main), str(ANIM_LEFT + 52), str(ANIM_TOP + 52))
        self.x.run("xdotool", "click", "3")
        self.x.caught_up(main)  # the menu is up once the click has been served
        self.shot("baby-menu")
        self.x.key("Down", "Return")
        window = wait_for(lambda: self.x.windows_named(DIARY_TITLE), 5, f"the window \"{DIARY_TITLE}\"",
                          guard=self.lumio.ensure_alive)[0]
        self.x.caught_up(window)  # painted: its first paint comes before the answer
        self.shot("diary")
        _, _, width, height = self.x.geometry(window)
        check(HEALTH_COLOUR in set(self.x.window_colours(window, 0, 0, width, height)),
              "the diary window shows no chart of the health")
        check(not self.boxes(), "a box titled \"Lumio\" came up with the diary")
        self.x.focus(window)
        self.x.key("Escape")
        wait_for(lambda: not self.x.windows_named(DIARY_TITLE), 5, "the diary to close on Escape",
                 guard=self.lumio.ensure_alive)

        self.x.focus(self.main_id())
        self.x.key("Menu")
        self.x.caught_up(self.main_id())
        # Opened from the keyboard, the first entry is already chosen.
        self.x.key("Down", "Return")
        about = wait_for(lambda: self.x.windows_named(ABOUT_TITLE), 5, f"the \"{ABOUT_TITLE}\" box",
                         guard=self.lumio.ensure_alive)[0]
        self.shot("about")
        self.x.focus(about)
        self.x.key("Return")
        wait_for(lambda: not self.x.windows_named(ABOUT_TITLE), 5, "the About box to close",
                 guard=self.lumio.ensure_alive)
        print("  the diary holds the saved baby; menu, diary window and About box opened and closed", flush=True)

    def exhibition(self):
        main = self.main_id()
        self.x.focus(main)
        self.x.key("alt+F10")
        box = wait_for(lambda: self.x.windows_named(EXHIBITION_TITLE), 5, f"the \"{EXHIBITION_TITLE}\" box",
                       guard=self.lumio.ensure_alive)[0]
        self.shot("exhibition-box")
        self.x.focus(box)
        self.x.key("Return")
        wait_for(lambda: not self.x.windows_named(EXHIBITION_TITLE), 5, "the box to close after OK",
                 guard=self.lumio.ensure_alive)

        def green_banner():
            colours = self.x.window_colours(self.main_id(), 0, BANNER_TOP, CLIENT_W, BANNER_HEIGHT)
            return sum(colour == GREEN for colour in colours) > len(colours) // 2 and (0, 0, 255) not in colours

        wait_for(green_banner, 3, "the banner to turn green", interval=0.1, guard=self.lumio.ensure_alive)
        self.shot("exhibition")
        print("  exhibition mode: the banner is green", flush=True)

    # --- third run: game mode on a resumed baby ----------------------------------------------
    def button_look(self, number):
        left, top = BUTTONS[number]

        def read():
            try:
                return hashlib.sha1(self.x.window_pixels(self.main_id(), left, top, 35, 35)).hexdigest()
            except TestFailure:  # the window went away between finding and reading it
                return None
        return wait_for(read, 2, f"the look of button {number} to be readable", interval=0.1,
                        guard=self.lumio.ensure_alive)

    def press(self, number):
        left, top = BUTTONS[number]
        self.x.click(self.main_id(), (left + 17, top + 17))
        # Away from the window, so that no hint covers the buttons.
        self.x.run("xdotool", "mousemove", "10", str(SCREEN_H - 10))

    def wait_look(self, number, predicate, what):
        return wait_for(lambda: predicate(self.button_look(number)), 3, what, interval=0.05,
                        guard=self.lumio.ensure_alive)

    def games(self):
        print("run 3: game mode on a resumed baby", flush=True)
        with open(self.save_file, "wb") as f:
            f.write(GAMES_BABY_FILE)
        lumio = self.start_lumio()
        self.first_window()
        question = wait_for(lambda: self.boxes(), 12, "the question box about the old data",
                            guard=lumio.ensure_alive)[0]
        self.x.focus(question)
        self.x.key("Return")
        picture_before = self.picture()
        wait_for(lambda: not self.boxes(), 5, "the question box to close after OK", guard=lumio.ensure_alive)
        answered = time.monotonic()
        # The resumed baby's first tick runs at once.
        wait_for(lambda: self.picture() != picture_before, 5, "the resumed baby's first tick",
                 interval=0.1, guard=lumio.ensure_alive)

        feed_normal, left_disabled = self.button_look(FEED), self.button_look(LEFT)
        play_normal = self.button_look(PLAY)
        opened = time.monotonic()
        self.press(PLAY)
        feed_disabled = self.wait_look(FEED, lambda look: look != feed_normal and look,
                                       "the feed button to be disabled in game mode")
        self.wait_look(LEFT, lambda look: look != left_disabled, "the left button to be enabled in game mode")
        check(self.button_look(PLAY) != play_normal, "the play button is not disabled just after opening")
        self.press(FEED)  # disabled: takes no click
        self.x.caught_up(self.main_id())
        check(self.button_look(FEED) == feed_disabled, "the feed button came back inside game mode")
        self.shot("game-mode")

        spinning = self.picture()
        self.press(LEFT)  # the head-turn game
        wait_for(lambda: self.picture() != spinning, 3, "the head to turn", interval=0.05,
                 guard=lumio.ensure_alive)
        self.press(LEFT)  # the guess
        self.wait_look(PLAY, lambda look: look == play_normal, "the play button after the guess")
        self.shot("head-turn-guessed")

        self.press(RIGHT)  # the picture game
        stop_look = self.wait_look(PLAY, lambda look: look != play_normal and look,
                                   "the stop glyph on the play button")
        self.shot("picture-game")
        spinning = self.picture()
        wait_for(lambda: self.picture() != spinning, 3, "the picture to turn", interval=0.05,
                 guard=lumio.ensure_alive)
        self.press(PLAY)  # stops the picture game
        self.wait_look(PLAY, lambda look: look == play_normal, "the play glyph back after stopping")
        check(stop_look != play_normal, "the stop glyph looks like the play glyph")

        self.press(PLAY)  # closes game mode, running one tick
        closed = time.monotonic()
        self.wait_look(FEED, lambda look: look == feed_normal, "the feed button after game mode closed")
        self.wait_look(LEFT, lambda look: look == left_disabled, "the left button disabled after game mode")
        before = self.read_save()
        self.press(SAVE)
        wait_for(lambda: self.read_save() != before, 5, "the save button to write the file",
                 guard=lumio.ensure_alive)
        check(not self.boxes(), "a box titled \"Lumio\" came up while playing")
        lines = self.read_save().split(b"\r\n")
        print(f"  saved {lines[:6]!r}", flush=True)
        # The resume tick and the closing tick; on a busy machine also a tick every 15 s outside
        # game mode (none runs inside it).
        ticks = int(lines[0]) - 100
        outside = (opened - answered) + (time.monotonic() - closed)
        check(2 <= ticks <= 3 + outside // 15, f"age line {lines[0]!r}; expected 102: the resume tick and the "
              f"closing tick, and a tick for each 15 s of the {outside:.0f} s outside game mode")
        # 90, less 4 a tick and 20 for opening game mode; an event that has the baby play costs
        # 5 more each time.
        food = {90 - 20 - 4 * ticks - 5 * played for played in range(ticks + 1)}
        check(int(lines[2]) in food, f"food line {lines[2]!r}; expected one of {sorted(food)}")
        self.shot("after-games")
        self.close_through_window()
        print("  closed through the window, status 0", flush=True)

    def diagnostics(self):
        print("--- diagnostics", file=sys.stderr)
        if self.x:
            try:
                for wid, name in self.x.windows():
                    print(f"window {wid} {name!r} {self.x.geometry(wid)}", file=sys.stderr)
                self.shot("failure")
            except Exception as error:  # diagnostics must not hide the failure itself
                print(f"(no window list: {error})", file=sys.stderr)
        if os.path.exists(self.save_file):
            print(f"save file: {self.read_save()!r}", file=sys.stderr)
        else:
            print("save file: none", file=sys.stderr)
        if self.lumio:
            print(f"Lumio status: {self.lumio.proc.poll()}", file=sys.stderr)
            print(f"Lumio stderr:\n{self.lumio.stderr()}", file=sys.stderr)


def main():
    if len(sys.argv) != 2:
        print("usage: e2e_test.py <path to Lumio>", file=sys.stderr)
        return 2
    exe = os.path.abspath(sys.argv[1])
    missing = [tool for tool in ("Xvfb", "xdotool", "xwd") if not shutil.which(tool)]
    if missing:
        print(f"FAIL: the end-to-end test needs {', '.join(missing)} "
              f"(Debian packages xvfb, xdotool, x11-apps)", file=sys.stderr)
        return 1
    if not os.access(exe, os.X_OK):
        print(f"FAIL: {exe} is not an executable", file=sys.stderr)
        return 1
    if not os.path.exists(os.path.join(os.path.dirname(exe), "4001.bmp")):
        print(f"FAIL: the pictures are not generated beside {exe}", file=sys.stderr)
        return 1

    workdir = tempfile.mkdtemp(prefix="lumio-e2e-")
    print(f"work folder: {workdir}", flush=True)
    session = Session(exe, workdir)
    began = time.monotonic()
    try:
        session.display = XDisplay(workdir)
        session.x = X(session.display)
        print(f"Xvfb on {session.display.name}", flush=True)
        session.error_box_at_start()
        session.new_baby()
        session.no_sound_device()
        session.resume()
        session.games()
    except (TestFailure, subprocess.TimeoutExpired, OSError) as error:
        print(f"FAIL: {error}", file=sys.stderr)
        session.diagnostics()
        return 1
    finally:
        if session.lumio:
            session.lumio.stop()
        if session.display:
            session.display.stop()
    print(f"PASS in {time.monotonic() - began:.0f} s; screenshots in {session.shots}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
