#!/usr/bin/env python3
"""The diary at a long life, as a player sees it: a contact sheet of the real windows.

Usage: tools/diary-sheet.py BUILD OUT.png [--days N | --play-days N] [--scale 1|2] [--lang C|zh_TW.UTF-8]

Writes a made-up diary of N days of life (365 unless told; 16 ticks a day, in the diary's first
form, which Lumio writes anew in today's at its resume) or of N days of continuous play (a tick
every 15 s, in today's form, as bench/diary_cost.py writes it) beside a save of the same baby, starts BUILD/Lumio
on an Xvfb display of its own (a free number is looked for), opens 寶寶日記 from the baby's menu,
hovers a day of the chart, shows the table and the About box, and lays their pictures side by side
in OUT.png. Only the standard library, Xvfb, xdotool and xwd are used.
"""
import argparse, importlib.util, os, random, shutil, struct, subprocess, sys, tempfile, time, zlib


def seal(text):
    return f"{text} {zlib.crc32(text.encode()):08x}\n"


def write_diary(folder, days):
    """A baby's life of `days` days: needs that sink and are cared for, cries when they run low,
    feeds, the doctor now and then, games on some days; cares lift a need above 100 until the
    next tick caps it."""
    rng = random.Random(7)
    t = 1798848000  # 2027-01-01
    lines = [seal("LUMIO-DIARY 1"), seal(f"BABY {t} born 0 80 80 80 80 {'Mei'.encode().hex().upper()} 4E6F726D616C")]
    lines.append(seal(f"SAVE {t} 0 80 80 80 80"))
    needs = [80, 80, 80, 80]
    age = 0
    for day in range(days):
        care = 0.55 + 0.35 * (0.5 + 0.5 * __import__("math").sin(day / 23.0))  # some weeks better kept
        for tick in range(16):
            age += 1
            needs = [max(v - rng.randint(2, 7), 0) for v in needs]
            low = min(needs[0], needs[1])
            what = "BIGCRY" if low <= 15 else "CRY" if low <= 35 and rng.random() < 0.6 else f"E{rng.randint(0, 12)}"
            needs = [min(v, 100) for v in needs]
            lines.append(seal(f"TICK {age} {needs[0]} {needs[1]} {needs[2]} {needs[3]} {what} 0"))
            if rng.random() < care * 0.45 and needs[1] < 85:
                needs[1] += 30
                lines.append(seal(f"CARE {age} {needs[0]} {needs[1]} {needs[2]} {needs[3]} feed"))
            if rng.random() < care * 0.35:
                needs[2] += 35
                lines.append(seal(f"CARE {age} {needs[0]} {needs[1]} {needs[2]} {needs[3]} diaper"))
            if needs[0] < 40 and rng.random() < care * 0.3:
                needs[0] += 40
                lines.append(seal(f"CARE {age} {needs[0]} {needs[1]} {needs[2]} {needs[3]} doctor"))
            if rng.random() < care * 0.12:
                needs[3] += 25
                won = rng.random() < 0.55
                lines.append(seal(f"GAME {age} {needs[0]} {needs[1]} {needs[2]} {needs[3]} headturn {'won' if won else 'lost'}"))
            if rng.random() < care * 0.2:
                needs[3] += 20
                lines.append(seal(f"CARE {age} {needs[0]} {needs[1]} {needs[2]} {needs[3]} hug"))
        t += 4 * 3600
        capped = [min(v, 100) for v in needs]
        lines.append(seal(f"SAVE {t} {age} {capped[0]} {capped[1]} {capped[2]} {capped[3]}"))
        needs = capped
    os.makedirs(folder)
    with open(os.path.join(folder, "Lumio.Diary"), "w") as out:
        out.write("".join(lines))
    with open(os.path.join(folder, "Lumio.Lst"), "wb") as out:
        out.write("".join(f"{v}\r\n" for v in [age, *needs]).encode() + b"Mei\r\nNormal\r\n")


def xwd_pixels(dump):
    """A 24- or 32-bit TrueColor xwd dump as (width, height, rows of RGB bytes)."""
    fields = struct.unpack(">25I", dump[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    step = bits_per_pixel // 8
    pixels = dump[header_size + 12 * ncolors:]
    endian = "little" if byte_order == 0 else "big"
    shifts = [(mask, (mask & -mask).bit_length() - 1) for mask in masks]
    rows = []
    for y in range(height):
        row = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        out = bytearray()
        for x in range(0, width * step, step):
            value = int.from_bytes(row[x:x + step], endian)
            out.extend((value & mask) >> s for mask, s in shifts)
        rows.append(bytes(out))
    return width, height, rows


def png(width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def sheet(shots, gap=12):
    """The pictures side by side on grey, two to a row."""
    grey = bytes((200, 200, 205))
    rows_of = [shots[i:i + 2] for i in range(0, len(shots), 2)]
    width = max(sum(w for w, _, _ in pair) + gap * (len(pair) + 1) for pair in rows_of)
    out = []
    for pair in rows_of:
        height = max(h for _, h, _ in pair)
        out.extend([grey * width] * gap)
        for y in range(height):
            line = bytearray(grey * gap)
            for w, h, rows in pair:
                line += rows[y] if y < h else grey * w
                line += grey * gap
            line += grey * (width - len(line) // 3)
            out.append(bytes(line))
    out.extend([grey * width] * gap)
    return width, len(out), out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("out")
    parser.add_argument("--days", type=int, default=365)
    parser.add_argument("--play-days", type=int, default=0)
    parser.add_argument("--scale", default="1")
    parser.add_argument("--lang", default="zh_TW.UTF-8")
    args = parser.parse_args()
    tmp = tempfile.mkdtemp(prefix="lumio-diary-sheet-")
    if args.play_days:
        where = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "diary_cost.py")
        found = importlib.util.spec_from_file_location("diary_cost", where)
        bench = importlib.util.module_from_spec(found)
        found.loader.exec_module(bench)
        bench.write_diary(f"{tmp}/TAVEN", args.play_days)
    else:
        write_diary(f"{tmp}/TAVEN", args.days)
    number = next(n for n in range(300, 400) if not os.path.exists(f"/tmp/.X{n}-lock")
                  and not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    display = f":{number}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=tmp, LANG=args.lang,
               LC_ALL=args.lang, QT_SCALE_FACTOR=args.scale)
    env.pop("XDG_CURRENT_DESKTOP", None)
    scale = float(args.scale)

    # xdotool matches names with the C library's regular expressions: in a locale it has.
    tools_env = dict(env, LANG="C.UTF-8", LC_ALL="C.UTF-8")

    def xdo(*command):
        return subprocess.run(["xdotool", *command], env=tools_env, capture_output=True, text=True).stdout

    def wait(predicate, what, timeout=15):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            value = predicate()
            if value:
                return value
            time.sleep(0.05)
        root = xwd_pixels(subprocess.run(["xwd", "-silent", "-root"], env=env, capture_output=True).stdout)
        with open(args.out + ".failed.png", "wb") as out:
            out.write(png(*root))
        raise SystemExit(f"diary-sheet: no {what}; the screen is in {args.out}.failed.png")

    def named(title):
        """The visible windows of that title (compared here: xdotool's patterns miss hanzi in C)."""
        return [w for w in xdo("search", "--onlyvisible", "--name", ".").split()
                if xdo("getwindowname", w).strip() == title]

    def geometry(wid):
        return {k: int(v) for k, v in (line.split("=") for line in xdo("getwindowgeometry", "--shell", wid).split())}

    def shot(wid):
        return xwd_pixels(subprocess.run(["xwd", "-silent", "-id", wid], env=env, capture_output=True).stdout)

    game = None
    shots = []
    try:
        time.sleep(1)
        game = subprocess.Popen([os.path.join(os.path.abspath(args.build), "Lumio")], cwd=args.build, env=env,
                                stdout=subprocess.DEVNULL, stderr=open(f"{tmp}/../lumio-diary-sheet.log", "w"))
        lumio = lambda: xdo("search", "--onlyvisible", "--name", "^Lumio$").split()
        main_width = str(int(175 * scale))
        boxes = lambda: [w for w in lumio() if str(geometry(w)["WIDTH"]) not in (main_width, "1")]
        box = wait(boxes, "question box")[0]
        xdo("windowfocus", box)
        xdo("key", "Return")
        wait(lambda: not boxes(), "closing of the question box")
        time.sleep(1.5)
        main = [w for w in lumio() if str(geometry(w)["WIDTH"]) == main_width][0]
        where = geometry(main)
        xdo("mousemove", str(where["X"] + int(87 * scale)), str(where["Y"] + int(70 * scale)))
        xdo("click", "3")
        time.sleep(0.5)
        xdo("mousemove_relative", "--", str(int(30 * scale)), str(int(8 * scale)))
        time.sleep(0.3)
        xdo("click", "1")
        diary = wait(lambda: named("寶寶日記"), "diary window")[0]
        time.sleep(1.5)
        shots.append(shot(diary))
        # A day in the chart's middle, hovered until its figures show.
        at = geometry(diary)
        xdo("mousemove", str(at["X"] + at["WIDTH"] // 2), str(at["Y"] + int(at["HEIGHT"] * 0.52)))
        time.sleep(1.6)
        root = xwd_pixels(subprocess.run(["xwd", "-silent", "-root"], env=env, capture_output=True).stdout)
        x0, y0 = at["X"], at["Y"]
        w, h = at["WIDTH"], at["HEIGHT"]
        shots.append((w, h, [row[x0 * 3:(x0 + w) * 3] for row in root[2][y0:y0 + h]]))
        xdo("mousemove", "0", "0")
        xdo("windowfocus", "--sync", diary)
        xdo("key", "ctrl+Tab")
        time.sleep(0.8)
        shots.append(shot(diary))
        xdo("key", "Escape")
        time.sleep(0.5)
        xdo("mousemove", str(where["X"] + int(87 * scale)), str(where["Y"] + int(70 * scale)))
        xdo("click", "3")
        time.sleep(0.5)
        xdo("mousemove_relative", "--", str(int(30 * scale)), str(int(24 * scale)))
        time.sleep(0.3)
        xdo("click", "1")
        about = wait(lambda: named("關於 Lumio"), "About box")[0]
        time.sleep(1)
        shots.append(shot(about))
        with open(args.out, "wb") as out:
            out.write(png(*sheet(shots)))
        print(f"wrote {args.out}")
    finally:
        if game:
            game.terminate()
            game.wait(timeout=10)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
