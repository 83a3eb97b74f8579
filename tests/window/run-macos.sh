#!/usr/bin/env bash
# On a Mac: the window's scenarios (scenarios.json) through the macOS accessibility API, on the
# zipped bundle as a user unpacks it (ditto), each row started through LaunchServices in a
# throw-away home; its helpers (ax-helper.swift, excel-standin.swift) compiled once with swiftc.
# Safe on a maintainer's own Mac: nothing of the real home is touched, and the driver checks
# that after every row. The process that runs it needs Accessibility access (a CI runner's
# agent has it).
# Usage: tests/window/run-macos.sh ZIP [PICTURES]
# Runs under macOS's /bin/bash 3.2.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

zip="${1:?usage: $0 ZIP [PICTURES]}"
pictures="${2:-}"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/brimo-scenarios.XXXXXX")
scratch=$(cd "$scratch" && pwd -P)
trap 'rm -rf "$scratch"' EXIT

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
    SCENARIO_PICTURES="$pictures" \
    python3 "$here/driver.py" mac "$app" "$app/Contents/Resources/manifest.xml"
