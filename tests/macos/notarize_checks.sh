#!/usr/bin/env bash
# The release's notarization (scripts/notarize-macos.sh) judged by Apple's verdict, with a
# stand-in xcrun (tests/macos/tools) that answers each submission as notarytool does: "Accepted"
# and "Invalid" both with exit 0, or a submission that fails. Only "Accepted" may be stapled;
# anything else must print Apple's log where there is a submission to ask about, and fail before
# any stapling.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/../../scripts"

# On a Mac the real xcrun would be asked; the release job notarizes there for real.
if [[ "$(uname)" == Darwin ]]; then
    echo "SKIP: the notarization's tests answer with a stand-in for Apple's xcrun"
    exit 77
fi
export PATH="$here/tools:$PATH"
export APPLE_ID=release@brimo.example APPLE_TEAM_ID=TEAM123456 APPLE_APP_PASSWORD=secret

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
app="$scratch/Бримо AI.app"
mkdir -p "$app/Contents/MacOS"
echo program >"$app/Contents/MacOS/Бримо AI"
zip="$scratch/brimo-excel-installer-macos.zip"
export MACOS_TOOLS_LOG="$scratch/tools.log"

# Each case: the verdict, whether the script must succeed, the calls it must make, in this order
# and no others (one a line as the stand-ins record them, each matched as an extended regular
# expression), and what it must print. A success must leave the zip made again from the bundle.
passed=0 failed=0
check() {
    local name="$1" verdict="$2" outcome="$3" calls="$4" printed="$5" status=0 output result=ok
    : >"$MACOS_TOOLS_LOG"
    echo "the zip that was submitted" >"$zip"
    output=$(NOTARY_VERDICT="$verdict" bash "$scripts/notarize-macos.sh" "$app" "$zip" 2>&1) ||
        status=$?
    if [[ "$outcome" == succeeds && "$status" != 0 ]]; then
        result="failed with $status"
    elif [[ "$outcome" == fails && "$status" == 0 ]]; then
        result="succeeded"
    elif ! awk -v want="$calls" '
        BEGIN { n = split(want, wanted, "\n") }
        { made[++count] = $0 }
        END {
            if (count != n) exit 1
            for (i = 1; i <= n; i++) if (made[i] !~ wanted[i]) exit 1
        }' "$MACOS_TOOLS_LOG"; then
        result="calls made: $(tr '\n' ';' <"$MACOS_TOOLS_LOG")"
    elif [[ "$output" != *"$printed"* ]]; then
        result="did not print: $printed"
    elif [[ "$outcome" == succeeds && "$(head -c 2 "$zip")" != PK ]]; then
        result="the zip was not made again"
    fi
    if [[ "$result" == ok ]]; then
        passed=$((passed + 1))
        echo "PASS: $name"
    else
        failed=$((failed + 1))
        printf 'FAIL: %s\n  %s\n  exit %s, said:\n%s\n' "$name" "$result" "$status" "$output"
    fi
}

submit='^xcrun notarytool submit .*brimo-excel-installer-macos\.zip .*--wait --output-format json'
check "Accepted: stapled, validated, assessed, zipped again" Accepted succeeds \
    "$submit"$'\n''^xcrun stapler staple .*Бримо AI\.app$'$'\n''^xcrun stapler validate .*Бримо AI\.app$'$'\n''^spctl --assess --type execute' \
    "Notarized: submission 2efe2717-52ef-43a5-96dc-0797e4ca1041, Accepted"
check "Invalid, with exit 0: Apple's log printed, nothing stapled" Invalid fails \
    "$submit"$'\n''^xcrun notarytool log 2efe2717-52ef-43a5-96dc-0797e4ca1041 ' \
    "The signature does not include a secure timestamp."
check "a submission that fails: what notarytool said, nothing stapled" unreachable fails \
    "$submit" "Unable to authenticate."

echo "$passed passed, $failed failed"
((failed == 0))
