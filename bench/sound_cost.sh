#!/usr/bin/env bash
# CPU of one sound in the sound helper (lumio-audio), all its threads, from the wait status's
# resource usage: SDL's disk driver writing to /dev/null, in real time. Three ways a sound comes,
# in interleaved rounds:
#   cold    a new helper for the sound: it starts, loads SDL, opens the device, plays, closes the
#           device after its 0.2 s tail and leaves (what every sound cost when each had its own helper);
#   asleep  a sound to a helper that is loaded but whose device has closed (sounds 3 s apart, as a
#           resumed baby's come): the device opens, plays and closes again;
#   burst   a sound that cuts the one still playing (sounds 0.5 s apart, as in a game): its own
#           device opens and the one before closes.
# A reused sound's cost is the CPU of a helper that played N sounds less that of one that played
# one, over N - 1. Prints the median and range of each and the ratios to the cold sound.
#
# Usage: bench/sound_cost.sh
# Environment:
#   BUILD_DIR   build folder (default <repo>/build-bench, configured Release when new)
#   ROUNDS      rounds (default 5)
#   SOUNDS      sounds in each reused helper (default 6)
# Exit status: 0 when measured, 2 on a set-up failure.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
build_dir="${BUILD_DIR:-$repo/build-bench}"

die() { echo "sound_cost.sh: $*" >&2; exit 2; }
command -v python3 >/dev/null || die "python3 is not installed"

# shellcheck source=bench/xvfb.sh
source "$here/xvfb.sh"
log_dir="$(mktemp -d "${TMPDIR:-/tmp}/lumio-sound-cost.XXXXXX")"
trap 'rm -rf "$log_dir"' EXIT
build_for_bench "$repo" "$build_dir" "$log_dir" lumio-audio lumio_assets || die "build failed"

echo "== load before: $(cut -d' ' -f1-3 /proc/loadavg)"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null python3 - "$build_dir/lumio-audio" "$build_dir/1106.wav" \
  "${ROUNDS:-5}" "${SOUNDS:-6}" <<'EOF'
import os, socket, statistics, sys, time

helper, wave, rounds, sounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])

def run(count, apart):
    """CPU in ms of a helper that plays the wave count times, apart seconds between the starts,
    and is let go once its device has closed after the last."""
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    pid = os.fork()
    if pid == 0:
        os.dup2(theirs.fileno(), 3)
        os.execv(helper, [helper])
    theirs.close()
    for n in range(count):
        started = time.monotonic()
        ours.send(b"S" + wave.encode())
        answer = ours.recv(65536)
        if not answer.startswith(b"K"):
            sys.exit(f"sound_cost: the helper answered {answer!r}")
        if n + 1 < count:
            time.sleep(max(0.0, apart - (time.monotonic() - started)))
    # The sound (0.9 s) and the device's 0.2 s tail after it, then a little more.
    time.sleep(0.9 + 0.2 + 0.3)
    ours.close()
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        sys.exit(f"sound_cost: the helper ended with wait status {status}")
    return (usage.ru_utime + usage.ru_stime) * 1000

cold, asleep, burst = [], [], []
for round in range(rounds):
    one = run(1, 0)
    cold.append(one)
    asleep.append((run(sounds, 3.0) - run(1, 0)) / (sounds - 1))
    burst.append((run(sounds, 0.5) - run(1, 0)) / (sounds - 1))
    print(f"round {round + 1}: cold {one:6.2f} ms, asleep {asleep[-1]:6.2f} ms, burst {burst[-1]:6.2f} ms", flush=True)

print()
print(f"{'CPU of one sound':24} {'median ms':>10} {'min':>8} {'max':>8} {'/ cold':>8}")
c = statistics.median(cold)
for name, values in (("cold (new helper)", cold), ("reused, device asleep", asleep), ("reused, cutting", burst)):
    m = statistics.median(values)
    print(f"{name:24} {m:10.2f} {min(values):8.2f} {max(values):8.2f} {m / c:8.2f}")
EOF
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
