#!/usr/bin/env bash
# Idle cost of Lumio next to three references, in one interleaved run:
#   floor   a plain xcb client of Lumio's size that keeps a banner and a baby as server-side
#           pixmaps and does one copy per 20 ms banner step and one per 300 ms frame (floor.c);
#   empty   an empty Qt 6 window of the same size (empty_window.cpp);
#   label   a Qt 6 window showing one Chinese text in the banner's face (label_window.cpp);
#   text    the same window with its text laid out before it is shown (label_window --text-first),
#           only timed for its start: the label finds its font after it maps, Lumio before;
#   Lumio   the real program with a resumed baby (the question box answered OK).
#
# Each round starts every program in turn, alone on one private Xvfb display, and measures:
#   start   exec to its first window mapped, from the X server's map event (mapwatch.c), in the
#           measured start and in STARTS more starts of each program per round, interleaved,
#           each stopped once mapped: a start is short and the machine's noise large;
#   CPU     the program's run time in nanoseconds from /proc/<pid>/task/*/schedstat, all threads,
#           over MEASURE s (utime + stime come in 10 ms ticks, too coarse for programs that use
#           half a percent), with its children's: a running one's threads the same way, the
#           reaped ones' cutime + cstime, so that Lumio's sound helper (lumio-audio) is counted,
#           not hidden; a thread that ends during the measurement is reported, as its time is lost;
#   X CPU   the X server's CPU over the same seconds, the same way;
#   wake    context switches of all the program's threads per second (its own only);
#   RSS, PSS  from /proc/<pid>/status and smaps_rollup at the end, with those of any child
#           running at that moment (a sound helper that is awake).
# Medians with min-max over the rounds, and ratios to the floor and to the label window.
#
# Usage: bench/idle.sh
# Environment:
#   BUILD_DIR   build folder (default <repo>/build-bench, configured Release when new)
#   ROUNDS      rounds (default 5)
#   SETTLE      seconds after mapping (after answering the box for Lumio) before measuring (default 3)
#   MEASURE     seconds to measure each program in each round (default 30)
#   STARTS      starts of each program per round only to time the start (default 4)
#   GNOME=1     run every program with XDG_CURRENT_DESKTOP=GNOME (the GTK theme pitfall), and
#               Lumio also with no desktop named ("Lumio-"): the GTK libraries mapped into
#               each, their RSS side by side, and their windows' buttons compared pixel for pixel
# Exit status: 0 when every aim is met, 1 when one is missed, 2 on a set-up failure.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
build_dir="${BUILD_DIR:-$repo/build-bench}"
rounds="${ROUNDS:-5}"
settle="${SETTLE:-3}"
measure="${MEASURE:-30}"
starts="${STARTS:-4}"

die() { echo "idle.sh: $*" >&2; exit 2; }

for tool in Xvfb xdpyinfo xdotool gcc g++ pkg-config cmake getconf awk; do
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
# shellcheck source=bench/xvfb.sh
source "$here/xvfb.sh"
build_for_bench "$repo" "$build_dir" "$tmp" Lumio lumio_assets || die "build failed"
[[ -x "$build_dir/Lumio" ]] || die "no Lumio executable in $build_dir"
[[ -f "$build_dir/4001.bmp" ]] || die "no generated pictures in $build_dir"

echo "== building the references"
gcc -std=gnu11 -O2 "$here/floor.c" -o "$tmp/floor" $(pkg-config --cflags --libs xcb) || die "cannot build the floor"
gcc -std=gnu11 -O2 "$here/mapwatch.c" -o "$tmp/mapwatch" $(pkg-config --cflags --libs xcb) || die "cannot build mapwatch"
for program in empty_window label_window; do
  # shellcheck disable=SC2046
  g++ -std=c++20 -O2 -fPIC "$here/$program.cpp" -o "$tmp/$program" $(pkg-config --cflags --libs Qt6Widgets) ||
    die "cannot build $program"
done

# --- display -----------------------------------------------------------------------------
start_private_xvfb 90 130 "$tmp/xvfb.log" || die "no free X display for Xvfb"
display="$XVFB_DISPLAY"
xpid="$XVFB_PID"
pids+=("$xpid")
echo "== Xvfb on $display"
export DISPLAY="$display"

# --- measuring ---------------------------------------------------------------------------
hz="$(getconf CLK_TCK)"
# Nanoseconds run by the live threads of a process (the first field of each thread's schedstat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'; }
# The thread ids of a process, one line.
thread_ids() { ls /proc/"$1"/task 2>/dev/null | sort -n | tr '\n' ' '; }
# The running children of a process.
children() { cat /proc/"$1"/task/*/children 2>/dev/null || true; }
# Nanoseconds of a process with all its children: its live threads, each running child's live
# threads, and the reaped children's cutime + cstime (fields 16 and 17 of /proc/<pid>/stat,
# counted after the command name, which sits in parentheses and may hold spaces).
family_ns() {
  local total child
  total=$(( $(cpu_ns "$1") + $(sed 's/^.*) //' "/proc/$1/stat" | awk -v hz="$hz" '{printf "%.0f", ($14 + $15) * 1e9 / hz}') ))
  for child in $(children "$1"); do
    total=$((total + $(cpu_ns "$child")))
  done
  echo "$total"
}
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {s += $2} END {print s + 0}'
}
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
pss_kb() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup"; }
# RSS or PSS (rss_kb or pss_kb as $1) of a process and its running children, in kB.
family_kb() {
  local total child
  total="$("$1" "$2")"
  for child in $(children "$2"); do
    total=$((total + $("$1" "$child" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
threads() { awk '/^Threads:/ {print $2}' "/proc/$1/status"; }
alive() { kill -0 "$1" 2>/dev/null; }
now() { date +%s.%N; }

# The resumed baby: a save file as the new-baby dialog writes it.
data="$tmp/data"
mkdir -p "$data/TAVEN"
save() { printf '1\r\n55\r\n55\r\n55\r\n55\r\nBaby\r\nNormal\r\n' >"$data/TAVEN/Lumio.Lst"; }

program_env=(QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null XDG_DATA_HOME="$data")
gnome="${GNOME:-}"
no_desktop_env=("${program_env[@]}")
[[ "$gnome" == 1 ]] && program_env+=(XDG_CURRENT_DESKTOP=GNOME DESKTOP_SESSION=gnome)
# The GTK libraries a process has mapped (Qt's GTK 3 theme plugin brings them).
gtk_mapped() { grep -c -E 'libqgtk3|libgtk-3' "/proc/$1/maps" 2>/dev/null || true; }
# The pixels of the main window's buttons (the animation's square and the banner left out), as a checksum.
buttons_sum() {
  xwd -id "$1" -silent | python3 -c '
import struct, sys, hashlib
dump = sys.stdin.buffer.read()
f = struct.unpack(">25I", dump[:100])
size, width, height, bpl, ncolors = f[0], f[4], f[5], f[12], f[19]
pixels = dump[size + 12 * ncolors:]
digest = hashlib.sha1()
for y in range(min(140, height)):
    row = pixels[y * bpl:y * bpl + width * 4]
    for x in range(min(175, width)):
        if 35 <= x < 140 and 35 <= y < 140: continue
        digest.update(row[x * 4:x * 4 + 3])
print(digest.hexdigest()[:12])'
}

# Windows named exactly "Lumio" that are shown.
lumio_windows() { xdotool search --onlyvisible --name '^Lumio$' 2>/dev/null || true; }

# Answers the question about the old data with OK, so that the baby is resumed.
answer_question() {
  local pid=$1 main box="" _
  main="$(lumio_windows | head -1)"
  for _ in $(seq 100); do
    alive "$pid" || return 1
    box="$(lumio_windows | grep -vx "$main" | head -1 || true)"
    [[ -n "$box" ]] && break
    sleep 0.1
  done
  [[ -n "$box" ]] || return 1
  xdotool windowfocus --sync "$box" key Return
  for _ in $(seq 50); do
    [[ "$(lumio_windows | grep -vxc "$main" || true)" == 0 ]] && return 0
    sleep 0.1
  done
  return 1
}

# launch NAME MAP_FILE LOG: starts the program in the background, its start timed into MAP_FILE.
launch() {
  local name=$1 map_file=$2 log=$3
  case "$name" in
    Lumio) save
           (cd "$build_dir" && exec env "${program_env[@]}" "$tmp/mapwatch" "$map_file" ./Lumio) >"$log" 2>&1 & ;;
    Lumio-) save
           # env's options come before its assignments: the desktop's names are left out of both.
           (cd "$build_dir" && exec env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION "${no_desktop_env[@]}" \
              "$tmp/mapwatch" "$map_file" ./Lumio) >"$log" 2>&1 & ;;
    floor) env "${program_env[@]}" "$tmp/mapwatch" "$map_file" "$tmp/floor" >"$log" 2>&1 & ;;
    empty) env "${program_env[@]}" "$tmp/mapwatch" "$map_file" "$tmp/empty_window" >"$log" 2>&1 & ;;
    label) env "${program_env[@]}" "$tmp/mapwatch" "$map_file" "$tmp/label_window" >"$log" 2>&1 & ;;
    text) env "${program_env[@]}" "$tmp/mapwatch" "$map_file" "$tmp/label_window" --text-first >"$log" 2>&1 & ;;
  esac
}

# await_map NAME PID MAP_FILE LOG: waits for the program's window; its start in ms on stdout.
await_map() {
  local name=$1 pid=$2 map_file=$3 log=$4
  for _ in $(seq 100); do [[ -s "$map_file" ]] && break; alive "$pid" || break; sleep 0.05; done
  [[ -s "$map_file" ]] || { cat "$log" >&2; die "$name mapped no window"; }
  cat "$map_file"
}

# start_only NAME ROUND K: one more start, stopped once mapped.
start_only() {
  local name=$1 map_file="$tmp/map.$1.$2.$3" log="$tmp/$1.$2.$3.log" pid start_ms
  launch "$name" "$map_file" "$log"
  pid=$!; pids+=("$pid")
  start_ms="$(await_map "$name" "$pid" "$map_file" "$log")"
  echo "$name $start_ms" >>"$tmp/starts"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

# run_one NAME ROUND: starts the program, measures it, stops it, appends one result line.
run_one() {
  local name=$1 round=$2 pid start_ms
  local map_file="$tmp/map.$name.$round" log="$tmp/$name.$round.log"
  launch "$name" "$map_file" "$log"
  pid=$!; pids+=("$pid")
  start_ms="$(await_map "$name" "$pid" "$map_file" "$log")"
  echo "$name $start_ms" >>"$tmp/starts"
  if [[ "$name" == Lumio* ]]; then
    answer_question "$pid" || { cat "$log" >&2; die "Lumio asked nothing about the saved baby"; }
    if [[ "$gnome" == 1 ]]; then
      echo "$name $(gtk_mapped "$pid") $(buttons_sum "$(lumio_windows | head -1)")" >>"$tmp/looks"
    fi
  fi
  sleep "$settle"
  alive "$pid" || { cat "$log" >&2; die "$name ended early"; }

  local t0 t1 c0 c1 x0 x1 s0 s1
  local threads0
  t0="$(now)"; c0="$(family_ns "$pid")"; x0="$(cpu_ns "$xpid")"; s0="$(switches "$pid")"; threads0="$(thread_ids "$pid")"
  sleep "$measure"
  t1="$(now)"; c1="$(family_ns "$pid")"; x1="$(cpu_ns "$xpid")"; s1="$(switches "$pid")"
  alive "$pid" || { cat "$log" >&2; die "$name ended during the measurement"; }
  local id
  for id in $threads0; do
    [[ -d "/proc/$pid/task/$id" ]] || echo "   $name: thread $id ended during the measurement; its time is not counted" >&2
  done
  local rss pss thr
  rss="$(family_kb rss_kb "$pid")"; pss="$(family_kb pss_kb "$pid")"; thr="$(threads "$pid")"
  local children_rss=$((rss - $(rss_kb "$pid")))
  kill "$pid"; wait "$pid" 2>/dev/null || true
  awk -v n="$name" -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v x0="$x0" -v x1="$x1" \
      -v s0="$s0" -v s1="$s1" -v rss="$rss" -v pss="$pss" -v thr="$thr" -v start="$start_ms" -v round="$round" -v crss="$children_rss" '
    BEGIN { secs = t1 - t0
            printf "%s %.3f %.3f %.1f %.2f %.2f %.2f %d %d %.2f\n", n, (c1 - c0) / 1e9 / secs * 100,
                   (x1 - x0) / 1e9 / secs * 100, (s1 - s0) / secs, rss / 1024, pss / 1024, start, thr, round,
                   crss / 1024 }' \
      >>"$tmp/results"
  printf '   %-6s start %7s ms\n' "$name" "$start_ms"
}

programs=(Lumio floor empty label)
[[ "$gnome" == 1 ]] && programs+=(Lumio-)
echo "== $rounds rounds of ${measure} s per program (after ${settle} s settling)"
for round in $(seq "$rounds"); do
  echo "-- round $round"
  # Each round starts with a different program, so that none always follows the same one.
  for i in "${!programs[@]}"; do
    run_one "${programs[$(((i + round - 1) % ${#programs[@]}))]}" "$round"
  done
  for k in $(seq "$starts"); do
    for i in "${!programs[@]}"; do
      start_only "${programs[$(((i + round + k - 1) % ${#programs[@]}))]}" "$round" "$k"
    done
    start_only text "$round" "$k"
  done
done

# --- report ------------------------------------------------------------------------------
sort -k1,1 "$tmp/results" | awk -v rounds="$rounds" -v starts_file="$tmp/starts" '
function median(name, col,   n, i, j, t, a) {
  n = col == 7 ? starts[name] : count[name]
  for (i = 1; i <= n; ++i) a[i] = v[name, col, i]
  for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j-1] > a[j]; --j) { t = a[j]; a[j] = a[j-1]; a[j-1] = t }
  lo[name, col] = a[1]; hi[name, col] = a[n]
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function cell(name, col, fmt) { return sprintf(fmt " [" fmt "-" fmt "]", m[name, col], lo[name, col], hi[name, col]) }
{ c = ++count[$1]; for (k = 2; k <= NF; ++k) v[$1, k, c] = $k }
END {
  # Every start, the measured ones and the start-only ones, goes into the start column.
  while ((getline line < starts_file) > 0) { split(line, f, " "); v[f[1], 7, ++starts[f[1]]] = f[2] }
  n_names = split(count["Lumio-"] ? "Lumio floor empty label Lumio-" : "Lumio floor empty label", names, " ")
  for (i = 1; i <= n_names; ++i) for (k = 2; k <= 10; ++k) m[names[i], k] = median(names[i], k)
  printf "\n%-6s | %-22s | %-22s | %-20s | %-8s | %-8s | %-24s | %s\n", "", "CPU %core", "X server CPU %core",
         "wake-ups/s", "RSS MiB", "PSS MiB", "exec to mapped, ms", "threads"
  for (i = 1; i <= n_names; ++i) {
    n = names[i]
    printf "%-6s | %-22s | %-22s | %-20s | %8.1f | %8.1f | %-24s | %d\n", n, cell(n, 2, "%.3f"), cell(n, 3, "%.3f"),
           cell(n, 4, "%.0f"), m[n, 5], m[n, 6], cell(n, 7, "%.1f"), m[n, 8]
  }
  r_cpu = m["Lumio", 2] / m["floor", 2]; r_x = m["Lumio", 3] / m["floor", 3]
  r_rss = m["Lumio", 5] / m["label", 5]; r_pss = m["Lumio", 6] / m["label", 6]
  r_start = m["Lumio", 7] / m["label", 7]
  printf "\nratios of the medians (%d rounds; %d starts of each program):\n", rounds, starts["Lumio"]
  printf "  Lumio CPU / floor CPU            %5.2f  (aim <= 1.15)\n", r_cpu
  printf "  X server with Lumio / with floor %5.2f  (aim <= 1.20)\n", r_x
  printf "  Lumio RSS / label RSS            %5.2f  (aim <= 1.15)\n", r_rss
  printf "  Lumio PSS / label PSS            %5.2f\n", r_pss
  printf "  Lumio RSS without its sound helper / label RSS %5.2f  (the helper %.1f MiB)\n",
         (m["Lumio", 5] - m["Lumio", 10]) / m["label", 5], m["Lumio", 10]
  printf "  Lumio start / label start        %5.2f  (aim <= 1.30)\n", r_start
  if (starts["text"]) {
    m["text", 7] = median("text", 7)
    printf "  Lumio start / start of the label with its text laid out first %5.2f  (that one %.1f ms [%.1f-%.1f])\n",
           m["Lumio", 7] / m["text", 7], m["text", 7], lo["text", 7], hi["text", 7]
  }
  printf "  Lumio wake-ups / floor wake-ups  %5.2f\n", m["Lumio", 4] / m["floor", 4]
  # The speed of the machine drifts over a run; a round measures Lumio and the floor minutes apart at most.
  for (i = 1; i <= count["floor"]; ++i) floor_cpu[v["floor", 9, i]] = v["floor", 2, i]
  for (i = 1; i <= count["Lumio"]; ++i) {
    r = v["Lumio", 9, i]
    if (floor_cpu[r] > 0) v["paired", 2, ++count["paired"]] = v["Lumio", 2, i] / floor_cpu[r]
  }
  if (count["paired"]) {
    printf "  Lumio CPU / floor CPU, median of the rounds'"'"' own ratios %.2f [%.2f-%.2f]\n", median("paired", 2),
           lo["paired", 2], hi["paired", 2]
  }
  # The CPU aim is on the median of the ratios of the rounds.
  r_rounds = count["paired"] ? median("paired", 2) : r_cpu
  ok = r_rounds <= 1.15 && r_x <= 1.2 && r_rss <= 1.15 && r_start <= 1.3
  if (count["Lumio-"]) {
    r_desktop = m["Lumio", 5] / m["Lumio-", 5]
    printf "  Lumio RSS, GNOME named / none    %5.2f  (aim 0.95-1.05)\n", r_desktop
    ok = ok && r_desktop >= 0.95 && r_desktop <= 1.05
  }
  print (ok ? "result: every aim met" : "result: an aim missed")
  exit ok ? 0 : 1
}' || status=$?
if [[ -s "$tmp/looks" ]]; then
  echo
  echo "GTK libraries mapped, and the buttons' pixels (checksum), at each measured start:"
  sort "$tmp/looks" | awk '{printf "  %-6s gtk %s  buttons %s\n", $1, $2, $3}'
  if awk '$2 != 0 {bad = 1} END {exit bad ? 0 : 1}' "$tmp/looks"; then echo "  GTK was loaded"; status=1; fi
  if [[ "$(awk '{print $3}' "$tmp/looks" | sort -u | wc -l)" != 1 ]]; then echo "  the buttons differ"; status=1; fi
fi
exit "${status:-0}"
