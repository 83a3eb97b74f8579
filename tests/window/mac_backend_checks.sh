#!/usr/bin/env bash
# The window scenarios' Mac backend (ax_backend.py) run here, on the Linux build: stand-ins for
# ax-helper, open and lsregister (tests/window/mac-stand-ins) answer as a Mac would, from the
# program's AT-SPI tree, so that the backend's own logic — reading ax-helper's tree, finding by
# role and name, pressing by path, starting through open with the throw-away HOME, the stand-in
# Excel's bundle registered and unregistered, the dump on a failure, the shell around it — runs
# every row a Mac runs. A start that leaves the program the real HOME must fail: the driver
# checks that the real home comes out as it went in.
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
bundle="$scratch/Бримо AI.app"
mkdir -p "$real" "$bundle/Contents/MacOS" "$bundle/Contents/Resources" "$scratch/state"
printf '#!/bin/sh\nexec "%s" "$@"\n' "$program" >"$bundle/Contents/MacOS/Бримо AI"
chmod +x "$bundle/Contents/MacOS/Бримо AI"
cp "$manifest" "$bundle/Contents/Resources/manifest.xml"
python3 -c 'import plistlib, sys; sys.stdout.buffer.write(plistlib.dumps({"CFBundleExecutable": "Бримо AI", "CFBundleIdentifier": "example.brimo.excel-installer"}))' \
    >"$bundle/Contents/Info.plist"
stand_ins="$here/mac-stand-ins"
export PATH="$stand_ins:$PATH" AX_HELPER="$stand_ins/ax-helper" LSREGISTER="$stand_ins/lsregister" \
    EXCEL_STANDIN="$stand_ins/excel-standin" MAC_STANDIN_STATE="$scratch/state"
unset GITHUB_STEP_SUMMARY SCENARIO_PICTURES

# drive [ROW-NAME-PART]: the Mac rows, as the driver runs them on a Mac.
drive() {
    HOME="$real" "$here/with-display.sh" /usr/bin/python3 "$here/driver.py" mac "$bundle" \
        "$bundle/Contents/Resources/manifest.xml" "$@" 2>&1
}

status=0
output=$(drive) || status=$?
rows_run=$(python3 -c 'import json, sys; print(sum("mac" in r.get("platforms", ["mac"]) for r in json.load(open(sys.argv[1]))["rows"]))' \
    "$here/scenarios.json")
result=$(outcome_differs passes "$status")
[[ -n "$result" || "$output" == *"$rows_run passed, 0 failed"* ]] ||
    result="not every Mac row passed"
row "every row a Mac runs, through the Mac backend" "${result:-ok}" "$status" "$output"

status=0
output=$(MAC_STANDIN_DROP_HOME=1 drive "no Excel") || status=$?
result=$(outcome_differs fails "$status")
[[ -n "$result" || "$output" == *"the real home ($real) changed"* ]] ||
    result="the change to the real home was not seen"
row "the program handed the real HOME: the real home's change seen" "${result:-ok}" "$status" \
    "$output"

finish
