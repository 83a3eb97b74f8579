#!/usr/bin/env bash
# On a Mac: the window's scenarios (scenarios.json) through the macOS accessibility API, on the
# zipped bundle as a user unpacks it (ditto), each row started through LaunchServices in a
# throw-away home; its helpers (ax-helper.swift, excel-standin.swift) compiled once with swiftc.
# Safe on a maintainer's own Mac: nothing of the real home is touched, and the driver checks
# that after every row. The process that runs it needs Accessibility access (a CI runner's
# agent has it; on your own Mac, allow the terminal in System Settings → Privacy & Security →
# Accessibility).
#
# With --standin-id, for a Mac where Excel is installed: builds the bundle itself
# (scripts/package-macos.sh, into build-standin/, QT_ROOT_DIR as that script takes it) to look
# for Excel under a made-up identifier, and registers the stand-in Excel under that one, so that
# the real Excel is never found or started. The add-in's folder stays where it always is, under
# each row's throw-away home.
# Usage: tests/window/run-macos.sh ZIP [PICTURES [ROW-NAME-PART]]
#        tests/window/run-macos.sh --standin-id [PICTURES [ROW-NAME-PART]]
# Runs under macOS's /bin/bash 3.2.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage="usage: $0 ZIP|--standin-id [PICTURES [ROW-NAME-PART]]"
zip="${1:?$usage}"
pictures="${2:-}"
only="${3:-}"
excel_id=com.microsoft.Excel
if [[ "$zip" == --standin-id ]]; then
    excel_id=example.brimo.excel-standin
    "$here/../../scripts/package-macos.sh" build-standin -DBRIMO_BUILD_TESTS=OFF \
        -DBRIMO_EXCEL_BUNDLE_ID="$excel_id"
    zip="$here/../../build-standin/brimo-excel-installer-macos.zip"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brimo-scenarios.XXXXXX")
scratch=$(cd "$scratch" && pwd -P)
# Cleanup never changes the verdict: what it cannot remove (macOS may protect a bundle it has
# launched from other programs: App Management) is said and left.
finish() {
    rm -rf "$scratch" 2>"$scratch.rm-errors" ||
        echo "::warning::Could not remove $scratch, left there: $(head -n 3 "$scratch.rm-errors")" >&2
    rm -f "$scratch.rm-errors" 2>/dev/null || true
}
trap finish EXIT

fail() {
    echo "::error::The window scenarios could not run: $1" >&2
    exit 1
}

for tool in ax-helper excel-standin; do
    xcrun swiftc -O -o "$scratch/$tool" "$here/$tool.swift" 2>"$scratch/swiftc.log" ||
        fail "could not compile $tool: $(cat "$scratch/swiftc.log")"
done
ditto -x -k "$zip" "$scratch/unpacked" || fail "ditto could not unpack $zip"
app=""
for found in "$scratch/unpacked"/*.app; do
    [[ -d "$found" && -z "$app" ]] || fail "the zip does not hold one bundle at its top"
    app="$found"
done

AX_HELPER="$scratch/ax-helper" EXCEL_STANDIN="$scratch/excel-standin" \
    EXCEL_BUNDLE_ID="$excel_id" SCENARIO_PICTURES="$pictures" \
    python3 "$here/driver.py" mac "$app" "$app/Contents/Resources/manifest.xml" "$only"
