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
# aqtinstall's environment goes to a temporary folder: one with a space, as a Mac's user may have.
export TMPDIR="$scratch/temporary files"
mkdir "$TMPDIR"
# python3 -m venv DIR makes an environment whose python records the pip line and whose aqt
# records its call and lays out what it would install; with NO_VENV, venv fails.
cat >"$scratch/bin/python3" <<'STANDIN'
#!/bin/sh
echo "python3 $*" >>"$CALLS"
[ -z "${NO_VENV:-}" ] && [ "$1 $2" = "-m venv" ] || exit 1
mkdir -p "$3/bin"
printf '#!/bin/sh\necho "python $*" >>"$CALLS"\n' >"$3/bin/python"
cat >"$3/bin/aqt" <<'AQT'
#!/bin/sh
echo "aqt $*" >>"$CALLS"
for last in "$@"; do :; done
mkdir -p "$last/$4/macos/bin" "$last/$4/macos/translations"
printf '#!/bin/sh\n' >"$last/$4/macos/bin/macdeployqt"
chmod +x "$last/$4/macos/bin/macdeployqt"
touch "$last/$4/macos/translations/qtbase_ru.qm"
AQT
chmod +x "$3/bin/python" "$3/bin/aqt"
STANDIN
chmod +x "$scratch/bin/python3"
export PATH="$scratch/bin:$PATH" CALLS="$scratch/calls.log" GITHUB_ENV="$scratch/github.env"

# check NAME OUTCOME PRINTED CALLS ARGUMENT...: CALLS is what was asked of python3, the
# environment's python and aqt, each call's first three words, or "".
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
NO_VENV=1 check "the bundle job without an environment for aqtinstall: fails" fails \
    "" "python3 -m venv" 6.9.2 "$scratch/qt"
check "the bundle job without a cached Qt: aqtinstall, pinned, in a fresh environment" passes \
    "Qt 6.9.2 for macOS: $scratch/installed/6.9.2/macos (aqtinstall " \
    $'python3 -m venv\npython -m pip\naqt install-qt mac' 6.9.2 "$scratch/installed"
pip=$(grep '^python -m pip ' "$CALLS" || true)
[[ "$pip" =~ ^python\ -m\ pip\ install\ --quiet\ aqtinstall==[0-9]+\.[0-9]+\.[0-9]+$ ]] &&
    pinned=ok || pinned="the pip line: ${pip:-none}"
row "aqtinstall's version pinned on the pip line" "$pinned"
[[ -z "$(find "$scratch/installed" -path '*aqtinstall*')" ]] && apart=ok ||
    apart="aqtinstall's environment inside the cached folder"
row "aqtinstall's environment outside the Qt that is cached" "$apart"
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
