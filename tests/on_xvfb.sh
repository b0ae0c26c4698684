#!/usr/bin/env bash
# on_xvfb.sh PROGRAM [ARGS...]: runs PROGRAM on xcb on a private Xvfb display of its own. Xvfb
# picks a free display number itself, so that runs side by side never share one.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "on_xvfb.sh: Xvfb is not installed" >&2; exit 1; }
fifo="$(mktemp -u "${TMPDIR:-/tmp}/on_xvfb.XXXXXX")"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r -t 20 number <"$fifo" || { echo "on_xvfb.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$@"
