#!/usr/bin/env bash
# On a Mac: builds the installer as a universal bundle (arm64 and x86_64, macOS 13 or later),
# copies the Qt frameworks into it with macdeployqt, checks it, and signs it ad hoc.
# Usage: scripts/package-macos.sh BUILD_DIR [more cmake arguments, e.g. -DBRIMO_RELEASE=ON]
# Needs Xcode's command-line tools, CMake, Qt 6 (its folder in QT_ROOT_DIR or on
# CMAKE_PREFIX_PATH) and Boost 1.81 or later.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:?usage: $0 BUILD_DIR [cmake arguments]}"
shift
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_OSX_ARCHITECTURES="arm64;x86_64" \
    -DCMAKE_OSX_DEPLOYMENT_TARGET=13.0 "$@"
cmake --build "$build" --parallel "$(sysctl -n hw.ncpu)" --target brimo-excel-installer

app="$build/bin/brimo-excel-installer.app"
"${QT_ROOT_DIR:+$QT_ROOT_DIR/bin/}macdeployqt" "$app"

fail() {
    echo "The bundle is not right: $*" >&2
    exit 1
}

plist="$app/Contents/Info.plist"
plutil -lint "$plist"
for key in CFBundleExecutable CFBundleIdentifier CFBundleName CFBundleDisplayName \
    CFBundleShortVersionString CFBundleVersion CFBundleIconFile LSMinimumSystemVersion \
    NSHighResolutionCapable NSAppDataUsageDescription; do
    plutil -extract "$key" raw "$plist" >/dev/null || fail "Info.plist has no $key"
done
[[ "$(plutil -extract LSMinimumSystemVersion raw "$plist")" == 13.0 ]] ||
    fail "LSMinimumSystemVersion is not 13.0"
[[ "$(plutil -extract CFBundleIdentifier raw "$plist")" != com.microsoft.Excel ]] ||
    fail "the bundle identifier is Excel's"

for resource in manifest.xml AppIcon.icns AppIcon.png AppIcon@2x.png; do
    [[ -f "$app/Contents/Resources/$resource" ]] || fail "Contents/Resources has no $resource"
done

program="$app/Contents/MacOS/brimo-excel-installer"
archs=$(lipo -archs "$program")
[[ "$archs" == *arm64* && "$archs" == *x86_64* ]] || fail "built for $archs only"

# Only the system's libraries and the Qt frameworks copied into the bundle.
while read -r library _; do
    case "$library" in
    @rpath/Qt*.framework/* | @executable_path/../Frameworks/* | /usr/lib/* | /System/Library/*) ;;
    *) fail "the program loads $library from outside the bundle" ;;
    esac
done < <(otool -L "$program" | tail -n +2)
[[ -d "$app/Contents/Frameworks/QtWidgets.framework" ]] || fail "Qt was not copied in"

codesign --force --deep --sign - "$app"
codesign --verify --deep --strict --verbose=2 "$app"
echo "Checked and signed ad hoc: $app"
