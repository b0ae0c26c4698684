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
#   CPU     the run time over MEASURE s of the program and of every process it starts, all their
#           threads, to the nanosecond as the kernel accounts it (perf's sched_stat_runtime events
#           of the program and its running children, inherited by every thread and child made
#           meanwhile): Lumio's sound helper (lumio-audio) is counted, also one that ends or
#           starts inside the round and the threads it ends (utime + stime, and a reaped child's
#           cutime + cstime, come in 10 ms ticks: a round's ratio would move by up to 0.15);
#   draw    Lumio's drawing thread (lumio-draw) alone, from its schedstat, over the same seconds;
#   X CPU   the X server's CPU over the same seconds, from its threads' schedstat;
#   wake    context switches of the same threads and processes per second;
#   RSS, PSS  from /proc/<pid>/status and smaps_rollup at the end; the memory aim counts Lumio's
#           RSS and the sound helper's own memory (USS: its private pages), as the helper's other
#           pages are the sound libraries' files, shared; the helper's RSS is shown beside it.
# Medians with min-max over the rounds, and ratios to the floor and to the label window.
#
# Usage: bench/idle.sh
# Environment:
#   BUILD_DIR   build folder (default <repo>/build-bench, configured Release when new)
#   ROUNDS      rounds (default 5)
#   SETTLE      seconds after mapping (after answering the box for Lumio) before measuring (default 3)
#   MEASURE     seconds to measure each program in each round (default 30)
#   STARTS      starts of each program per round only to time the start (default 4)
#   DESKTOPS    the desktops whose session environment Lumio also runs in, one row each (default
#               "gnome"; any of gnome kde xfce mate cinnamon lxqt): the platform theme plugins and
#               GTK libraries mapped, Lumio's RSS beside the run with no desktop named, and the
#               window's pixels (the baby's square and the banner left out) compared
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

for tool in Xvfb xdpyinfo xdotool xwd perf python3 gcc g++ pkg-config cmake getconf awk; do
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
# Nanoseconds run by the live threads of a process (the first field of each thread's schedstat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'; }
# The id of a process's thread of that name; empty when there is none.
thread_named() {
  local task
  for task in /proc/"$1"/task/*; do
    [[ "$(cat "$task/comm" 2>/dev/null)" == "$2" ]] && { basename "$task"; return; }
  done
  true
}
thread_ns() { awk '{print $1}' "/proc/$1/task/$2/schedstat" 2>/dev/null || echo 0; }
# The running children of a process.
children() { cat /proc/"$1"/task/*/children 2>/dev/null || true; }
# family_count PID SECONDS OUT: the run time (ms) and the context switches of PID, of its
# running children and of all they start, over SECONDS, as "ms switches" into OUT: the kernel's
# own run time of each thread as it is accounted (perf's sched_stat_runtime, the very figure
# schedstat sums), followed by every thread and child made meanwhile and kept when they end.
# (perf's task-clock would leave out part of every switch to the task: a quarter of an idle
# program's run time on this machine.) A child that ends between the listing and perf's start
# is left out and the count made again.
family_count() {
  local pid=$1 secs=$2 out=$3 list _
  for _ in 1 2 3; do
    list="$(echo "$pid" $(children "$pid") | tr ' ' ',')"
    if perf record -q -e sched:sched_stat_runtime -e sched:sched_switch -p "$list" -o "$out.perf" \
         -- sleep "$secs" >/dev/null 2>&1; then
      perf script -i "$out.perf" -F event,trace 2>/dev/null | awk '
        /sched_stat_runtime/ { for (i = 1; i <= NF; ++i) if ($i ~ /^runtime=/) { split($i, f, "="); ns += f[2] } }
        /sched_switch/ { ++n }
        END { printf "%.3f %d\n", ns / 1e6, n }' >"$out"
      return 0
    fi
  done
  return 1
}
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
pss_kb() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup"; }
# A process's own memory: the pages no other process maps (USS), in kB.
uss_kb() { awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s + 0}' "/proc/$1/smaps_rollup"; }
# The sum of rss_kb, pss_kb or uss_kb ($1) over the running children of a process, in kB.
children_kb() {
  local total=0 child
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
# What each desktop's session puts into the environment of the programs started in it (an X11
# session; the session bus and the session manager's sockets named, as there, but not running).
session_env() {
  local common=(XDG_SESSION_TYPE=x11 XDG_SESSION_CLASS=user
                SESSION_MANAGER="local/lumio-bench:@/tmp/.ICE-unix/1,unix/lumio-bench:/tmp/.ICE-unix/1")
  case "$1" in
    gnome) echo "${common[@]}" XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome DESKTOP_SESSION=gnome \
             GDMSESSION=gnome GNOME_DESKTOP_SESSION_ID=this-is-deprecated GNOME_SHELL_SESSION_MODE=user \
             XDG_MENU_PREFIX=gnome- GTK_MODULES=gail:atk-bridge GNOME_SETUP_DISPLAY=:1 \
             XDG_DATA_DIRS=/usr/share/gnome:/usr/local/share:/usr/share \
             XDG_CONFIG_DIRS=/etc/xdg/xdg-gnome:/etc/xdg ;;
    kde) echo "${common[@]}" XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE DESKTOP_SESSION=plasma \
           KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 KDE_APPLICATIONS_AS_SCOPE=1 XDG_MENU_PREFIX=plasma- \
           GTK_RC_FILES=/etc/gtk/gtkrc GTK2_RC_FILES=/etc/gtk-2.0/gtkrc ;;
    xfce) echo "${common[@]}" XDG_CURRENT_DESKTOP=XFCE XDG_SESSION_DESKTOP=xfce DESKTOP_SESSION=xfce \
            XDG_MENU_PREFIX=xfce- XDG_CONFIG_DIRS=/etc/xdg ;;
    mate) echo "${common[@]}" XDG_CURRENT_DESKTOP=MATE XDG_SESSION_DESKTOP=mate DESKTOP_SESSION=mate \
            MATE_DESKTOP_SESSION_ID=this-is-deprecated XDG_MENU_PREFIX=mate- ;;
    cinnamon) echo "${common[@]}" XDG_CURRENT_DESKTOP=X-Cinnamon XDG_SESSION_DESKTOP=cinnamon \
                DESKTOP_SESSION=cinnamon GDMSESSION=cinnamon CINNAMON_VERSION=5.6.8 GNOME_DESKTOP_SESSION_ID=this-is-deprecated ;;
    lxqt) echo "${common[@]}" XDG_CURRENT_DESKTOP=LXQt XDG_SESSION_DESKTOP=lxqt DESKTOP_SESSION=lxqt \
            QT_QPA_PLATFORMTHEME=lxqt XDG_CONFIG_DIRS=/etc/xdg/xdg-lxqt:/etc/xdg ;;
    *) die "no session environment for the desktop $1" ;;
  esac
}
read -r -a desktops <<<"${DESKTOPS:-gnome}"
for desktop in "${desktops[@]}"; do session_env "$desktop" >/dev/null; done
# Platform theme plugins and GTK libraries a process has mapped (Qt's GTK 3 theme brings GTK).
theme_mapped() { grep -c -E '/platformthemes/|libgtk-3' "/proc/$1/maps" 2>/dev/null || true; }
# The pixels of the main window, the animation's square and the banner left out, as a checksum.
# xwd writes each pixel in bits_per_pixel bits (24 on a depth-24 Xvfb: 3 bytes), rows
# bytes_per_line apart.
window_sum() {
  xwd -id "$1" -silent | python3 -c '
import struct, sys, hashlib
dump = sys.stdin.buffer.read()
f = struct.unpack(">25I", dump[:100])
size, width, height, bpp, bpl, ncolors = f[0], f[4], f[5], f[11], f[12], f[19]
step = bpp // 8
pixels = dump[size + 12 * ncolors:]
digest = hashlib.sha1()
for y in range(min(140, height)):
    row = pixels[y * bpl:y * bpl + width * step]
    for x in range(min(175, width)):
        if 35 <= x < 140 and 35 <= y < 140: continue
        digest.update(row[x * step:x * step + 3])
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
    Lumio-*) save
           # shellcheck disable=SC2046
           (cd "$build_dir" && exec env "${program_env[@]}" $(session_env "${name#Lumio-}") \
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
    echo "$name $(theme_mapped "$pid") $(window_sum "$(lumio_windows | head -1)")" >>"$tmp/looks"
  fi
  sleep "$settle"
  alive "$pid" || { cat "$log" >&2; die "$name ended early"; }

  local t0 t1 x0 x1 d0=0 d1=0 draw
  draw="$(thread_named "$pid" lumio-draw)"
  t0="$(now)"; x0="$(cpu_ns "$xpid")"; [[ -n "$draw" ]] && d0="$(thread_ns "$pid" "$draw")"
  family_count "$pid" "$measure" "$tmp/count" || die "perf could not count $name"
  t1="$(now)"; x1="$(cpu_ns "$xpid")"; [[ -n "$draw" ]] && d1="$(thread_ns "$pid" "$draw")"
  alive "$pid" || { cat "$log" >&2; die "$name ended during the measurement"; }
  local ms sw rss pss thr crss cpss cuss
  read -r ms sw <"$tmp/count"
  rss="$(rss_kb "$pid")"; pss="$(pss_kb "$pid")"; thr="$(threads "$pid")"
  crss="$(children_kb rss_kb "$pid")"; cpss="$(children_kb pss_kb "$pid")"; cuss="$(children_kb uss_kb "$pid")"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  # Fields: name, CPU %, X CPU %, wake-ups/s, RSS + the children's USS, PSS with the children's,
  # start ms, threads, round, the children's RSS, the children's USS, the drawing thread's CPU %,
  # Lumio's own RSS.
  awk -v n="$name" -v secs="$measure" -v ms="$ms" -v sw="$sw" -v x0="$x0" -v x1="$x1" -v t0="$t0" -v t1="$t1" \
      -v d0="$d0" -v d1="$d1" -v rss="$rss" -v pss="$pss" -v thr="$thr" -v start="$start_ms" -v round="$round" \
      -v crss="$crss" -v cpss="$cpss" -v cuss="$cuss" '
    BEGIN { printf "%s %.4f %.4f %.1f %.2f %.2f %.2f %d %d %.2f %.2f %.4f %.2f\n", n, ms / 1e3 / secs * 100,
                   (x1 - x0) / 1e9 / (t1 - t0) * 100, sw / secs, (rss + cuss) / 1024, (pss + cpss) / 1024, start,
                   thr, round, crss / 1024, cuss / 1024, (d1 - d0) / 1e9 / (t1 - t0) * 100, rss / 1024 }' \
      >>"$tmp/results"
  printf '   %-6s start %7s ms\n' "$name" "$start_ms"
}

programs=(Lumio floor empty label)
for desktop in "${desktops[@]}"; do programs+=("Lumio-$desktop"); done
echo "== load average at the start: $(cut -d" " -f1-3 /proc/loadavg)"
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
desktop_names="${desktops[*]}"
sort -k1,1 "$tmp/results" | awk -v rounds="$rounds" -v starts_file="$tmp/starts" -v desktops="$desktop_names" '
function median(name, col,   n, i, j, t, a) {
  n = col == 7 ? starts[name] : count[name]
  for (i = 1; i <= n; ++i) a[i] = v[name, col, i]
  for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j-1] > a[j]; --j) { t = a[j]; a[j] = a[j-1]; a[j-1] = t }
  lo[name, col] = a[1]; hi[name, col] = a[n]
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function cell(name, col, fmt) { return sprintf(fmt " [" fmt "-" fmt "]", m[name, col], lo[name, col], hi[name, col]) }
# The median and range of the ratios of column col of name to that of floor, round by round.
function paired(name, col, key,   i, r) {
  for (i = 1; i <= count["floor"]; ++i) floor_cpu[v["floor", 9, i]] = v["floor", 2, i]
  count[key] = 0
  for (i = 1; i <= count[name]; ++i) {
    r = v[name, 9, i]
    if (floor_cpu[r] > 0) v[key, 2, ++count[key]] = v[name, col, i] / floor_cpu[r]
  }
  m[key, 2] = count[key] ? median(key, 2) : 0
  return m[key, 2]
}
{ c = ++count[$1]; for (k = 2; k <= NF; ++k) v[$1, k, c] = $k }
END {
  # Every start, the measured ones and the start-only ones, goes into the start column.
  while ((getline line < starts_file) > 0) { split(line, f, " "); v[f[1], 7, ++starts[f[1]]] = f[2] }
  n_desktops = split(desktops, desktop, " ")
  n_names = split("Lumio floor empty label", names, " ")
  for (i = 1; i <= n_desktops; ++i) names[++n_names] = "Lumio-" desktop[i]
  for (i = 1; i <= n_names; ++i) for (k = 2; k <= 13; ++k) m[names[i], k] = median(names[i], k)
  printf "\n%-14s | %-25s | %-22s | %-12s | %-31s | %-8s | %-24s | %s\n", "", "CPU %core (all processes)",
         "X server CPU %core", "wake-ups/s", "RSS MiB (+ helper USS; helper RSS)", "PSS MiB", "exec to mapped, ms", "threads"
  for (i = 1; i <= n_names; ++i) {
    n = names[i]
    printf "%-14s | %-25s | %-22s | %-12s | %5.1f (%5.1f + %.1f; %.1f) %-7s | %8.1f | %-24s | %d\n", n, cell(n, 2, "%.3f"),
           cell(n, 3, "%.3f"), cell(n, 4, "%.0f"), m[n, 5], m[n, 13], m[n, 11], m[n, 10], "", m[n, 6], cell(n, 7, "%.1f"),
           m[n, 8]
  }
  r_cpu = m["Lumio", 2] / m["floor", 2]; r_x = m["Lumio", 3] / m["floor", 3]
  r_rss = m["Lumio", 5] / m["label", 5]; r_pss = m["Lumio", 6] / m["label", 6]
  r_start = m["Lumio", 7] / m["label", 7]
  r_rounds = paired("Lumio", 2, "paired")
  r_draw = paired("Lumio", 12, "draw")
  printf "\nratios (%d rounds; %d starts of each program):\n", rounds, starts["Lumio"]
  printf "  Lumio CPU / floor CPU, the median of the rounds'"'"' own ratios %.2f [%.2f-%.2f] (of the medians %.2f)  (aim <= 1.10)\n",
         r_rounds, lo["paired", 2], hi["paired", 2], r_cpu
  printf "  Lumio drawing thread / floor, the same way      %.2f [%.2f-%.2f] (of the medians %.2f)\n", r_draw,
         lo["draw", 2], hi["draw", 2], m["Lumio", 12] / m["floor", 2]
  printf "  X server with Lumio / with floor %5.2f  (aim <= 1.20)\n", r_x
  printf "  Lumio RSS + its sound helper'"'"'s USS / label RSS %5.2f  (aim <= 1.15; the helper %.1f MiB USS, %.1f MiB RSS)\n",
         r_rss, m["Lumio", 11], m["Lumio", 10]
  printf "  Lumio RSS alone / label RSS      %5.2f\n", m["Lumio", 13] / m["label", 5]
  printf "  Lumio PSS with the helper'"'"'s / label PSS %5.2f\n", r_pss
  printf "  Lumio start / label start        %5.2f  (aim <= 1.30)\n", r_start
  if (starts["text"]) {
    m["text", 7] = median("text", 7)
    printf "  Lumio start / start of the label with its text laid out first %5.2f  (that one %.1f ms [%.1f-%.1f])\n",
           m["Lumio", 7] / m["text", 7], m["text", 7], lo["text", 7], hi["text", 7]
  }
  printf "  Lumio wake-ups / floor wake-ups  %5.2f\n", m["Lumio", 4] / m["floor", 4]
  ok = r_rounds <= 1.10 && r_x <= 1.2 && r_rss <= 1.15 && r_start <= 1.3
  for (i = 1; i <= n_desktops; ++i) {
    n = "Lumio-" desktop[i]
    r_desktop = m[n, 13] / m["Lumio", 13]
    printf "  %-14s Lumio'"'"'s RSS / with no desktop named %5.3f  (aim 0.98-1.02); CPU / floor, by rounds %.2f\n", n,
           r_desktop, paired(n, 2, "p" n)
    ok = ok && r_desktop >= 0.98 && r_desktop <= 1.02
  }
  print (ok ? "result: every aim met" : "result: an aim missed")
  exit ok ? 0 : 1
}' || status=$?
if [[ -s "$tmp/looks" ]]; then
  echo
  echo "platform theme plugins and GTK libraries mapped, and the window's pixels (checksum), at each measured start:"
  sort "$tmp/looks" | awk '{printf "  %-14s theme/GTK %s  pixels %s\n", $1, $2, $3}'
  if awk '$2 != 0 {bad = 1} END {exit bad ? 0 : 1}' "$tmp/looks"; then echo "  a theme plugin or GTK was loaded"; status=1; fi
  if [[ "$(awk '{print $3}' "$tmp/looks" | sort -u | wc -l)" != 1 ]]; then echo "  the pixels differ"; status=1; fi
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "${status:-0}"
