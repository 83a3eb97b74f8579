#!/usr/bin/env bash
# The window scenarios' Mac half run here, on the Linux build, as the workflow runs it: the
# program's bundle zipped, then tests/window/run-macos.sh, which compiles its helpers (xcrun's
# stand-in hands over tests/window/mac-stand-ins), unpacks the zip and drives the table through
# the Mac backend (ax_backend.py). The stand-ins answer as a Mac does, from the program's AT-SPI
# tree: the accessible tree shaped as AppKit shapes it (the frame's untitled buttons, an alert
# without a title, the windows front to back), open starting the bundle with the throw-away
# HOME. Each row changes one answer: the alert's shape, LaunchServices seeing a registration
# only a moment after lsregister returns, a tool that fails, cleanup that macOS refuses, a start
# that leaves the program the real HOME; and no process of a row outlives the run.
# Usage: tests/window/mac_backend_checks.sh PROGRAM MANIFEST
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../macos/rows.sh"
program="${1:?usage: $0 PROGRAM MANIFEST}"
manifest="${2:?usage: $0 PROGRAM MANIFEST}"

scratch=$(mktemp -d)
cleanup() {
    pkill -KILL -f "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
real="$scratch/real home"
bundle="$scratch/bundle/Бримо AI.app"
mkdir -p "$real" "$bundle/Contents/MacOS" "$bundle/Contents/Resources" "$scratch/state" \
    "$scratch/temporary files"
printf '#!/bin/sh\nexec "%s" "$@"\n' "$program" >"$bundle/Contents/MacOS/Бримо AI"
chmod +x "$bundle/Contents/MacOS/Бримо AI"
cp "$manifest" "$bundle/Contents/Resources/manifest.xml"
python3 -c 'import plistlib, sys; sys.stdout.buffer.write(plistlib.dumps({"CFBundleExecutable": "Бримо AI", "CFBundleIdentifier": "example.brimo.excel-installer"}))' \
    >"$bundle/Contents/Info.plist"
stand_ins="$here/mac-stand-ins"
tools="$here/../macos/tools"
zip="$scratch/brimo-excel-installer-macos.zip"
PATH="$tools:$PATH" MACOS_TOOLS_LOG="$scratch/tools.log" ditto -c -k --keepParent "$bundle" "$zip"
# The Mac's tools: the backend's stand-ins first (open, lsregister, ax-helper, and the system's
# Python, which has AT-SPI's bindings), then those of the Mac scripts' tests (xcrun, ditto, rm).
export PATH="$stand_ins:$tools:$PATH" LSREGISTER="$stand_ins/lsregister" \
    SWIFT_STAND_INS="$stand_ins" MAC_STANDIN_STATE="$scratch/state" \
    MACOS_TOOLS_LOG="$scratch/tools.log" TMPDIR="$scratch/temporary files"
unset GITHUB_STEP_SUMMARY SCENARIO_PICTURES

# [ROWS=PART] check NAME OUTCOME PRINTED [VARIABLE=VALUE ...]: the Mac rows whose names hold
# PART (all when empty) driven with each VARIABLE=VALUE set; OUTCOME "passes" or "fails";
# PRINTED, a line each, what the output must hold.
check() {
    local name="$1" outcome="$2" printed="$3" status=0 output result missing
    shift 3
    : >"$scratch/state/excel-processes"
    output=$(env HOME="$real" "$@" "$here/with-display.sh" \
        bash "$here/run-macos.sh" "$zip" "" "${ROWS:-}" 2>&1) || status=$?
    result=$(outcome_differs "$outcome" "$status")
    if [[ -z "$result" ]]; then
        missing=$(while IFS= read -r line; do
            [[ -z "$line" || "$output" == *"$line"* ]] || echo "$line"
        done <<<"$printed")
        [[ -z "$missing" ]] || result="did not print: $missing"
    fi
    local pid
    for pid in $(cat "$scratch/state/excel-processes"); do
        if [[ -z "$result" ]] && kill -0 "$pid" 2>/dev/null; then
            result="left a stand-in Excel running (process $pid)"
        fi
        kill -KILL "$pid" 2>/dev/null || true
    done
    row "$name" "${result:-ok}" "$status" "$output"
}

rows_run=$(python3 -c 'import json, sys; print(sum("mac" in r.get("platforms", ["mac"]) for r in json.load(open(sys.argv[1]))["rows"]))' \
    "$here/scenarios.json")
removal="removal: confirmed first"
# The architecture Qt names for the program as built here, as the workflow names each runner's.
case "$(uname -m)" in aarch64) built=arm64 ;; *) built=$(uname -m) ;; esac
check "every row a Mac runs; the alert a dialog without a title, frame buttons without names" \
    passes "$rows_run passed, 0 failed"$'\n'"the program ran as: $built" \
    SCENARIO_ARCHITECTURE="$built"
# A failure shows the app's accessible tree, as the driver read it.
ROWS="no Excel" check "the program runs as another architecture than the runner must run" fails \
    "the program ran as $built, not ppc64"$'\n'"push button 'Подключить к Excel' [showing]" \
    SCENARIO_ARCHITECTURE=ppc64
ROWS="$removal" check "the alert as a sheet of the window" passes "1 passed, 0 failed" \
    MAC_STANDIN_ALERT=sheet
ROWS="$removal" check "the alert modal, with a subrole other than AXDialog" passes \
    "1 passed, 0 failed" MAC_STANDIN_ALERT=modal
ROWS="Excel" check "LaunchServices sees each registration and its end only a moment later" \
    passes "4 passed, 0 failed" MAC_STANDIN_LS_LAG=1.5
ROWS="no Excel" check "open cannot launch it: the row fails in open's words, the table goes on" \
    fails $'opening the app: open ended with 1: The application\n0 passed, 1 failed' \
    MAC_STANDIN_OPEN_FAILS=1
ROWS="no Excel" check "cleanup refused by macOS: said and left, the run's verdict stands" passes \
    $'Could not remove\nOperation not permitted\n1 passed, 0 failed' MACOS_APP_MANAGEMENT=refuses
# A maintainer's Mac with Excel: the table refuses before it starts anything, and says how to run.
installed="$scratch/Applications/Microsoft Excel.app"
mkdir -p "$installed/Contents"
python3 -c 'import plistlib, sys; sys.stdout.buffer.write(plistlib.dumps({"CFBundleIdentifier": "com.microsoft.Excel"}))' \
    >"$installed/Contents/Info.plist"
echo "$installed" >>"$scratch/state/registered"
ROWS="no Excel" check "an Excel installed on this Mac: refused before anything starts" fails \
    $'an Excel is installed here\nrun-macos.sh --standin-id\n0 passed, 1 failed'
grep -vxF "$installed" "$scratch/state/registered" >"$scratch/state/registered.new" || true
mv "$scratch/state/registered.new" "$scratch/state/registered"
ROWS="no Excel" check "the program handed the real HOME: the real home's change seen" fails \
    "the real home ($real) changed" MAC_STANDIN_DROP_HOME=1

finish
