#!/usr/bin/env bash
# Idle cost of the real Lumio window next to an empty Qt 6 window of the same size.
#
# Both programs run side by side on one private Xvfb display; after they settle, their CPU
# time (utime + stime from /proc/<pid>/stat, all threads) is sampled over the same window
# and their resident memory (VmRSS) is read at its end.
#
# Usage: bench/idle.sh
# Environment:
#   BUILD_DIR   build folder of the project (default: <repo>/build-bench); built when Lumio
#               is missing or out of date
#   SETTLE      seconds to let both programs settle before measuring (default 5)
#   MEASURE     seconds to measure (default 30)
#   CPU_AIM     idle CPU aim in percent of one core (default 1)
#   RSS_AIM     aim for Lumio RSS / empty RSS (default 1.3)
# Exit status: 0 when both aims are met, 1 when one is missed, 2 on a set-up failure.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
build_dir="${BUILD_DIR:-$repo/build-bench}"
settle="${SETTLE:-5}"
measure="${MEASURE:-30}"
cpu_aim="${CPU_AIM:-1}"
rss_aim="${RSS_AIM:-1.3}"

die() { echo "idle.sh: $*" >&2; exit 2; }

for tool in Xvfb xdpyinfo g++ pkg-config cmake getconf awk; do
  command -v "$tool" >/dev/null || die "$tool is not installed"
done

tmp="$(mktemp -d "${TMPDIR:-/tmp}/lumio-bench.XXXXXX")"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- build -------------------------------------------------------------------------------
echo "== building Lumio in $build_dir"
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  # A fresh build folder is configured optimised; an existing one keeps its own settings.
  cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >"$tmp/cmake.log" 2>&1 ||
    { cat "$tmp/cmake.log" >&2; die "cmake configure failed"; }
fi
cmake --build "$build_dir" -j"$(nproc)" --target Lumio lumio_assets >"$tmp/build.log" 2>&1 ||
  cmake --build "$build_dir" -j"$(nproc)" >"$tmp/build.log" 2>&1 ||
  { tail -40 "$tmp/build.log" >&2; die "build failed"; }
[[ -x "$build_dir/Lumio" ]] || die "no Lumio executable in $build_dir"
[[ -f "$build_dir/4001.bmp" ]] || die "no generated pictures in $build_dir"

echo "== building the empty window"
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -fPIC "$here/empty_window.cpp" -o "$tmp/empty_window" \
  $(pkg-config --cflags --libs Qt6Widgets) || die "cannot build the empty window"

# --- display -----------------------------------------------------------------------------
# shellcheck source=bench/xvfb.sh
source "$here/xvfb.sh"
start_private_xvfb 90 130 "$tmp/xvfb.log" || die "no free X display for Xvfb"
display="$XVFB_DISPLAY"
pids+=("$XVFB_PID")
echo "== Xvfb on $display"

# --- programs ----------------------------------------------------------------------------
mkdir -p "$tmp/data"
common_env=(DISPLAY="$display" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null)
(cd "$build_dir" && exec env "${common_env[@]}" XDG_DATA_HOME="$tmp/data" ./Lumio) \
  >"$tmp/lumio.log" 2>&1 &
lumio_pid=$!; pids+=("$lumio_pid")
env "${common_env[@]}" "$tmp/empty_window" >"$tmp/empty.log" 2>&1 &
empty_pid=$!; pids+=("$empty_pid")

alive() { kill -0 "$1" 2>/dev/null; }
sleep "$settle"
alive "$lumio_pid" || { cat "$tmp/lumio.log" >&2; die "Lumio ended early"; }
alive "$empty_pid" || { cat "$tmp/empty.log" >&2; die "the empty window ended early"; }

# CPU ticks (utime + stime) of a process: fields 14 and 15 of /proc/<pid>/stat, counted
# after the command name, which sits in parentheses and may hold spaces.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
# Context switches of all threads: a measure of how often the process wakes up.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {s += $2} END {print s + 0}'
}
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
threads() { awk '/^Threads:/ {print $2}' "/proc/$1/status"; }

hz="$(getconf CLK_TCK)"
echo "== measuring for ${measure} s (after ${settle} s settling)"
t0="$(date +%s.%N)"
l_cpu0="$(cpu_ticks "$lumio_pid")"; e_cpu0="$(cpu_ticks "$empty_pid")"
l_sw0="$(switches "$lumio_pid")";   e_sw0="$(switches "$empty_pid")"
sleep "$measure"
l_cpu1="$(cpu_ticks "$lumio_pid")"; e_cpu1="$(cpu_ticks "$empty_pid")"
l_sw1="$(switches "$lumio_pid")";   e_sw1="$(switches "$empty_pid")"
t1="$(date +%s.%N)"
alive "$lumio_pid" || { cat "$tmp/lumio.log" >&2; die "Lumio ended during the measurement"; }
l_rss="$(rss_kb "$lumio_pid")"; e_rss="$(rss_kb "$empty_pid")"
l_thr="$(threads "$lumio_pid")"; e_thr="$(threads "$empty_pid")"

awk -v hz="$hz" -v t0="$t0" -v t1="$t1" \
    -v lc0="$l_cpu0" -v lc1="$l_cpu1" -v ec0="$e_cpu0" -v ec1="$e_cpu1" \
    -v ls0="$l_sw0" -v ls1="$l_sw1" -v es0="$e_sw0" -v es1="$e_sw1" \
    -v lr="$l_rss" -v er="$e_rss" -v lt="$l_thr" -v et="$e_thr" \
    -v cpu_aim="$cpu_aim" -v rss_aim="$rss_aim" '
BEGIN {
  secs = t1 - t0
  lcpu = (lc1 - lc0) / hz / secs * 100; ecpu = (ec1 - ec0) / hz / secs * 100
  lw = (ls1 - ls0) / secs; ew = (es1 - es0) / secs
  printf "\n%-14s %10s %12s %10s %8s\n", "program", "CPU %core", "wakeups/s", "RSS MiB", "threads"
  printf "%-14s %10.2f %12.1f %10.1f %8d\n", "Lumio", lcpu, lw, lr / 1024, lt
  printf "%-14s %10.2f %12.1f %10.1f %8d\n", "empty window", ecpu, ew, er / 1024, et
  ratio = lr / er
  printf "\nmeasured over %.1f s, %d clock ticks per second\n", secs, hz
  printf "RSS ratio Lumio / empty: %.2f (aim <= %s)\n", ratio, rss_aim
  printf "Lumio idle CPU: %.2f %% of one core (aim <= %s %%)\n", lcpu, cpu_aim
  ok = (lcpu <= cpu_aim) && (ratio <= rss_aim)
  print (ok ? "result: both aims met" : "result: aim missed")
  exit ok ? 0 : 1
}'
