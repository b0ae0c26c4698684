#!/usr/bin/env bash
# Click to sound of Lumio next to a small SDL program of ours that keeps its device open
# (bench/sound_reference.c), in one interleaved run on a private Xvfb display; see
# bench/click_to_sound.c for what is pressed and timed.
#
# Usage: bench/click_to_sound.sh
# Environment:
#   BUILD_DIR   build folder (default <repo>/build-bench, configured Release when new)
#   PHASE_SEED  seed of the random waits before each timed press (default: the time)
#   ROUNDS      rounds, in turn after silence, cutting a sound, with the device asleep and with no
#               helper running (default 80)
# Exit status: 0 when measured, 2 on a set-up failure.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
build_dir="${BUILD_DIR:-$repo/build-bench}"
rounds="${ROUNDS:-80}"

die() { echo "click_to_sound.sh: $*" >&2; exit 2; }

for tool in Xvfb xdpyinfo gcc pkg-config cmake; do
  command -v "$tool" >/dev/null || die "$tool is not installed"
done

tmp="$(mktemp -d "${TMPDIR:-/tmp}/lumio-click.XXXXXX")"
xpid=""
cleanup() {
  if [[ -n "$xpid" ]]; then kill "$xpid" 2>/dev/null || true; wait "$xpid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== building Lumio in $build_dir"
# shellcheck source=bench/xvfb.sh
source "$here/xvfb.sh"
build_for_bench "$repo" "$build_dir" "$tmp" Lumio lumio_assets || die "build failed"
echo "== building the reference and the clicker"
gcc -std=gnu11 -O2 "$here/sound_reference.c" -o "$tmp/sound_reference" $(pkg-config --cflags --libs sdl2) ||
  die "cannot build the reference"
gcc -std=gnu11 -O2 -pthread "$here/click_to_sound.c" -o "$tmp/click_to_sound" \
  $(pkg-config --cflags --libs xcb xcb-xtest) || die "cannot build the clicker (libxcb-xtest0-dev)"

start_private_xvfb 180 199 "$tmp/xvfb.log" || die "no free X display for Xvfb"
xpid="$XVFB_PID"
echo "== Xvfb on $XVFB_DISPLAY; $rounds rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
env DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb "$tmp/click_to_sound" "$rounds" "$tmp" "$build_dir/Lumio" "$tmp/sound_reference"
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
