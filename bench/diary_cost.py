#!/usr/bin/env python3
"""What the diary costs: two builds of Lumio side by side in one interleaved run.

Usage: bench/diary_cost.py REFERENCE_BUILD DIARY_BUILD      (folders holding ./Lumio)
Environment: ROUNDS (default 5), MEASURE seconds of idle CPU (default 20), OPENINGS of the diary
in each round (default 2: a memory that grows with every opening shows with more), DESKTOP for
XDG_CURRENT_DESKTOP (default unset; GNOME shows whether a desktop's platform theme is loaded).

Each round starts each build in turn on one private Xvfb display with the same resumed baby and
the same diary (two babies, 2,500 records), answers the question box, and measures the start
(exec to the first window mapped, bench/mapwatch.c), RSS and its anonymous part, and the CPU over
MEASURE s. For the diary build it then opens the diary from the baby's menu (the time from the
menu's Return to the window mapped, xdotool's own ~10 ms included), measures RSS, closes it with
Escape, measures again, opens and closes it again (OPENINGS times in all), and measures the idle
CPU once more.
Medians with min-max; the ratio of the diary build's idle figures to the reference's.
"""
import collections, glob, os, shutil, statistics, subprocess, sys, tempfile, time, zlib

here = os.path.dirname(os.path.abspath(__file__))


def seal(text):
    return f"{text} {zlib.crc32(text.encode()):08x}\n"


def diary_and_save(folder):
    """A diary of an earlier baby (500 ticks, taken away) and of the one there is (2,000 ticks)."""
    import random
    random.seed(3)
    lines = [seal("LUMIO-DIARY 1")]
    t = 1766390000
    last = None
    for name, ticks, end in (("小明", 500, "lost"), ("Mei", 2000, None)):
        lines.append(seal(f"BABY {t} born 1 55 55 55 55 {name.encode('big5').hex().upper()} 4E6F726D616C"))
        lines.append(seal(f"SAVE {t} 1 55 55 55 55"))
        h = f = c = s = 55
        age = 1
        for i in range(ticks):
            age += 1
            h, f, c, s = (max(v - 4, 0) for v in (h, f, c, s))
            what = "BIGCRY" if min(h, f) <= 20 else "CRY" if min(h, f) <= 40 else f"E{random.randint(0, 12)}"
            lines.append(seal(f"TICK {age} {h} {f} {c} {s} {what} 0"))
            r = random.random()
            if r < 0.3 and f < 90:
                f += 20
                lines.append(seal(f"CARE {age} {h} {f} {c} {s} feed"))
            elif r < 0.4 and h < 80:
                h += 30
                lines.append(seal(f"CARE {age} {h} {f} {c} {s} doctor"))
            elif r < 0.5:
                c = 100
                lines.append(seal(f"CARE {age} {h} {f} {c} {s} diaper"))
            elif r < 0.58:
                lines.append(seal(f"GAME {age} {h} {f} {c} {s} headturn {'won' if r < 0.54 else 'lost'}"))
            h, f, c, s = (min(v, 100) for v in (h, f, c, s))
            if i % 20 == 19:
                t += 300
                lines.append(seal(f"SAVE {t} {age} {h} {f} {c} {s}"))
        t += 300
        lines.append(seal(f"SAVE {t} {age} {h} {f} {c} {s}"))
        if end:
            t += 600
            lines.append(seal(f"END {t} {end}"))
        last = (age, h, f, c, s)
    os.makedirs(folder)
    with open(os.path.join(folder, "Lumio.Diary"), "w") as out:
        out.write("".join(lines))
    with open(os.path.join(folder, "Lumio.Lst"), "wb") as out:
        out.write("".join(f"{v}\r\n" for v in last).encode() + b"Mei\r\nNormal\r\n")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    builds = {"reference": os.path.abspath(sys.argv[1]), "diary": os.path.abspath(sys.argv[2])}
    rounds = int(os.environ.get("ROUNDS", "5"))
    measure = float(os.environ.get("MEASURE", "20"))
    openings = int(os.environ.get("OPENINGS", "2"))
    tmp = tempfile.mkdtemp(prefix="lumio-diary-cost-")
    subprocess.run(["gcc", "-std=gnu11", "-O2", os.path.join(here, "mapwatch.c"), "-o", f"{tmp}/mapwatch",
                    *subprocess.run(["pkg-config", "--cflags", "--libs", "xcb"], capture_output=True,
                                    text=True, check=True).stdout.split()], check=True)
    diary_and_save(f"{tmp}/seed/TAVEN")
    display = f":{random_display()}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    env0 = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    env0.pop("XDG_CURRENT_DESKTOP", None)
    if os.environ.get("DESKTOP"):
        env0["XDG_CURRENT_DESKTOP"] = os.environ["DESKTOP"]

    def xdo(*args):
        return subprocess.run(["xdotool", *args], env=env0, capture_output=True, text=True).stdout

    def memory(pid):
        values = {}
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                key = line.split(":")[0]
                if key in ("VmRSS", "RssAnon"):
                    values[key] = int(line.split()[1])
        return values["VmRSS"], values["RssAnon"]

    def cpu_ns(pid):
        total = 0
        for task in glob.glob(f"/proc/{pid}/task/*/schedstat"):
            try:
                with open(task) as stat:
                    total += int(stat.read().split()[0])
            except OSError:
                pass
        return total

    def lumio_windows():
        found = []
        for wid in xdo("search", "--onlyvisible", "--name", "^Lumio$").split():
            g = dict(line.split("=") for line in xdo("getwindowgeometry", "--shell", wid).split())
            found.append((wid, g))
        return found

    def wait(predicate, what, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            value = predicate()
            if value:
                return value
            time.sleep(0.02)
        raise SystemExit(f"diary_cost: no {what}")

    results = {build: collections.OrderedDict() for build in builds}

    def put(build, key, value):
        results[build].setdefault(key, []).append(value)

    def mem(build, key, pid):
        total, anon = memory(pid)
        put(build, f"RSS {key} KB", total)
        put(build, f"anon {key} KB", anon)

    def idle_cpu(build, key, pid):
        before = cpu_ns(pid)
        time.sleep(measure)
        put(build, f"CPU {key} %", (cpu_ns(pid) - before) / 1e9 / measure * 100)

    running = []
    try:
        for round_number in range(rounds):
            order = list(builds) if round_number % 2 == 0 else list(builds)[::-1]
            for build in order:
                data = f"{tmp}/run-{build}"
                shutil.rmtree(data, ignore_errors=True)
                shutil.copytree(f"{tmp}/seed", data)
                env = dict(env0, XDG_DATA_HOME=data)
                session = subprocess.Popen(["dbus-run-session", "--", f"{tmp}/mapwatch", f"{tmp}/map", "./Lumio"],
                                           cwd=builds[build], env=env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                pid = int(wait(lambda: subprocess.run(["pgrep", "-P", str(session.pid), "-x", "Lumio"],
                                                      capture_output=True, text=True).stdout.split(), "Lumio")[0])
                running.append(pid)
                boxes = lambda: [w for w, g in lumio_windows() if g["WIDTH"] not in ("175", "1")]
                box = wait(boxes, "question box", 15)[0]
                xdo("windowfocus", box)
                xdo("key", "Return")
                wait(lambda: not boxes(), "closing of the question box")
                time.sleep(3)
                with open(f"{tmp}/map") as mapped:
                    put(build, "start ms", float(mapped.read().split()[0]))
                idle_cpu(build, "idle", pid)
                mem(build, "idle", pid)
                if build == "diary":
                    main_window = [g for w, g in lumio_windows() if g["WIDTH"] == "175"][0]
                    for opening in range(openings):
                        key = ("first", "second")[opening] if opening < 2 else f"#{opening + 1}"
                        xdo("mousemove", str(int(main_window["X"]) + 87), str(int(main_window["Y"]) + 87))
                        xdo("click", "3")
                        time.sleep(0.4)
                        began = time.monotonic()
                        xdo("key", "Down", "Return")
                        window = wait(lambda: xdo("search", "--onlyvisible", "--name", "寶寶日記").split(),
                                      "diary window")[0]
                        put(build, f"open ({key}) ms", (time.monotonic() - began) * 1000)
                        time.sleep(2)
                        mem(build, f"open ({key})", pid)
                        xdo("windowfocus", "--sync", window)
                        xdo("key", "Escape")
                        # Measured only once it is really gone: a window still open is no closed one.
                        wait(lambda: not xdo("search", "--onlyvisible", "--name", "寶寶日記").split(),
                             "closing of the diary window")
                        time.sleep(2)
                        mem(build, f"closed ({key})", pid)
                    idle_cpu(build, "after closing", pid)
                os.kill(pid, 15)
                session.wait(timeout=10)
                running.remove(pid)
    finally:
        for pid in running:
            try:
                os.kill(pid, 15)
            except ProcessLookupError:
                pass
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)

    for build in builds:
        print(f"{build} ({builds[build]})")
        for key, values in results[build].items():
            print(f"  {key:24s} median {statistics.median(values):9.2f}   min {min(values):9.2f}   max {max(values):9.2f}")
    for key in ("start ms", "RSS idle KB", "anon idle KB", "CPU idle %"):
        ratio = statistics.median(results["diary"][key]) / statistics.median(results["reference"][key])
        print(f"diary / reference, {key}: {ratio:.3f}")
    return 0


def random_display():
    import random
    for _ in range(100):
        number = random.randint(200, 900)
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return number
    raise SystemExit("diary_cost: no free display number")


if __name__ == "__main__":
    sys.exit(main())
