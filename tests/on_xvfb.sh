#!/usr/bin/env bash
# on_xvfb.sh PROGRAM [ARGS...]: runs PROGRAM on xcb on a private Xvfb display of its own. The
# display number is drawn at random from a range that no fixed ":0"-style number of another
# program uses, and taken only when no other server holds it; Xvfb says through -displayfd when
# it is ready. -noreset keeps the server as it is when its last client goes.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "on_xvfb.sh: Xvfb is not installed" >&2; exit 1; }
fifo="$(mktemp -u "${TMPDIR:-/tmp}/on_xvfb.XXXXXX")"
mkfifo "$fifo"
xvfb=
trap '[[ -n "$xvfb" ]] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; }; rm -f "$fifo"' EXIT
for _ in $(seq 50); do
  wanted=$((1000 + RANDOM % 29000))
  Xvfb ":$wanted" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  xvfb=$!
  number=
  read -r -t 20 number <"$fifo" || true
  [[ "$number" == "$wanted" ]] && break
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
done
[[ -n "$xvfb" ]] || { echo "on_xvfb.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$@"
