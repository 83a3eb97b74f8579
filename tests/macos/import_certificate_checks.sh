#!/usr/bin/env bash
# The release job's certificate import (scripts/import-macos-certificate.sh) against a stand-in
# security (tests/macos/tools) that splits the lines of security -i as Apple's split_line does:
# passwords with quotes, backslashes, spaces, or none at all reach it whole; one with a line
# break, or too long for a line, is refused before security runs; no password stands on any
# command line; success is the identity in the keychain, not security's exit status; the .p12
# is gone afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/../../scripts"
source "$here/rows.sh"

skip_on_a_mac "the import's tests answer with a stand-in for Apple's security"
export PATH="$here/tools:$PATH"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export MACOS_TOOLS_LOG="$scratch/tools.log" MACOS_TOOLS_STATE="$scratch/state"
export SECURITY_P12="$scratch/expected.p12" TMPDIR="$scratch/temporary files"
head -c 1500 /dev/urandom >"$SECURITY_P12"
mkdir "$TMPDIR"
identity="Developer ID Application: Бримо (TEAM123456)"
keychain="$scratch/job keychains/signing.keychain-db"
mkdir -p "$(dirname "$keychain")"

# check NAME PASSWORD OUTCOME PRINTED [VARIABLE=VALUE ...]: the .p12's password is PASSWORD and
# the import is handed it (or what the VARIABLEs set instead). A passing import runs every
# command of security -i without an error.
check() {
    local name="$1" password="$2" outcome="$3" printed="$4" status=0 output result=
    shift 4
    rm -rf "$MACOS_TOOLS_STATE" && mkdir "$MACOS_TOOLS_STATE"
    : >"$MACOS_TOOLS_LOG"
    output=$(env MACOS_CERTIFICATE="$(base64 <"$SECURITY_P12")" \
        MACOS_CERTIFICATE_PASSWORD="$password" SECURITY_P12_PASSWORD="$password" \
        MACOS_SIGNING_IDENTITY="$identity" SECURITY_IDENTITY="$identity" "$@" \
        bash "$scripts/import-macos-certificate.sh" "$keychain" 2>&1) || status=$?
    result=$(outcome_differs "$outcome" "$status")
    # What each security process was started with: never a password.
    local started
    started=$(awk '/^\$ security$/ { own = 1; next } /^> / { own = 0 } own' "$MACOS_TOOLS_LOG")
    if [[ -z "$result" && "$output" != *"$printed"* ]]; then
        result="did not print: $printed"
    elif [[ -z "$result" && -n "$password" && "$started" == *"$password"* ]]; then
        result="the password stood on a command line: $started"
    elif [[ -z "$result" ]] && find "$TMPDIR" -mindepth 1 | grep -q .; then
        result="left behind: $(find "$TMPDIR" -mindepth 1)"
    elif [[ -z "$result" && "$outcome" == passes && "$output" == *": returned "* ]]; then
        result="a command of security -i failed"
    elif [[ -z "$result" && "$outcome" == passes ]]; then
        local searched expected
        searched=$(security list-keychains -d user)
        expected=$(printf '    "%s"\n    "%s"' "$keychain" "/Users/Jane Doe/Library/Keychains/login.keychain-db")
        [[ "$searched" == "$expected" ]] ||
            result="the search list is not the keychain, then the login one: $searched"
    fi
    row "$name" "${result:-ok}" "$status" "$output"
}

imported="Imported the identity \"$identity\""
check "a plain password" 'plain-password-123' passes "$imported"
check "quotes and backslashes" 'a"b\c\"d'"'"'e\\' passes "$imported"
check "spaces, at the ends too" ' two  spaces and tabs	 ' passes "$imported"
check "an empty password" '' passes "$imported"
check "a line break: refused before security runs" $'first\nsecond' fails \
    "MACOS_CERTIFICATE_PASSWORD holds a line break"
check "longer than a line of security -i: refused" "$(printf 'x%.0s' {1..4000})" fails \
    "MACOS_CERTIFICATE_PASSWORD is too long"
# security -i ends with set-key-partition-list, which succeeds: only the identity tells.
check "a wrong password: no identity, whatever security's status" 'right' fails \
    "holds no valid code-signing identity" SECURITY_P12_PASSWORD=wrong
check "the identity named by its SHA-1 hash, as find-identity prints it (in lower case here)" \
    'right' passes 'Imported the identity "0123456789abcdef0123456789abcdef01234567"' \
    MACOS_SIGNING_IDENTITY=0123456789abcdef0123456789abcdef01234567
check "another identity's SHA-1 hash" 'right' fails "holds no valid code-signing identity" \
    MACOS_SIGNING_IDENTITY=89ABCDEF0123456789ABCDEF0123456789ABCDEF
check "another certificate's identity" 'right' fails "holds no valid code-signing identity" \
    SECURITY_IDENTITY="Developer ID Application: Someone Else (OTHER12345)"
check "not base64" 'right' fails "MACOS_CERTIFICATE is not a certificate in base64" \
    MACOS_CERTIFICATE='%%% not base64 %%%'

finish
