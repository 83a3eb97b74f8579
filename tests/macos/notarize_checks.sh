#!/usr/bin/env bash
# The release's notarization (scripts/notarize-macos.sh) judged by Apple's verdict, with a
# stand-in xcrun (tests/macos/tools) that answers each submission as notarytool does, exit 0
# whatever the verdict, or fails the submission. Only "Accepted" may be stapled; any other
# verdict, or none, must print Apple's log where there is a submission to ask about, and fail
# before any stapling. Every call is compared whole, one argument a line: the bundle's path, with
# its space and Cyrillic, and the zip's each reach a tool as one argument, and the API key only
# as a private file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/../../scripts"
source "$here/rows.sh"

# On a Mac the real xcrun would be asked; the release job notarizes there for real.
skip_on_a_mac "the notarization's tests answer with a stand-in for Apple's xcrun"
export PATH="$here/tools:$PATH"
export APPLE_API_KEY=$'-----BEGIN PRIVATE KEY-----\nMIGTAgEAMBMGByqGSM49\n-----END PRIVATE KEY-----'
export APPLE_API_KEY_ID=KEY1234567 APPLE_API_ISSUER=69a6de7e-2a1c-47e3-e053-5b8c7c11a4d1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
app="$scratch/Бримо AI.app"
mkdir -p "$app/Contents/MacOS"
echo program >"$app/Contents/MacOS/Бримо AI"
mkdir "$scratch/the release"
zip="$scratch/the release/brimo-excel-installer-macos.zip" # a space, as a maintainer's folder may
export MACOS_TOOLS_LOG="$scratch/tools.log" MACOS_TOOLS_STATE="$scratch/state"
export TMPDIR="$scratch/temporary files" # a space, as a Mac user's may have
mkdir "$TMPDIR"

# The calls, as the stand-ins record them.
id=2efe2717-52ef-43a5-96dc-0797e4ca1041
credentials=$'--key\n<a file only its owner reads, holding the API key>\n--key-id\nKEY1234567\n--issuer\n69a6de7e-2a1c-47e3-e053-5b8c7c11a4d1'
submit=$'$ xcrun\nnotarytool\nsubmit\n'"$zip"$'\n'"$credentials"$'\n--wait\n--timeout\n30m\n--output-format\njson'
log=$'$ xcrun\nnotarytool\nlog\n'"$id"$'\n'"$credentials"
staple=$'$ xcrun\nstapler\nstaple\n'"$app"
stapled="$staple"$'\n$ xcrun\nstapler\nvalidate\n'"$app"$'\n$ spctl\n--assess\n--type\nexecute\n--verbose=2\n'"$app"

# Each case: the verdict, whether the script must succeed, every call it must make, in order and
# no others, and what it must print. A success must leave the zip made again from the bundle.
check() {
    local name="$1" verdict="$2" outcome="$3" calls="$4" printed="$5" status=0 output result
    shift 5
    : >"$MACOS_TOOLS_LOG"
    rm -rf "$MACOS_TOOLS_STATE" && mkdir "$MACOS_TOOLS_STATE"
    echo "the zip that was submitted" >"$zip"
    output=$(env NOTARY_VERDICT="$verdict" STAPLE_PAUSE=0 "$@" \
        bash "$scripts/notarize-macos.sh" "$app" "$zip" 2>&1) || status=$?
    result=$(outcome_differs "$outcome" "$status")
    if [[ -n "$result" ]]; then
        : # the exit status tells
    elif [[ "$(cat "$MACOS_TOOLS_LOG")" != "$calls" ]]; then
        result=$(printf 'calls made:\n%s\n  calls expected:\n%s' "$(cat "$MACOS_TOOLS_LOG")" "$calls")
    elif [[ "$output" != *"$printed"* ]]; then
        result="did not print: $printed"
    elif [[ "$outcome" == passes && "$(head -c 2 "$zip")" != PK ]]; then
        result="the zip was not made again"
    elif find "$TMPDIR" -mindepth 1 | grep -q .; then
        result="left behind, the API key's folder among it: $(find "$TMPDIR" -mindepth 1)"
    fi
    row "$name" "${result:-ok}" "$status" "$output"
}

refused="The signature does not include a secure timestamp."
check "Accepted: stapled, validated, assessed, zipped again" Accepted passes \
    "$submit"$'\n'"$stapled" "Notarized: submission $id, Accepted"
for verdict in Invalid Rejected "In Progress"; do
    check "$verdict, with exit 0: Apple's log printed, nothing stapled" "$verdict" fails \
        "$submit"$'\n'"$log" "$refused"
done
check "no verdict at all, with exit 0: Apple's log printed, nothing stapled" none fails \
    "$submit"$'\n'"$log" "the verdict is not known"
check "a submission that fails: what notarytool said, nothing stapled" unreachable fails \
    "$submit" "Unable to authenticate."
check "no verdict within the timeout: notarytool's words, nothing stapled" timeout fails \
    "$submit" "Error: Timeout of 30m reached."
check "stapling fails twice, then works: tried again, stapled" Accepted passes \
    "$submit"$'\n'"$staple"$'\n'"$staple"$'\n'"$stapled" \
    $'stapler failed (try 2 of 4, exit 65): Processing: '"$app"$'\nCloudKit query' STAPLER_FAILS=2
check "stapling always fails: stapler's words, then no more than the tries" Accepted fails \
    "$submit"$'\n'"$staple"$'\n'"$staple"$'\n'"$staple"$'\n'"$staple" \
    $'The staple and validate action failed! Error 65.\nNot stapled after 4 tries.' \
    STAPLER_FAILS=always

finish
