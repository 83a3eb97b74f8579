#!/usr/bin/env bash
# Notarizes a bundle signed with a Developer ID and the hardened runtime: submits its zip to
# Apple's notary service, waits for the verdict, and staples the ticket only when the verdict is
# "Accepted". Any other verdict, or a submission that fails, prints what notarytool answered and
# Apple's log of the submission (each file it refused and why) and fails before anything is
# stapled. Then validates the ticket, asks Gatekeeper, and zips the bundle again with its ticket.
# The wait for the verdict is bounded (NOTARY_TIMEOUT, default 30m, within the release job's
# hour); stapling, which can fail for a while after an acceptance until the ticket is served,
# is tried STAPLE_TRIES times (default 4), STAPLE_PAUSE seconds apart (default 30).
# Usage: scripts/notarize-macos.sh APP ZIP
# Needs an App Store Connect API key: APPLE_API_KEY (the text of its .p8 file), APPLE_API_KEY_ID
# and APPLE_API_ISSUER; and Xcode's command-line tools. The key goes to notarytool as a file only
# its owner reads, removed at the end: no secret stands on a command line, where other processes
# could read it. Runs under macOS's /bin/bash 3.2.
set -euo pipefail

app="${1:?usage: $0 APP ZIP}"
zip="${2:?usage: $0 APP ZIP}"

private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
key="$private/AuthKey.p8"
(
    umask 077
    printf '%s\n' "${APPLE_API_KEY:?}" >"$key"
)
credentials=(--key "$key" --key-id "${APPLE_API_KEY_ID:?}" --issuer "${APPLE_API_ISSUER:?}")

answer="$private/answer.json"
# notarytool exits 0 whatever the verdict, "Invalid" included: the status it reports decides.
submitted=0
xcrun notarytool submit "$zip" "${credentials[@]}" --wait --timeout "${NOTARY_TIMEOUT:-30m}" \
    --output-format json >"$answer" || submitted=$?
field() { plutil -extract "$1" raw "$answer" 2>/dev/null || true; }
id=$(field id)
verdict=$(field status)
if ((submitted != 0)) || [[ "$verdict" != Accepted ]]; then
    echo "Not notarized: the verdict is ${verdict:-not known} (notarytool exited $submitted)." >&2
    echo "notarytool answered:" >&2
    cat "$answer" >&2
    if [[ -n "$id" ]]; then
        echo "Apple's log of submission $id:" >&2
        xcrun notarytool log "$id" "${credentials[@]}" >&2 ||
            echo "(notarytool could not fetch the log)" >&2
    fi
    exit 1
fi
echo "Notarized: submission $id, $verdict"

tries="${STAPLE_TRIES:-4}"
for ((try = 1; ; try++)); do
    stapled=0
    said=$(xcrun stapler staple "$app" 2>&1) || stapled=$?
    ((stapled != 0)) || break
    echo "stapler failed (try $try of $tries, exit $stapled): $said" >&2
    ((try < tries)) || { echo "Not stapled after $tries tries." >&2; exit 1; }
    sleep "${STAPLE_PAUSE:-30}"
done
echo "$said"
xcrun stapler validate "$app"
spctl --assess --type execute --verbose=2 "$app"
rm -f "$zip"
ditto -c -k --keepParent "$app" "$zip"
echo "Stapled and zipped again: $zip"
