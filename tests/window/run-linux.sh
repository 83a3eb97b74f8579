#!/usr/bin/env bash
# Runs the window's scenarios through AT-SPI on a virtual display with a session bus of its own.
# Usage: tests/window/run-linux.sh APP MANIFEST [ROW-NAME-PART]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for tool in dbus-run-session xclip xdotool; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/ensure-packages.sh test)"; exit 1; }
done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' ||
    { echo "FAIL: Debian's python3-pyatspi is missing"; exit 1; }
exec "$here/with-display.sh" /usr/bin/python3 "$here/driver.py" linux "$@"
