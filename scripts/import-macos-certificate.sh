#!/usr/bin/env bash
# The release job's Developer ID certificate, put into a keychain of the job's own: the .p12
# (MACOS_CERTIFICATE, in base64) written where only its owner reads it and removed after, the
# keychain created, unlocked for an hour and put on the user's search list, and codesign allowed
# to use the key. Every password reaches security on its standard input (security -i, which
# splits each line at spaces, with double quotes and backslash escapes), never on a command line,
# where any process could read it. security -i answers with its last command's status only: the
# identity it then holds decides.
# Usage: scripts/import-macos-certificate.sh KEYCHAIN
# Needs MACOS_CERTIFICATE, MACOS_CERTIFICATE_PASSWORD (may be empty) and MACOS_SIGNING_IDENTITY
# (the identity's name, or its SHA-1 hash as security find-identity prints it).
# Runs under macOS's /bin/bash 3.2.
set -euo pipefail

keychain="${1:?usage: $0 KEYCHAIN}"
: "${MACOS_CERTIFICATE:?}" "${MACOS_SIGNING_IDENTITY:?}"
password="${MACOS_CERTIFICATE_PASSWORD-}"

fail() {
    echo "::error::$1" >&2
    exit 1
}

# security -i reads one line a command, at most 4095 characters of it.
[[ "$password" != *$'\n'* ]] ||
    fail "MACOS_CERTIFICATE_PASSWORD holds a line break, which security -i cannot read."
quoted() { printf '"%s"' "$(printf '%s' "$1" | sed 's/[\\"]/\\&/g')"; }

private=$(mktemp -d "${TMPDIR:-/tmp}/brimo-certificate.XXXXXX")
trap 'rm -rf "$private"' EXIT
chmod 700 "$private"
certificate="$private/certificate.p12"
(umask 077 && printf '%s' "$MACOS_CERTIFICATE" | base64 --decode >"$certificate") ||
    fail "MACOS_CERTIFICATE is not a certificate in base64."

keychain_password=$(uuidgen)
commands="create-keychain -p $(quoted "$keychain_password") $(quoted "$keychain")
set-keychain-settings -lut 3600 $(quoted "$keychain")
unlock-keychain -p $(quoted "$keychain_password") $(quoted "$keychain")
import $(quoted "$certificate") -k $(quoted "$keychain") -f pkcs12 -P $(quoted "$password") -T /usr/bin/codesign
set-key-partition-list -S apple-tool:,apple: -s -k $(quoted "$keychain_password") $(quoted "$keychain")"
while IFS= read -r line; do
    ((${#line} < 4096)) ||
        fail "MACOS_CERTIFICATE_PASSWORD is too long for a line of security -i (4095 characters)."
done <<<"$commands"
security -i <<<"$commands" || true

# Read whole first: grep -q leaving the pipe early would fail security under pipefail. The
# identity is named as codesign takes it: by its name, quoted in find-identity's lines, or by
# the SHA-1 hash that each line begins with.
identities=$(security find-identity -v -p codesigning "$keychain" 2>&1) || true
found=false
if grep -qF "\"$MACOS_SIGNING_IDENTITY\"" <<<"$identities"; then
    found=true
elif [[ "$MACOS_SIGNING_IDENTITY" =~ ^[0-9A-Fa-f]{40}$ ]]; then
    hash=$(printf '%s' "$MACOS_SIGNING_IDENTITY" | tr 'a-f' 'A-F')
    if grep -qE "^ *[0-9]+\) $hash \"" <<<"$identities"; then found=true; fi
fi
$found ||
    fail "The keychain holds no valid code-signing identity named by MACOS_SIGNING_IDENTITY (a wrong MACOS_CERTIFICATE_PASSWORD, or another certificate). It holds:
$identities"
# On the search list, before the keychains already there, so that codesign finds the identity.
searched=()
while IFS= read -r listed; do
    listed="${listed#"${listed%%[![:space:]]*}"}"
    listed="${listed#\"}"
    searched+=("${listed%\"}")
done < <(security list-keychains -d user)
security list-keychains -d user -s "$keychain" ${searched[@]+"${searched[@]}"}
echo "Imported the identity \"$MACOS_SIGNING_IDENTITY\" into $keychain"
