#!/usr/bin/env python3
"""What a long diary costs: Lumio with diaries of 1, 30, 365 and 1,095 days of continuous play beside
the same Lumio with no diary, in one interleaved run.

Usage: bench/diary_cost.py BUILD        (the folder holding ./Lumio)
Environment: ROUNDS (default 3), DAYS (default "1 30 365 1095"), KEEP (a folder to keep the diaries in
and take them from next time).

Each diary is written here in the form diary/DiaryFile.h documents: one baby born at the start and
played without a break, a tick every 15 s (5,760 a day), fed, changed, doctored and played with as
the ticks go, and saved every 20 ticks; the save file holds the baby as the last save left it. Each
round starts Lumio once for each diary and once with none, in turn (the order reversed every other
round), on one private Xvfb display; answers the question box; 3 s later clicks the save button and
times the save from the click until the diary has grown (the first save of the run; xdotool's own
start of a few milliseconds is in every row alike), and from the save file's replacement until
then (the diary's own part); then opens 寶寶日記 from the baby's menu and times the
menu's Return to the window mapped; takes RSS before opening, 2 s after it shows and 2 s after it
is closed with Escape. Medians with their range, and each row's ratio to the no-diary row.
"""
import collections, os, random, shutil, statistics, subprocess, sys, tempfile, time, zlib

TICKS_PER_DAY = 5760


def seal(text):
    return f"{text} {zlib.crc32(text.encode()):08x}\n"


def needs_field(before, after):
    mask, fields = 0, ""
    for i in range(4):
        d = after[i] - before[i]
        if d:
            mask |= 1 << i
            fields += chr(ord('!') + 45 + d) if -45 <= d <= 45 else "~%04x" % (after[i] & 0xFFFF)
    return chr(ord('@') + mask) + fields


def fresh_span(at):
    return {"from": at, "to": at, "ticks": 0, "taken": 0, "cries": 0, "hard": 0, "feeds": 0, "doctor": 0,
            "won": 0, "lost": 0, "min": [0] * 4, "max": [0] * 4, "sum": [0] * 4}


def join_span(span, more):
    if more["ticks"]:
        for k in range(4):
            span["min"][k] = more["min"][k] if span["ticks"] == 0 else min(span["min"][k], more["min"][k])
            span["max"][k] = more["max"][k] if span["ticks"] == 0 else max(span["max"][k], more["max"][k])
            span["sum"][k] += more["sum"][k]
        span["to"] = more["to"]
    for k in ("ticks", "taken", "cries", "hard", "feeds", "doctor", "won", "lost"):
        span[k] += more[k]


def days_line(span):
    fields = [span[k] for k in ("from", "to", "ticks", "taken", "cries", "hard", "feeds", "doctor", "won", "lost")]
    for k in range(4):
        fields += [span["min"][k], span["max"][k], span["sum"][k]]
    return seal("DAYS " + " ".join(map(str, fields)))


def write_diary(folder, days, seed=3):
    """The diary and the save file of `days` of continuous play."""
    rnd = random.Random(seed)
    t = 1766390000
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Lumio.Diary"), "w") as out:
        size = 0

        def put(line):
            nonlocal size
            out.write(line)
            size += len(line)

        put(seal("LUMIO-DIARY 2"))
        baby_at = size
        put(seal(f"BABY {t} born 1 55 55 55 55 {'Mei'.encode('big5').hex().upper()} 4E6F726D616C"))
        life, age, needs = 1, 1, [55, 55, 55, 55]
        put(seal(f"SAVE {t} {life} {age} {' '.join(map(str, needs))} {baby_at} 0 -"))
        records, count, last_tick = [], 0, None
        span, batch = fresh_span(life), fresh_span(life)
        ticks = days * TICKS_PER_DAY
        for i in range(ticks):
            after = [max(min(v, 100) - 4, 0) for v in needs]
            what = 14 if min(after[0], after[1]) <= 20 else 13 if min(after[0], after[1]) <= 40 else rnd.randint(0, 12)
            change = [after[k] - needs[k] for k in range(4)]
            age, life = (age + 1 if age < 32767 else age), life + 1
            records.append(chr(ord('a') + what) if last_tick == change else chr(ord('A') + what) + needs_field(needs, after))
            last_tick, needs = change, after
            count += 1
            for k in range(4):
                batch["min"][k] = after[k] if batch["ticks"] == 0 else min(batch["min"][k], after[k])
                batch["max"][k] = after[k] if batch["ticks"] == 0 else max(batch["max"][k], after[k])
                batch["sum"][k] += after[k]
            batch["ticks"] += 1
            batch["cries"] += what == 13
            batch["hard"] += what == 14
            batch["to"] = life
            r = rnd.random()
            care = None
            if r < 0.3 and after[1] < 90:
                care = ('p', [after[0], after[1] + 20, after[2], after[3]], "feeds")
            elif r < 0.4 and after[0] < 80:
                care = ('u', [after[0] + 30, after[1], after[2], after[3]], "doctor")
            elif r < 0.5:
                care = ('q', [after[0], after[1], 100, after[3]], None)
            elif r < 0.58:
                care = ('v' if r < 0.54 else 'w', after[:], "won" if r < 0.54 else "lost")
            if care:
                if care[2]:
                    batch[care[2]] += 1
                records.append(care[0] + needs_field(needs, care[1]))
                needs = care[1]
                count += 1
            if i % 20 == 19 or i == ticks - 1:
                t += 300
                if span["ticks"] >= 1024:
                    put(days_line(span))
                    span = fresh_span(span["to"])
                join_span(span, batch)
                batch = fresh_span(life)
                put(seal(f"SAVE {t} {life} {age} {' '.join(map(str, needs))} {baby_at} {count} {''.join(records) or '-'}"))
                records, count, last_tick = [], 0, None
    with open(os.path.join(folder, "Lumio.Lst"), "wb") as out:
        out.write("".join(f"{v}\r\n" for v in [age, *needs]).encode() + b"Mei\r\nNormal\r\n")
    return size


def random_display():
    for _ in range(100):
        number = random.randint(200, 900)
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return number
    raise SystemExit("diary_cost: no free display number")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    rounds = int(os.environ.get("ROUNDS", "3"))
    sizes = [int(d) for d in os.environ.get("DAYS", "1 30 365 1095").split()]
    tmp = tempfile.mkdtemp(prefix="lumio-diary-cost-")
    keep = os.environ.get("KEEP") or f"{tmp}/seeds"
    rows = ["none", *[f"{d} days" for d in sizes]]
    seeds, bytes_per_day = {}, {}
    for days in sizes:
        seed = f"{keep}/{days}/TAVEN"
        if not os.path.exists(f"{seed}/Lumio.Lst"):
            shutil.rmtree(seed, ignore_errors=True)
            write_diary(seed, days)
        seeds[f"{days} days"] = seed
        bytes_per_day[f"{days} days"] = os.path.getsize(f"{seed}/Lumio.Diary") / days
    # The same baby with no diary: the 1-day save file alone.
    os.makedirs(f"{tmp}/none/TAVEN")
    shutil.copy(f"{seeds[rows[1]]}/Lumio.Lst", f"{tmp}/none/TAVEN/Lumio.Lst")
    seeds["none"] = f"{tmp}/none/TAVEN"

    display = f":{random_display()}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    env0 = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    for name in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID"):
        env0.pop(name, None)

    def xdo(*args):
        return subprocess.run(["xdotool", *args], env=env0, capture_output=True, text=True).stdout

    def rss(pid):
        with open(f"/proc/{pid}/status") as status:
            return next(int(line.split()[1]) for line in status if line.startswith("VmRSS"))

    def wait(predicate, what, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            value = predicate()
            if value:
                return value
            time.sleep(0.01)
        raise SystemExit(f"diary_cost: no {what}")

    def lumio_windows():
        found = []
        for wid in xdo("search", "--onlyvisible", "--name", "^Lumio$").split():
            g = dict(line.split("=") for line in xdo("getwindowgeometry", "--shell", wid).split())
            found.append((wid, g))
        return found

    results = {row: collections.defaultdict(list) for row in rows}
    loads = []
    running = []
    try:
        for round_number in range(rounds):
            loads.append(os.getloadavg()[0])
            order = rows if round_number % 2 == 0 else rows[::-1]
            for row in order:
                data = f"{tmp}/run"
                shutil.rmtree(data, ignore_errors=True)
                shutil.copytree(seeds[row], f"{data}/TAVEN")
                diary = f"{data}/TAVEN/Lumio.Diary"
                env = dict(env0, XDG_DATA_HOME=data)
                lumio = subprocess.Popen(["dbus-run-session", "--", "./Lumio"], cwd=build, env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                pid = int(wait(lambda: subprocess.run(["pgrep", "-P", str(lumio.pid), "-x", "Lumio"],
                                                      capture_output=True, text=True).stdout.split(), "Lumio")[0])
                running.append(pid)
                boxes = lambda: [w for w, g in lumio_windows() if g["WIDTH"] not in ("175", "1")]
                box = wait(boxes, "question box")[0]
                xdo("windowfocus", box)
                xdo("key", "Return")
                wait(lambda: not boxes(), "closing of the question box")
                time.sleep(3)
                main_window = [g for w, g in lumio_windows() if g["WIDTH"] == "175"][0]
                x, y = int(main_window["X"]), int(main_window["Y"])
                # The first save of the run: from the click until the diary has grown, and from the
                # save file's replacement until then (the diary's own part).
                save_file = f"{data}/TAVEN/Lumio.Lst"
                before = os.path.getsize(diary) if os.path.exists(diary) else -1
                save_before = os.stat(save_file).st_ino
                xdo("mousemove", str(x + 157), str(y + 17))
                # xdotool's own run takes some 100 ms: the files are watched meanwhile.
                click = subprocess.Popen(["xdotool", "click", "1"], env=env0, stdout=subprocess.DEVNULL)
                began = time.monotonic()
                replaced = None
                while (os.path.getsize(diary) if os.path.exists(diary) else -1) == before:
                    if replaced is None and os.stat(save_file).st_ino != save_before:
                        replaced = time.monotonic()
                    if time.monotonic() - began > 30:
                        raise SystemExit("diary_cost: the save wrote no diary")
                    time.sleep(0.0001)
                done = time.monotonic()
                click.wait()
                results[row]["save ms"].append((done - began) * 1000)
                results[row]["diary part ms"].append((done - (replaced or done)) * 1000)
                time.sleep(1)
                idle = rss(pid)
                xdo("mousemove", str(x + 87), str(y + 87))
                xdo("click", "3")
                time.sleep(0.4)
                began = time.monotonic()
                xdo("key", "Down", "Return")
                window = wait(lambda: xdo("search", "--onlyvisible", "--name", "寶寶日記").split(), "diary window")[0]
                results[row]["open ms"].append((time.monotonic() - began) * 1000)
                time.sleep(2)
                results[row]["RSS open - before MiB"].append((rss(pid) - idle) / 1024)
                xdo("windowfocus", "--sync", window)
                xdo("key", "Escape")
                wait(lambda: not xdo("search", "--onlyvisible", "--name", "寶寶日記").split(), "closing of the diary")
                time.sleep(2)
                results[row]["RSS closed - before MiB"].append((rss(pid) - idle) / 1024)
                results[row]["RSS before MiB"].append(idle / 1024)
                os.kill(pid, 15)
                lumio.wait(timeout=10)
                running.remove(pid)
    finally:
        for pid in running:
            try:
                os.kill(pid, 15)
            except ProcessLookupError:
                pass
        xvfb.terminate()
        xvfb.wait()
        loads.append(os.getloadavg()[0])
        shutil.rmtree(tmp, ignore_errors=True)

    print(f"{rounds} rounds; load average at each round's start and at the end: "
          + " ".join(f"{load:.1f}" for load in loads))
    keys = list(results["none"].keys())
    print(f"{'':10s}" + "".join(f"{key:>34s}" for key in keys) + f"{'bytes a day':>14s}")
    for row in rows:
        cells = ""
        for key in keys:
            values = results[row][key]
            median = statistics.median(values)
            cells += f"{median:12.1f} ({min(values):7.1f}–{max(values):7.1f})".rjust(34)
        print(f"{row:10s}{cells}{bytes_per_day.get(row, 0):14.0f}")
    for row in rows[1:]:
        ratio = statistics.median(results[row]["save ms"]) / statistics.median(results["none"]["save ms"])
        part = statistics.median(results[row]["diary part ms"]) / max(statistics.median(results["none"]["diary part ms"]), 1e-3)
        print(f"{row}: first save {ratio:.2f} times the no-diary run's; its diary part {part:.2f} times")
    return 0


if __name__ == "__main__":
    sys.exit(main())
