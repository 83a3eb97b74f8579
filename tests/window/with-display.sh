#!/usr/bin/env bash
# Runs COMMAND on a virtual display of its own and a session bus of its own, so that nothing of
# the desktop it is started from (or its screen reader) is touched. Xvfb chooses a free display
# itself (-displayfd), where xvfb-run's guess races with another run started at the same time.
# Usage: tests/window/with-display.sh COMMAND [ARGUMENT...]
set -euo pipefail
command -v Xvfb >/dev/null || { echo "FAIL: Xvfb is missing (scripts/ensure-packages.sh test)"; exit 1; }
scratch=$(mktemp -d)
# -noreset: by default an X server resets when its last client leaves, and refuses connections
# meanwhile; a client that comes and goes before the program (a check, the accessibility
# registry) would then cost the program its display.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/display" \
    2>"$scratch/xvfb.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do
    [[ -s "$scratch/display" ]] && break
    kill -0 "$server" 2>/dev/null || { echo "FAIL: Xvfb did not start:"; cat "$scratch/xvfb.log"; exit 1; }
    sleep 0.1
done
[[ -s "$scratch/display" ]] || { echo "FAIL: Xvfb named no display"; exit 1; }
export DISPLAY=":$(head -n 1 "$scratch/display")"
# Until a client is let in, the display is not ready for the program.
command -v xdotool >/dev/null || { echo "FAIL: xdotool is missing (scripts/ensure-packages.sh test)"; exit 1; }
for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 ||
    { echo "FAIL: no client could reach the virtual display $DISPLAY:"; cat "$scratch/xvfb.log"; exit 1; }
# dbus-daemon cannot raise its file limit without privileges a container may lack; it says so on
# every start, which is noise here, and so is each service it starts.
dbus-run-session -- "$@" 2> >(grep -v 'Failed to set fd limit\|dbus-daemon\[' >&2)
