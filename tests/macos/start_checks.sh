#!/usr/bin/env bash
# The release's start as a user's Mac starts it (scripts/check-macos-start.sh), with stand-ins
# for Apple's tools (tests/macos/tools): ditto unpacks the zip; xattr keeps the download's marks;
# spctl answers as Gatekeeper, on or off; codesign shows the hardened runtime or not; open starts
# a process in the program's place, which stays up or ends, or none; the window list and lsof
# show its window and libraries; screencapture takes the picture. Each case changes one thing
# from a release that starts well, and says whether the check must pass, what it must print, and
# which calls it must or must not make; one more compares the release's calls whole.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/../../scripts"
source "$here/rows.sh"

# On a Mac the real tools would be asked; the workflow starts the real bundle there.
skip_on_a_mac "the start check's tests answer with stand-ins for Apple's tools"
export PATH="$here/tools:$PATH"
unset GITHUB_STEP_SUMMARY

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch/temporary files" # a space, as a Mac user's may have
mkdir "$TMPDIR"
bundle="$scratch/bundle/Бримо AI.app"
mkdir -p "$bundle/Contents/MacOS"
echo program >"$bundle/Contents/MacOS/Бримо AI"
python3 -c 'import plistlib, sys; sys.stdout.buffer.write(plistlib.dumps({"CFBundleIdentifier": "example.brimo.excel-installer", "CFBundleName": "Бримо AI"}))' \
    >"$bundle/Contents/Info.plist"
zip="$scratch/brimo-excel-installer-macos.zip"
ditto -c -k --keepParent "$bundle" "$zip"
# A zip with a second bundle beside the first.
cp -R "$bundle" "$scratch/bundle/Другое.app"
two="$scratch/two-bundles.zip"
(cd "$scratch/bundle" && python3 -m zipfile -c "$two" "Бримо AI.app" "Другое.app")
archive="$zip" # what the next case starts
export MACOS_TOOLS_LOG="$scratch/tools.log" MACOS_TOOLS_STATE="$scratch/state"
picture="$scratch/the screen.png" # a space, as in a folder a maintainer names

# check NAME MODE OUTCOME PRINTED CALLED NOT_CALLED [VARIABLE=VALUE ...]: PRINTED holds what the
# output must hold, a line each; CALLED is a tool's name ("$ open"), NOT_CALLED names, each
# followed by ";"; each VARIABLE=VALUE sets one stand-in's answer, or the wait, for this case.
check() {
    local name="$1" mode="$2" outcome="$3" printed="$4" called="$5" absent="$6" status=0
    local output result missing
    shift 6
    rm -rf "$MACOS_TOOLS_STATE"
    mkdir "$MACOS_TOOLS_STATE"
    : >"$MACOS_TOOLS_LOG"
    rm -f "$picture"
    output=$(env START_SECONDS=0 MACOS_TOOLS_WAIT_SCALE=0.02 "$@" \
        bash "$scripts/check-macos-start.sh" "$mode" "$archive" "$picture" 2>&1) || status=$?
    local calls
    calls=$({ grep '^\$ \|^codesign ' "$MACOS_TOOLS_LOG" || true; } | cut -d' ' -f1-2 | sort -u |
        tr '\n' ';')
    result=$(outcome_differs "$outcome" "$status")
    if [[ -n "$result" ]]; then
        : # the exit status tells
    elif ! missing=$(while IFS= read -r line; do [[ "$output" == *"$line"* ]] || echo "$line"; done \
        <<<"$printed") || [[ -n "$missing" ]]; then
        result="did not print: $missing"
    elif [[ -n "$called" && "$calls" != *"$called;"* ]]; then
        result="did not call $called; called: $calls"
    elif [[ -n "$absent" ]] && grep -qF "$(tr ';' '\n' <<<"$absent")" <<<"${calls//;/$'\n'}"; then
        result="called one of: $absent"
    elif [[ -f "$MACOS_TOOLS_STATE/pid" ]] &&
        kill -0 "$(cat "$MACOS_TOOLS_STATE/pid")" 2>/dev/null; then
        result="left the program running"
        kill "$(cat "$MACOS_TOOLS_STATE/pid")"
    fi
    # Its temporary folder goes with it, unless macOS refused (a row says so).
    local left
    left=$(find "$TMPDIR" -mindepth 1 -maxdepth 1)
    if [[ -z "$result" && -n "$left" && " $* " != *" MACOS_APP_MANAGEMENT=refuses "* ]]; then
        result="left behind: $left"
    fi
    /bin/rm -rf "${TMPDIR:?}"/*
    row "$name" "${result:-ok}" "$status" "$output"
}

started="Stayed up 0 seconds with its window on screen and every Qt library from its bundle"
check "notarized, downloaded: assessed, started, its window up, quit" developer-id passes \
    "$started" '$ spctl' ''
check "cleanup refused by macOS (App Management): said and left, the start still passes" \
    developer-id passes $'Could not remove\nOperation not permitted\n'"$started" '$ open' '' \
    MACOS_APP_MANAGEMENT=refuses
check "Gatekeeper refuses it: its reason shown" developer-id fails \
    "source=Unnotarized Developer ID" '$ spctl' '$ open;' SPCTL_VERDICT=unnotarized
check "Gatekeeper accepts it as a Developer ID, not notarized" developer-id fails \
    $'not accept it as a notarized Developer ID\nsource=Developer ID' '$ spctl' '$ open;' \
    SPCTL_VERDICT=plain
check "Gatekeeper off: turned on first, and said so" developer-id passes \
    $'Gatekeeper was off (spctl --status: assessments disabled): turned it on.\n'"$started" \
    '$ sudo' '' SPCTL_STATUS=disabled
check "Gatekeeper off, and not to be turned on: how a maintainer does it" developer-id fails \
    "could not be turned on; a maintainer turns it on with: sudo spctl --global-enable" \
    '$ sudo' '$ open;' SPCTL_STATUS=locked
check "an assessment overridden, as when Gatekeeper is off" developer-id fails \
    $'overrode its assessment, so it assessed nothing\noverride=security disabled' '$ spctl' \
    '$ open;' SPCTL_STATUS=enabled-but-overridden
check "the approved mark does not hold" developer-id fails \
    "did not keep the mark of an approved download (com.apple.quarantine 00c1;" '' '$ open;' \
    XATTR_SCENE=no-approval
check "no process within the wait: a first-open dialog may hold it, the screen's picture" \
    developer-id fails \
    "or a first-open dialog holds it (a picture of the screen: $picture)" '$ screencapture' '' \
    MACOS_APP_SCENE=held
check "no hardened runtime in a release" developer-id fails \
    "has no hardened runtime: CodeDirectory v=20500 size=1234 flags=0x2(adhoc)" '' '$ open;' \
    CODESIGN_RUNTIME=no
check "a signature that does not verify" ad-hoc fails \
    "a sealed resource is missing or invalid" '' '$ open;' \
    CODESIGN_VERIFY_FAILS="a sealed resource is missing or invalid"
check "it ends within the wait: what it printed shown" ad-hoc fails \
    $'it ended within 2 seconds\nCould not find the Qt platform plugin "cocoa"' '$ open' '' \
    MACOS_APP_SCENE=ends START_SECONDS=2
check "it runs with no window of its own on screen, however long the wait" ad-hoc fails \
    "no window of its own on screen" '$ open' '' MACOS_APP_SCENE=no-window
check "its window shows a moment after its process: waited for" ad-hoc passes "$started" \
    '$ open' '' MACOS_APP_SCENE=late-window
check "a Qt library loaded from outside the bundle" ad-hoc fails \
    "Qt libraries from outside the bundle: /Users/runner/work/_temp/Qt/6.9.2/macos/lib/QtGui" \
    '$ open' '' MACOS_APP_SCENE=qt-outside
check "the Cocoa plugin loaded from outside the bundle" ad-hoc fails \
    "Qt libraries from outside the bundle: /Users/runner/work/_temp/Qt/6.9.2/macos/plugins/platforms/libqcocoa.dylib" \
    '$ open' '' MACOS_APP_SCENE=plugin-outside
check "the application menu in Qt's Russian, not the Mac's" ad-hoc fails \
    "the application menu has no «О программе Бримо AI»: О Бримо AI, missing value" '$ osascript' \
    '' MACOS_MENU=qt
check "the application menu cannot be read: System Events' words" ad-hoc fails \
    $'could not read the application menu\nNot authorized to send Apple events' '$ osascript' '' \
    MACOS_MENU=refused
check "lsof shows no Qt library at all" ad-hoc fails "lsof showed no Qt library loaded" '$ open' \
    '' MACOS_APP_SCENE=no-qt
check "it ends just before it is asked to quit" ad-hoc fails \
    "it ended before it was asked to quit" '$ open' '' MACOS_APP_SCENE=ends-at-quit
check "ad hoc, as the bundle job and a release without the secrets: no download, no Gatekeeper" \
    ad-hoc passes "$started" '$ open' '$ xattr;$ spctl;' CODESIGN_RUNTIME=no
check "the window list does not compile: the compiler's words shown" ad-hoc fails \
    "could not compile the window list: "$'\n'"error: no such module 'AppKit'" '' '$ open;' \
    MACOS_SWIFTC=fails
check "a copy of the application runs already" ad-hoc fails \
    "example.brimo.excel-installer runs already: process 1 /Applications/Бримо AI.app" '' \
    '$ open;' MACOS_APP_SCENE=twice
# A release's calls, compared whole, one argument a line: Gatekeeper asked whether it is on, each
# mark written and read back, the assessment, the signature verified deep and strict.
rm -rf "$MACOS_TOOLS_STATE" && mkdir "$MACOS_TOOLS_STATE"
: >"$MACOS_TOOLS_LOG"
status=0
output=$(env START_SECONDS=0 MACOS_TOOLS_WAIT_SCALE=0.02 bash "$scripts/check-macos-start.sh" \
    developer-id "$archive" "$picture" 2>&1) || status=$?
calls=$(awk '/^\$ (xattr|spctl)$/ { keep = 1; print; next } /^\$ / { keep = 0; next }
    /^codesign / { keep = 0; print; next } keep' "$MACOS_TOOLS_LOG" |
    sed -E 's|/.*/unpacked/|<unpacked>/|; s|;[0-9a-f]+;Safari;[0-9A-F-]+$|;<time>;Safari;<uuid>|')
app='<unpacked>/Бримо AI.app'
mark() { printf '$ xattr\n-w\ncom.apple.quarantine\n%s\n%s\n$ xattr\n-p\ncom.apple.quarantine\n%s\n' \
    "$1;<time>;Safari;<uuid>" "$app" "$app"; }
expected="$(printf '$ spctl\n--status\n')
$(mark 0081)
$(printf '$ spctl\n--assess\n--type\nexecute\n--verbose=2\n%s\n' "$app")
codesign --verify --deep --strict --verbose=2 $app
codesign --display --verbose=2 $app
$(mark 00c1)"
if ((status != 0)); then
    row "a release's calls, whole" "failed with $status" "$status" "$output"
elif [[ "$calls" != "$expected" ]]; then
    row "a release's calls, whole" "the calls differ; made:
$calls
expected:
$expected"
else
    row "a release's calls, whole" ok
fi

archive="$two"
check "a zip with two bundles at its top" ad-hoc fails "the zip does not hold one bundle" '' \
    '$ open;'
archive="$scratch/cut short.zip"
head -c 100 "$zip" >"$archive"
check "a zip that does not unpack: said so" ad-hoc fails "ditto could not unpack $archive" '' \
    '$ open;'

finish
