#!/usr/bin/env bash
# The Mac packaging's checks of a finished bundle (scripts/check-macos-bundle.sh) and its
# strip, sign and zip step (scripts/sign-macos-bundle.sh), run here on a small fake bundle with
# stand-ins for Apple's tools (tests/macos/tools) ahead on PATH. Each case changes one thing in a
# bundle that passes, and says whether the check must accept it and, if not, what it must say.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/../../scripts"
export PATH="$here/tools:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A fake Mach-O file: the universal magic bytes, then what the otool and lipo stand-ins read.
macho() {
    local file="$1"
    shift
    mkdir -p "$(dirname "$file")"
    { printf '\312\376\272\276\n'; printf '%s\n' "$@"; } >"$file"
}

qt_frameworks=(QtCore QtGui QtWidgets QtDBus)
qt_binary() { echo "$1.framework/Versions/A/$1"; }

# A bundle as macdeployqt leaves it: the program built for `program_archs`, the program and the
# plugins referring to Qt through `qt_via` (@rpath, @loader_path or @executable_path).
make_bundle() {
    local app="$1" program_archs="${2:-arm64 x86_64}" qt_via="${3:-@rpath}"
    local contents="$app/Contents" framework
    rm -rf "$app"
    local program_refs=() plugin_refs=()
    for framework in QtCore QtGui QtWidgets; do
        case "$qt_via" in
        @rpath) program_refs+=("load @rpath/$(qt_binary $framework)")
            plugin_refs+=("load @rpath/$(qt_binary $framework)") ;;
        @loader_path) program_refs+=("load @loader_path/../Frameworks/$(qt_binary $framework)")
            plugin_refs+=("load @loader_path/../../Frameworks/$(qt_binary $framework)") ;;
        @executable_path) program_refs+=("load @executable_path/../Frameworks/$(qt_binary $framework)")
            plugin_refs+=("load @executable_path/../Frameworks/$(qt_binary $framework)") ;;
        esac
    done
    macho "$contents/MacOS/brimo-excel-installer" "archs $program_archs" \
        "rpath @executable_path/../Frameworks" "${program_refs[@]}" \
        "load /System/Library/Frameworks/AppKit.framework/Versions/C/AppKit" \
        "load /usr/lib/libc++.1.dylib" "load /usr/lib/libSystem.B.dylib"
    for framework in "${qt_frameworks[@]}"; do
        macho "$contents/Frameworks/$(qt_binary $framework)" "archs arm64 x86_64" \
            "id @rpath/$(qt_binary $framework)" "rpath @loader_path/../../.." \
            "load @rpath/$(qt_binary QtCore)" "load /usr/lib/libSystem.B.dylib"
    done
    for plugin in platforms/libqcocoa.dylib styles/libqmacstyle.dylib; do
        macho "$contents/PlugIns/$plugin" "archs arm64 x86_64" "id lib$(basename "$plugin")" \
            "rpath @loader_path/../../Frameworks" "${plugin_refs[@]}" \
            "weak @rpath/$(qt_binary QtDBus)"
    done
    mkdir -p "$contents/Resources"
    for resource in manifest.xml AppIcon.icns AppIcon.png AppIcon@2x.png qtbase_ru.qm qt.conf; do
        echo "$resource" >"$contents/Resources/$resource"
    done
    write_plist "$contents/Info.plist" "Бримо AI" "1.0.159"
}

write_plist() {
    cat >"$1" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>CFBundleDevelopmentRegion</key><string>ru</string>
    <key>CFBundleLocalizations</key><array><string>ru</string></array>
    <key>CFBundleExecutable</key><string>brimo-excel-installer</string>
    <key>CFBundleIdentifier</key><string>ru.brimo.excel-installer</string>
    <key>CFBundleName</key><string>$2</string>
    <key>CFBundleDisplayName</key><string>Бримо AI — подключение Excel</string>
    <key>CFBundleShortVersionString</key><string>1.0.0</string>
    <key>CFBundleVersion</key><string>$3</string>
    <key>CFBundleIconFile</key><string>AppIcon.icns</string>
    <key>LSMinimumSystemVersion</key><string>13.0</string>
    <key>NSHighResolutionCapable</key><true/>
    <key>NSAppDataUsageDescription</key><string>Доступ к папке Excel.</string>
</dict>
</plist>
PLIST
}

app="$work/Бримо AI.app"
contents="$app/Contents"
program="$contents/MacOS/brimo-excel-installer"
cocoa="$contents/PlugIns/platforms/libqcocoa.dylib"
outside="$work/Qt/6.9.2/macos/lib"
for framework in "${qt_frameworks[@]}"; do
    macho "$outside/$(qt_binary $framework)" "archs arm64 x86_64" "id @rpath/$(qt_binary $framework)"
done

# Each case: its name, how to change the bundle (a shell command run after make_bundle), and
# "accepted" or the text the check must print.
cases=(
    "@rpath with the program's LC_RPATH|:|accepted"
    "@loader_path, as macdeployqt writes it with -executable|make_bundle \"\$app\" 'arm64 x86_64' @loader_path|accepted"
    "@executable_path|make_bundle \"\$app\" 'arm64 x86_64' @executable_path|accepted"
    "an absolute path to a Qt outside|macho \"\$program\" 'archs arm64 x86_64' \"load $outside/$(qt_binary QtCore)\"|$program (arm64): LC_LOAD_DYLIB $outside/$(qt_binary QtCore) resolves to $outside/$(qt_binary QtCore), outside the bundle"
    "a relative path that climbs out|macho \"\$cocoa\" 'archs arm64 x86_64' 'load @loader_path/../../../../Qt/6.9.2/macos/lib/$(qt_binary QtGui)'|$cocoa (arm64): LC_LOAD_DYLIB @loader_path/../../../../Qt/6.9.2/macos/lib/$(qt_binary QtGui) resolves to $outside/$(qt_binary QtGui), outside the bundle"
    "an @rpath whose entries all lie outside|macho \"\$program\" 'archs arm64 x86_64' 'rpath $outside' 'rpath @executable_path/../../../Qt/6.9.2/macos/lib' 'load @rpath/$(qt_binary QtWidgets)'|$program (arm64): LC_LOAD_DYLIB @rpath/$(qt_binary QtWidgets) resolves to $outside/$(qt_binary QtWidgets), outside the bundle"
    "an @rpath that finds nothing|macho \"\$program\" 'archs arm64 x86_64' 'load @rpath/$(qt_binary QtWidgets)'|$program (arm64): LC_LOAD_DYLIB @rpath/$(qt_binary QtWidgets) resolves to no file (tried: no LC_RPATH)"
    "a library named relative to the working folder|macho \"\$cocoa\" 'archs arm64 x86_64' 'load QtCore'|$cocoa (arm64): LC_LOAD_DYLIB QtCore is relative to the working folder"
    "a third plugin|macho \"\$contents/PlugIns/imageformats/libqgif.dylib\" 'archs arm64 x86_64'|Contents/PlugIns holds other than the two plugins"
    "no qtbase_ru.qm|rm \"\$contents/Resources/qtbase_ru.qm\"|Contents/Resources has no qtbase_ru.qm"
    "a CFBundleName of 16 characters|write_plist \"\$contents/Info.plist\" 'Бримо AI для Mac' 1.0.159|CFBundleName \"Бримо AI для Mac\" is longer than 15 characters"
    "a CFBundleName of 15 characters|write_plist \"\$contents/Info.plist\" 'Бримо AI для Ма' 1.0.159|accepted"
    "a CFBundleVersion of four integers|write_plist \"\$contents/Info.plist\" 'Бримо AI' 1.0.0.159|CFBundleVersion \"1.0.0.159\" is not one to three integers"
    "a one-architecture program|make_bundle \"\$app\" arm64|$program is built for arm64 only"
)

passed=0 failed=0
for entry in "${cases[@]}"; do
    name="${entry%%|*}" rest="${entry#*|}"
    change="${rest%%|*}" expected="${rest#*|}"
    make_bundle "$app"
    eval "$change"
    status=0
    output=$(bash "$scripts/check-macos-bundle.sh" "$app" 2>&1) || status=$?
    if [[ "$expected" == accepted && "$status" == 0 ]] ||
        [[ "$expected" != accepted && "$status" != 0 && "$output" == *"$expected"* ]]; then
        passed=$((passed + 1))
        echo "PASS: $name"
    else
        failed=$((failed + 1))
        printf 'FAIL: %s\n  expected: %s\n  exit %s, said:\n%s\n' "$name" "$expected" "$status" "$output"
    fi
done

# The finishing step on a bundle that passed: every Mach-O file stripped before anything is
# signed; the plugins signed, then each framework, then the bundle, never with --deep; the
# signature verified; the zip made and weighed.
make_bundle "$app"
export MACOS_TOOLS_LOG="$work/tools.log"
: >"$MACOS_TOOLS_LOG"
zip="$work/bundle.zip"
if output=$(bash "$scripts/sign-macos-bundle.sh" "$app" "$zip" 2>&1) &&
    awk -v app="$app" '
        /^strip / { if (signed) bad = bad " stripped after signing"; stripped++ }
        /^codesign .*--deep/ && !/--verify/ { bad = bad " --deep: " $0 }
        /^codesign --force/ {
            signed++
            if ($0 ~ /PlugIns\//) { if (framework || bundle) bad = bad " a plugin after a framework or the bundle"; plugin++ }
            else if ($0 ~ /\.framework$/) { if (bundle) bad = bad " a framework after the bundle"; framework++ }
            else if (substr($0, length($0) - length(app) + 1) == app) bundle++
        }
        /^codesign --verify/ { if (!bundle) bad = bad " verified before signing" ; verified++ }
        END {
            if (stripped != 7 || plugin != 2 || framework != 4 || bundle != 1 || verified != 1) bad = bad " counts " stripped "/" plugin "/" framework "/" bundle "/" verified
            if (bad != "") { print bad; exit 1 }
        }' "$MACOS_TOOLS_LOG" &&
    [[ -s "$zip" && "$output" == *"Bundle: "*" KiB; zipped: "*" KiB"* ]]; then
    passed=$((passed + 1))
    echo "PASS: strip, sign inside out, verify, zip"
else
    failed=$((failed + 1))
    printf 'FAIL: strip, sign inside out, verify, zip\n%s\n' "$output"
    cat "$MACOS_TOOLS_LOG"
fi

# macOS runs these with /bin/bash 3.2: nothing from bash 4 or later.
bash4='declare -A|local -A|typeset -A|mapfile|readarray|coproc|\$\{[A-Za-z_]+(,,?|\^\^?)\}|;;&|\|&|&>>|shopt -s (globstar|lastpipe)|\[-1\]'
for script in package-macos.sh check-macos-bundle.sh sign-macos-bundle.sh install-qt-macos.sh; do
    if bash -n "$scripts/$script" &&
        ! grep -Ev '^[[:space:]]*#' "$scripts/$script" | grep -E "$bash4"; then
        passed=$((passed + 1))
        echo "PASS: $script has nothing from bash 4"
    else
        failed=$((failed + 1))
        echo "FAIL: $script has something from bash 4"
    fi
done

echo "$passed passed, $failed failed"
((failed == 0))
