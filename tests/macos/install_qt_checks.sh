#!/usr/bin/env bash
# The workflow's Qt (scripts/install-qt-macos.sh) as the release job takes it: --installed-only
# uses the Qt the bundle job left in the cache, and where none is there fails, saying why,
# without running anything from a package registry (a python3 stand-in ahead on PATH records
# any call).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/../../scripts"
source "$here/rows.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cat >"$scratch/bin/python3" <<'STANDIN'
#!/bin/sh
echo "python3 $*" >>"$CALLS"
exit 1
STANDIN
chmod +x "$scratch/bin/python3"
export PATH="$scratch/bin:$PATH" CALLS="$scratch/calls.log" GITHUB_ENV="$scratch/github.env"

# check NAME OUTCOME PRINTED CALLS ARGUMENT...: CALLS is what python3 must have been asked, or "".
check() {
    local name="$1" outcome="$2" printed="$3" calls="$4" status=0 output result
    shift 4
    : >"$CALLS"
    : >"$GITHUB_ENV"
    output=$(bash "$scripts/install-qt-macos.sh" "$@" 2>&1) || status=$?
    result=$(outcome_differs "$outcome" "$status")
    if [[ -n "$result" ]]; then
        : # the exit status tells
    elif [[ "$output" != *"$printed"* ]]; then
        result="did not print: $printed"
    elif [[ "$(cut -d' ' -f1-3 "$CALLS")" != "$calls" ]]; then
        result="python3 was asked: $(cat "$CALLS")"
    fi
    row "$name" "${result:-ok}" "$status" "$output"
}

check "the release job without the bundle job's Qt: fails, installs nothing" fails \
    "No Qt 6.9.2 with macdeployqt under $scratch/qt/6.9.2" "" --installed-only 6.9.2 "$scratch/qt"
check "the bundle job without a cached Qt: aqtinstall in a fresh environment" fails \
    "" "python3 -m venv" 6.9.2 "$scratch/qt"
qt="$scratch/qt/6.9.2/macos"
mkdir -p "$qt/bin" "$qt/translations"
touch "$qt/bin/macdeployqt" "$qt/translations/qtbase_ru.qm"
chmod +x "$qt/bin/macdeployqt"
check "the release job with the bundle job's Qt: found, named for the workflow" passes \
    "Qt 6.9.2 for macOS: $qt" "" --installed-only 6.9.2 "$scratch/qt"
told="told: $(cat "$GITHUB_ENV")"
[[ "$told" != "told: QT_ROOT_DIR=$qt" ]] || told=ok
row "the release job's Qt told to the workflow as QT_ROOT_DIR" "$told"

finish
