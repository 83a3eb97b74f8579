#!/usr/bin/env bash
# Starts a zipped bundle as a user's Mac starts it, and fails, saying what it saw, unless it stays
# up with a window of its own on screen. Unpacks the zip into a fresh folder with ditto, as the
# Mac does after a download. For developer-id (a release signed with the Developer ID and
# notarized): requires Gatekeeper to be on (turning it on where it may, and saying so), marks
# the bundle downloaded, as a browser does (com.apple.quarantine), and requires Gatekeeper to
# accept it as a notarized Developer ID, with no override, and the signature to carry the
# hardened runtime; then marks the download approved, as the first-open dialog's "Open" does.
# For either: verifies the signature; opens the bundle through LaunchServices (open), as Finder
# does, with nothing of this shell's environment; finds its process and its windows
# (scripts/macos-app-windows.swift, compiled once with swiftc); after START_SECONDS (default 10)
# it must still run, have a window on screen, an application menu in the Mac's own Russian (read
# through System Events), and have loaded every Qt library from its own bundle. Takes a picture
# of the screen into PICTURE, if given (also when no process shows), then quits the program.
# Usage: scripts/check-macos-start.sh developer-id|ad-hoc ZIP [PICTURE]
# Runs under macOS's /bin/bash 3.2.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage="usage: $0 developer-id|ad-hoc ZIP [PICTURE]"
mode="${1:?$usage}"
zip="${2:?$usage}"
picture="${3:-}"
case "$mode" in
developer-id | ad-hoc) ;;
*) echo "$usage" >&2; exit 2 ;;
esac
stay="${START_SECONDS:-10}"

# Physical paths throughout: lsof names the files a process loaded by them, and a Mac's temporary
# folder is reached through a link (/var -> /private/var).
scratch=$(mktemp -d "${TMPDIR:-/tmp}/brimo-start.XXXXXX")
scratch=$(cd "$scratch" && pwd -P)
pid=""
# Cleanup never changes the verdict: what it cannot remove (macOS may protect a bundle it has
# launched from other programs: App Management) is said and left.
finish() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -rf "$scratch" 2>"$scratch.rm-errors" ||
        echo "::warning::Could not remove $scratch, left there: $(head -n 3 "$scratch.rm-errors")" >&2
    rm -f "$scratch.rm-errors" 2>/dev/null || true
}
trap finish EXIT

fail() {
    echo "::error::The bundle did not start as a user's Mac starts it: $1" >&2
    if [[ -s "$scratch/stdout.log" || -s "$scratch/stderr.log" ]]; then
        echo "What the program printed:" >&2
        cat "$scratch/stdout.log" "$scratch/stderr.log" >&2 2>/dev/null || true
    fi
    exit 1
}

unpacked="$scratch/unpacked"
mkdir "$unpacked"
ditto -x -k "$zip" "$unpacked" || fail "ditto could not unpack $zip"
app=""
for found in "$unpacked"/*.app; do
    [[ -d "$found" && -z "$app" ]] || fail "the zip does not hold one bundle at its top"
    app="$found"
done
identifier=$(plutil -extract CFBundleIdentifier raw "$app/Contents/Info.plist") ||
    fail "no CFBundleIdentifier in the bundle's Info.plist"
name=$(plutil -extract CFBundleName raw "$app/Contents/Info.plist") ||
    fail "no CFBundleName in the bundle's Info.plist"

# A mark on the bundle, written and read back: one that does not hold would test nothing.
mark() {
    xattr -w com.apple.quarantine "$1" "$app"
    [[ "$(xattr -p com.apple.quarantine "$app" 2>/dev/null || true)" == "$1" ]] ||
        fail "the bundle did not keep the mark of $2 (com.apple.quarantine $1)"
}

if [[ "$mode" == developer-id ]]; then
    # With assessments off, spctl still answers "accepted" and names the source: nothing would
    # have been assessed.
    gatekeeper=$(spctl --status 2>&1 || true)
    if [[ "$gatekeeper" != "assessments enabled" ]]; then
        sudo -n spctl --global-enable >/dev/null 2>&1 || true
        [[ "$(spctl --status 2>&1 || true)" == "assessments enabled" ]] ||
            fail "Gatekeeper is off here (spctl --status: $gatekeeper) and could not be turned on; a maintainer turns it on with: sudo spctl --global-enable"
        echo "Gatekeeper was off (spctl --status: $gatekeeper): turned it on."
    fi
    # A browser's mark: only a download is assessed by Gatekeeper when it is first opened.
    downloaded="0081;$(printf '%x' "$(date +%s)");Safari;$(uuidgen)"
    mark "$downloaded" "a download"
    assessment=$(spctl --assess --type execute --verbose=2 "$app" 2>&1) ||
        fail "Gatekeeper refused it: $assessment"
    if grep -q '^override=' <<<"$assessment"; then
        fail "Gatekeeper overrode its assessment, so it assessed nothing: $assessment"
    fi
    grep -qx 'source=Notarized Developer ID' <<<"$assessment" ||
        fail "Gatekeeper did not accept it as a notarized Developer ID: $assessment"
    echo "Gatekeeper: $assessment"
fi
signature=$(codesign --verify --deep --strict --verbose=2 "$app" 2>&1) ||
    fail "its signature does not verify: $signature"
if [[ "$mode" == developer-id ]]; then
    directory=$(codesign --display --verbose=2 "$app" 2>&1 | grep '^CodeDirectory ' || true)
    grep -qE 'flags=0x[0-9a-f]+\([^)]*runtime' <<<"$directory" ||
        fail "its signature has no hardened runtime: ${directory:-no CodeDirectory shown}"
    # What the user's "Open" in the first-open dialog leaves on the download (approved): nobody
    # is here to press it, and the dialog would hold the start.
    mark "00c1;${downloaded#0081;}" "an approved download"
fi

# The window list compiled once, as a program: `swift FILE` compiles it again at each run
# through a JIT that has failed to find AppKit's classes on macOS 14.
lister="$scratch/app-windows"
xcrun swiftc -O -o "$lister" "$here/macos-app-windows.swift" 2>"$scratch/swiftc.log" ||
    fail "could not compile the window list: $(cat "$scratch/swiftc.log")"

# Another copy running would leave it unclear which process is the one started here.
seen=$("$lister" "$identifier" 0) || fail "could not list the applications running"
[[ -z "$seen" ]] || fail "$identifier runs already: $seen"

# LaunchServices starts it as Finder does, with the user's environment rather than this shell's
# (no QT_PLUGIN_PATH, no offscreen platform): it has only what the bundle holds.
: >"$scratch/stdout.log"
: >"$scratch/stderr.log"
open -n -F --stdout "$scratch/stdout.log" --stderr "$scratch/stderr.log" "$app" ||
    fail "open could not start it"
seen=$("$lister" "$identifier" 60) || fail "could not list the applications running"
processes=$(awk '$1 == "process"' <<<"$seen")
case "$(grep -c . <<<"$processes" || true)" in
0)
    # LaunchServices may have shown a dialog in its place: the picture says.
    held="no picture asked for"
    if [[ -n "$picture" ]]; then
        held="no picture could be taken"
        if screencapture -x "$picture"; then
            held="a picture of the screen: $picture"
        fi
    fi
    fail "no process of $identifier runs: it did not start, ended at once, or a first-open dialog holds it ($held)" ;;
1) ;;
*) fail "more than one process of $identifier runs: $processes" ;;
esac
read -r _ pid running <<<"$processes"
echo "Started: process $pid, from $running"

sleep "$stay"
kill -0 "$pid" 2>/dev/null || fail "it ended within $stay seconds"
seen=$("$lister" "$identifier" 0) || fail "could not list the windows on screen"
window=$(awk -v pid="$pid" '$1 == "window" && $2 == pid && $3 == 0 {
    split($4, size, "x"); if (size[1] >= 100 && size[2] >= 100) { print $4; exit } }' <<<"$seen")
if [[ -n "$picture" ]]; then
    screencapture -x "$picture" || echo "::warning::No picture of the screen."
fi
on_screen="${window:-no window of its own}"
echo "On screen after $stay seconds: $on_screen"
if [[ -n "${GITHUB_STEP_SUMMARY:-}" ]]; then
    echo "Started through LaunchServices ($mode); on screen after $stay seconds: $on_screen" \
        >>"$GITHUB_STEP_SUMMARY"
fi
[[ -n "$window" ]] || fail "no window of its own on screen; what the window list showed: $seen"

# The application menu as macOS shows it, read through System Events: in the Mac's own Russian.
menu=$(osascript -e "tell application \"System Events\" to get name of every menu item of menu 1 of menu bar item 2 of menu bar 1 of (first process whose unix id is $pid)" 2>&1) ||
    fail "could not read the application menu (System Events needs Automation access for this shell): $menu"
for title in "О программе $name" "Службы" "Скрыть $name" "Скрыть остальные" "Показать все" \
    "Завершить $name"; do
    [[ ", $menu, " == *", $title, "* ]] || fail "the application menu has no «$title»: $menu"
done
echo "Application menu: $menu"

# Every Qt library it loaded comes from the bundle it runs from. lsof may print a byte outside
# ASCII (the bundle's Cyrillic name) as \xNN: each is turned back into the byte.
loaded=$(lsof -p "$pid" -Fn | sed -n 's/^n//p' |
    perl -pe 's/\\x([0-9a-fA-F]{2})/chr(hex($1))/ge' |
    grep -E 'Qt[A-Za-z]*\.framework|libq' || true)
outside=$(awk -v inside="$running/" 'index($0, inside) != 1' <<<"$loaded")
[[ -n "$loaded" ]] || fail "lsof showed no Qt library loaded"
[[ -z "$outside" ]] || fail "Qt libraries from outside the bundle: $outside"

kill "$pid" 2>/dev/null || fail "it ended before it was asked to quit"
for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
done
echo "Stayed up $stay seconds with its window on screen and every Qt library from its bundle;" \
    "quit."
