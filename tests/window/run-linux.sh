#!/usr/bin/env bash
# Runs the window's scenarios through AT-SPI on a virtual display with a session bus of its own,
# so that nothing of the desktop it is started from (or its screen reader) is touched.
# Usage: tests/window/run-linux.sh APP MANIFEST [ROW-NAME-PART]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for tool in xvfb-run dbus-run-session xclip; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/ensure-packages.sh test)"; exit 1; }
done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' ||
    { echo "FAIL: Debian's python3-pyatspi is missing"; exit 1; }
# dbus-daemon cannot raise its file limit without privileges a container may lack; it says so on
# every start, which is noise here.
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    dbus-run-session -- /usr/bin/python3 "$here/driver.py" linux "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
