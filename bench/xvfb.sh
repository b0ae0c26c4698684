# Sourced by the benchmark scripts. start_private_xvfb FIRST LAST LOG starts Xvfb on the first
# free display number from FIRST to LAST, its output in LOG, and waits until it answers.
# Sets XVFB_DISPLAY (":N") and XVFB_PID; returns 1 when no display could be started.
start_private_xvfb() {
  local first="$1" last="$2" log="$3" n pid
  XVFB_DISPLAY=""
  XVFB_PID=""
  for n in $(seq "$first" "$last"); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$log" 2>&1 &
    pid=$!
    for _ in $(seq 50); do
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        XVFB_DISPLAY=":$n"
        XVFB_PID="$pid"
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  return 1
}
