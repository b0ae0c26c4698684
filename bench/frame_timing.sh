#!/usr/bin/env bash
# Frame timing of the baby animation at the games' 50 ms a frame, with the banner scrolling and
# each game reported apart, next to a bare precise Qt
# timer of the same period in the same event loop, on a private Xvfb display.
#
# Usage: bench/frame_timing.sh
# Environment:
#   BUILD_DIR   build folder of the project (default: <repo>/build-bench); built as needed
#   SECONDS_RUN seconds to measure (default 60)
#   AIM         aim for animation p99 / bare timer p99, in every game (default 1.2)
#   GAMES       games the seconds are shared among (default 4)
# Exit status: 0 when the aim is met, 1 when it is missed, 2 on a set-up failure.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
build_dir="${BUILD_DIR:-$repo/build-bench}"
seconds="${SECONDS_RUN:-60}"
aim="${AIM:-1.2}"

die() { echo "frame_timing.sh: $*" >&2; exit 2; }

for tool in Xvfb xdpyinfo cmake; do
  command -v "$tool" >/dev/null || die "$tool is not installed"
done

tmp="$(mktemp -d "${TMPDIR:-/tmp}/lumio-frames.XXXXXX")"
xpid=""
cleanup() {
  if [[ -n "$xpid" ]]; then kill "$xpid" 2>/dev/null || true; wait "$xpid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== building in $build_dir"
# shellcheck source=bench/xvfb.sh
source "$here/xvfb.sh"
build_for_bench "$repo" "$build_dir" "$tmp" frame_timing || die "build failed"

start_private_xvfb 140 179 "$tmp/xvfb.log" || die "no free X display for Xvfb"
display="$XVFB_DISPLAY"
xpid="$XVFB_PID"
echo "== Xvfb on $display; measuring for $seconds s"

status=0
env DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build_dir/frame_timing" "$seconds" "$aim" "${GAMES:-4}" 2>"$tmp/bench.log" || status=$?
if [[ $status -ge 2 ]]; then cat "$tmp/bench.log" >&2; fi
exit "$status"
