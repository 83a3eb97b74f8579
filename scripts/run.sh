#!/usr/bin/env bash
# Installs what is missing, builds, and runs the installer.
#
#   scripts/run.sh               the installer itself, for real: its support log goes into your
#                                own home, and connecting writes Excel's add-in folder there, as
#                                on a Mac. Without a display it shows the window on a virtual one,
#                                saves a screenshot and prints its path.
#   scripts/run.sh --try [--keep]
#                                the whole flow in a throw-away home with a stand-in Excel; your
#                                own home is never touched, and checked. With a display the window
#                                opens there; without one it is driven on a virtual display, as a
#                                screen reader drives it: connect, then remove, a picture after
#                                each step. The home is removed at the end; with --keep it stays.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: $0 [--try [--keep]]" >&2
    exit 2
}
try=false
keep=false
for argument in "$@"; do
    case $argument in
    --try) try=true ;;
    --keep) keep=true ;;
    *) usage ;;
    esac
done
if $keep && ! $try; then usage; fi

if $try; then scripts/ensure-packages.sh try; else scripts/ensure-packages.sh run; fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug
cmake --build build --parallel "$(nproc)" --target brimo-excel-installer
app="$PWD/build/bin/brimo-excel-installer"
display=${DISPLAY:-}${WAYLAND_DISPLAY:-}

if $try; then
    trial=$(mktemp -d "${TMPDIR:-/tmp}/brimo-trial.XXXXXX")
    if $keep; then
        trap 'echo "The trial home stays: $trial"' EXIT
    else
        trap 'rm -rf "$trial"; echo "The trial home is removed (--keep keeps it)."' EXIT
    fi
    driver=(/usr/bin/python3 tests/window/driver.py linux "$app" "$PWD/build/bin/manifest.xml")
    if [[ -n "$display" ]]; then
        "${driver[@]}" --open "$trial"
    else
        pictures="$PWD/build/screenshots/try"
        rm -rf "$pictures"
        tests/window/with-display.sh "${driver[@]}" --trial "$trial" "$pictures"
    fi
    exit
fi

if [[ -n "$display" ]]; then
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
