#!/usr/bin/env bash
# On a Mac: builds the installer as a universal bundle (arm64 and x86_64, macOS 13 or later),
# deploys only what the window loads (the Qt frameworks it links, the Cocoa platform plugin and
# the macOS style), then checks it (scripts/check-macos-bundle.sh) and strips, signs and zips
# it (scripts/sign-macos-bundle.sh); the suite runs both of those on Linux with stand-ins for
# Apple's tools.
# Usage: scripts/package-macos.sh BUILD_DIR [more cmake arguments, e.g. -DBRIMO_RELEASE=ON]
# Needs Xcode's command-line tools, CMake, and Qt 6.9.2 or later in QT_ROOT_DIR (for example
# ~/Qt/6.9.2/macos). Signs ad hoc, or with BRIMO_SIGNING_IDENTITY (a Developer ID Application
# identity in the keychain) and the hardened runtime. Runs under macOS's /bin/bash 3.2.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:?usage: $0 BUILD_DIR [cmake arguments]}"
shift
: "${QT_ROOT_DIR:?set QT_ROOT_DIR to the Qt for macOS, e.g. ~/Qt/6.9.2/macos}"
# CMake 4 leaves the SDK unset; Qt's macros expect one.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_OSX_ARCHITECTURES="arm64;x86_64" \
    -DCMAKE_OSX_DEPLOYMENT_TARGET=13.0 -DCMAKE_OSX_SYSROOT=macosx \
    -DCMAKE_PREFIX_PATH="$QT_ROOT_DIR" "$@"
cmake --build "$build" --parallel "$(sysctl -n hw.ncpu)" --target brimo-excel-installer

# Named as the menu bar names the app (CFBundleName), which Finder and the Dock show too.
app="$build/bin/Бримо AI.app"
contents="$app/Contents"

# Only the two plugins the window loads. PNG is read by QtGui itself; no image-format,
# icon-engine, TLS, network-information or SQL plugin. macdeployqt copies the frameworks that
# the program and these plugins link, and points them at the bundle's copies (with any
# -executable, every binary at @loader_path/...: the check resolves whatever form it writes).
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

scripts/check-macos-bundle.sh "$app"
scripts/sign-macos-bundle.sh "$app" "$build/brimo-excel-installer-macos.zip"
