# Sourced by the benchmark scripts.
#
# start_private_xvfb FIRST LAST LOG starts Xvfb on the first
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

# build_for_bench REPO BUILD_DIR LOG_DIR TARGET...: configures BUILD_DIR (Release unless
# BUILD_TYPE says otherwise) when it is new and builds the targets with six jobs, the shared
# machine's share; on failure prints the log's end and returns 1.
build_for_bench() {
  local repo="$1" build_dir="$2" log_dir="$3"
  shift 3
  if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >"$log_dir/cmake.log" 2>&1 ||
      { cat "$log_dir/cmake.log" >&2; return 1; }
  fi
  cmake --build "$build_dir" -j6 --target "$@" >"$log_dir/build.log" 2>&1 ||
    { tail -40 "$log_dir/build.log" >&2; return 1; }
}
