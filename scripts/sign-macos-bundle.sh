#!/usr/bin/env bash
# Finishes a checked macOS bundle: strips local symbols from every Mach-O file, signs it inside
# out (the plugins, each framework, then the bundle; never --deep, which Apple advises only for
# verifying), verifies the signature, zips it with ditto and prints the sizes; fails when the
# zip weighs more than its budget.
# Usage: scripts/sign-macos-bundle.sh APP ZIP
# Signs ad hoc, or with BRIMO_SIGNING_IDENTITY (a Developer ID Application identity in the
# keychain) and the hardened runtime. Runs under macOS's /bin/bash 3.2.
set -euo pipefail

# The most the zipped universal bundle may weigh, in KiB. Set from the first real run's figure;
# 30 MiB until then.
zip_budget_kib=$((30 * 1024))

app="${1:?usage: $0 APP ZIP}"
zip="${2:?usage: $0 APP ZIP}"
contents="$app/Contents"

while IFS= read -r -d '' file; do
    case "$(od -An -tx1 -N4 "$file" | tr -d ' \n')" in
    feedface | feedfacf | cefaedfe | cffaedfe | cafebabe | bebafeca) strip -x "$file" ;;
    esac
done < <(find "$contents/MacOS" "$contents/Frameworks" "$contents/PlugIns" -type f -print0)

identity="${BRIMO_SIGNING_IDENTITY:--}"
sign=(codesign --force --sign "$identity")
[[ "$identity" == - ]] || sign+=(--options runtime --timestamp)
while IFS= read -r -d '' plugin; do
    "${sign[@]}" "$plugin"
done < <(find "$contents/PlugIns" -type f -name '*.dylib' -print0)
for framework in "$contents"/Frameworks/*.framework; do
    "${sign[@]}" "$framework"
done
"${sign[@]}" "$app"
codesign --verify --deep --strict --verbose=2 "$app"

# Zipped as Finder and the release job do: keeps links, modes and the signature.
rm -f "$zip"
ditto -c -k --keepParent "$app" "$zip"
bundle_kib=$(du -sk "$app" | cut -f1)
zip_kib=$(($(stat -f%z "$zip") / 1024))
for framework in "$contents"/Frameworks/*.framework; do
    echo "Framework: $(basename "$framework") $(du -sk "$framework" | cut -f1) KiB"
done
echo "Bundle: $bundle_kib KiB; zipped: $zip_kib KiB (budget $zip_budget_kib KiB): $zip"
if ((zip_kib > zip_budget_kib)); then
    echo "The bundle is not right: the zipped bundle weighs $zip_kib KiB, over $zip_budget_kib KiB" >&2
    exit 1
fi
if [[ "$identity" == - ]]; then
    echo "Signed ad hoc: $app"
else
    echo "Signed as $identity, hardened runtime: $app"
fi
