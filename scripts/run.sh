#!/usr/bin/env bash
# Installs what is missing, builds, and runs the installer. On a machine without a display it
# runs the same window on a virtual one (Xvfb), saves a screenshot and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/ensure-packages.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug
cmake --build build --parallel "$(nproc)" --target brimo-excel-installer
app=build/bin/brimo-excel-installer

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    exec "$app"
fi

shot="$PWD/build/screenshots/run-window.png"
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
export APP="$app" SHOT="$shot"
xvfb-run --auto-servernum --server-args="-screen 0 1024x1000x24" bash -c '
    "$APP" & app=$!
    # Wait until the window is mapped, then for its first paint.
    for _ in $(seq 100); do
        xwininfo -root -tree 2>/dev/null | grep -q "590x" && break
        sleep 0.1
    done
    sleep 1
    import -window root "$SHOT"
    kill "$app"
    wait "$app" 2>/dev/null || true
'
# Without a window manager the window sits at the top left on a black screen: keep the window.
convert "$shot" -trim +repage "$shot"
echo "No display here: the window ran on a virtual one. Screenshot: $shot"
