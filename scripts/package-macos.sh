#!/usr/bin/env bash
# On a Mac: builds the installer as a universal bundle (arm64 and x86_64, macOS 13 or later),
# deploys only what the window loads (the Qt frameworks it links, the Cocoa platform plugin and
# the macOS style), strips it, checks it, signs it inside out, zips it with ditto and prints the
# sizes.
# Usage: scripts/package-macos.sh BUILD_DIR [more cmake arguments, e.g. -DBRIMO_RELEASE=ON]
# Needs Xcode's command-line tools, CMake, and Qt 6.9.2 or later in QT_ROOT_DIR (for example
# ~/Qt/6.9.2/macos). Signs ad hoc, or with BRIMO_SIGNING_IDENTITY (a Developer ID Application
# identity in the keychain) and the hardened runtime.
set -euo pipefail
cd "$(dirname "$0")/.."

# The most the zipped universal bundle may weigh, in KiB. Set from the first real run's figure;
# 30 MiB until then.
zip_budget_kib=$((30 * 1024))

build="${1:?usage: $0 BUILD_DIR [cmake arguments]}"
shift
: "${QT_ROOT_DIR:?set QT_ROOT_DIR to the Qt for macOS, e.g. ~/Qt/6.9.2/macos}"
# CMake 4 leaves the SDK unset; Qt's macros expect one.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_OSX_ARCHITECTURES="arm64;x86_64" \
    -DCMAKE_OSX_DEPLOYMENT_TARGET=13.0 -DCMAKE_OSX_SYSROOT=macosx \
    -DCMAKE_PREFIX_PATH="$QT_ROOT_DIR" "$@"
cmake --build "$build" --parallel "$(sysctl -n hw.ncpu)" --target brimo-excel-installer

fail() {
    echo "The bundle is not right: $*" >&2
    exit 1
}

app="$build/bin/brimo-excel-installer.app"
contents="$app/Contents"
program="$contents/MacOS/brimo-excel-installer"

# Only the two plugins the window loads. PNG is read by QtGui itself; no image-format,
# icon-engine, TLS, network-information or SQL plugin. macdeployqt copies the frameworks that
# the program and these plugins link, and points them at the bundle's copies.
rm -rf "$contents/PlugIns" "$contents/Frameworks"
wanted_plugins=(platforms/libqcocoa.dylib styles/libqmacstyle.dylib)
deploy_executables=()
for plugin in "${wanted_plugins[@]}"; do
    mkdir -p "$contents/PlugIns/$(dirname "$plugin")"
    cp "$QT_ROOT_DIR/plugins/$plugin" "$contents/PlugIns/$plugin"
    deploy_executables+=("-executable=$contents/PlugIns/$plugin")
done
"$QT_ROOT_DIR/bin/macdeployqt" "$app" -no-plugins "${deploy_executables[@]}"
# What macdeployqt writes when it deploys plugins itself: Qt looks for them in the bundle.
printf '[Paths]\nPlugins = PlugIns\n' >"$contents/Resources/qt.conf"

found_plugins=$(cd "$contents/PlugIns" && find . -type f | sed 's|^\./||' | sort)
[[ "$found_plugins" == "$(printf '%s\n' "${wanted_plugins[@]}" | sort)" ]] ||
    fail "Contents/PlugIns holds more or less than the two plugins: $found_plugins"

# Local symbols out of every binary, the program's own and what macdeployqt copied.
while IFS= read -r -d '' file; do
    if file -b "$file" | grep -q 'Mach-O'; then
        strip -x "$file"
    fi
done < <(find "$contents/MacOS" "$contents/Frameworks" "$contents/PlugIns" -type f -print0)

plist="$contents/Info.plist"
plutil -lint "$plist"
for key in CFBundleExecutable CFBundleIdentifier CFBundleName CFBundleDisplayName \
    CFBundleShortVersionString CFBundleVersion CFBundleIconFile LSMinimumSystemVersion \
    NSHighResolutionCapable NSAppDataUsageDescription CFBundleDevelopmentRegion; do
    plutil -extract "$key" raw "$plist" >/dev/null || fail "Info.plist has no $key"
done
[[ "$(plutil -extract LSMinimumSystemVersion raw "$plist")" == 13.0 ]] ||
    fail "LSMinimumSystemVersion is not 13.0"
[[ "$(plutil -extract CFBundleIdentifier raw "$plist")" != com.microsoft.Excel ]] ||
    fail "the bundle identifier is Excel's"
name=$(plutil -extract CFBundleName raw "$plist")
((${#name} <= 15)) || fail "CFBundleName \"$name\" is longer than 15 characters"
[[ "$(plutil -extract CFBundleDevelopmentRegion raw "$plist")" == ru ]] ||
    fail "CFBundleDevelopmentRegion is not ru"
[[ "$(plutil -extract CFBundleLocalizations.0 raw "$plist")" == ru ]] ||
    fail "CFBundleLocalizations does not list ru"

for resource in manifest.xml AppIcon.icns AppIcon.png AppIcon@2x.png qtbase_ru.qm qt.conf; do
    [[ -f "$contents/Resources/$resource" ]] || fail "Contents/Resources has no $resource"
done

archs=$(lipo -archs "$program")
[[ "$archs" == *arm64* && "$archs" == *x86_64* ]] || fail "built for $archs only"

# Only the system's libraries and the Qt frameworks copied into the bundle, for each
# architecture (a plugin's own name, its first entry, aside).
for binary in "$program" "$contents"/PlugIns/*/*.dylib; do
    for arch in arm64 x86_64; do
        own=$(otool -arch "$arch" -D "$binary" | tail -n +2)
        while read -r library _; do
            [[ "$library" == "$own" ]] && continue
            case "$library" in
            @rpath/Qt*.framework/* | @executable_path/../Frameworks/* | \
                @loader_path/../../Frameworks/* | /usr/lib/* | /System/Library/*) ;;
            *) fail "$binary ($arch) loads $library from outside the bundle" ;;
            esac
        done < <(otool -arch "$arch" -L "$binary" | tail -n +2)
    done
done
[[ -d "$contents/Frameworks/QtWidgets.framework" ]] || fail "Qt was not copied in"

# Nested code first, then the bundle (Apple advises against --deep for signing).
identity="${BRIMO_SIGNING_IDENTITY:--}"
sign=(codesign --force --sign "$identity")
[[ "$identity" == - ]] || sign+=(--options runtime --timestamp)
for plugin in "${wanted_plugins[@]}"; do
    "${sign[@]}" "$contents/PlugIns/$plugin"
done
for framework in "$contents"/Frameworks/*.framework; do
    "${sign[@]}" "$framework"
done
"${sign[@]}" "$app"
codesign --verify --deep --strict --verbose=2 "$app"

# Zipped as Finder and the release job do: keeps links, modes and the signature.
zip="$build/brimo-excel-installer-macos.zip"
rm -f "$zip"
ditto -c -k --keepParent "$app" "$zip"
bundle_kib=$(du -sk "$app" | cut -f1)
zip_kib=$(($(stat -f%z "$zip") / 1024))
echo "Frameworks: $(cd "$contents/Frameworks" && echo *)"
echo "Bundle: $bundle_kib KiB; zipped: $zip_kib KiB (budget $zip_budget_kib KiB): $zip"
((zip_kib <= zip_budget_kib)) || fail "the zipped bundle weighs $zip_kib KiB, over $zip_budget_kib KiB"
if [[ "$identity" == - ]]; then
    echo "Checked and signed ad hoc: $app"
else
    echo "Checked and signed as $identity, hardened runtime: $app"
fi
