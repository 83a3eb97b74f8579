#!/usr/bin/env bash
# The Mac packaging's checks of a finished bundle (scripts/check-macos-bundle.sh) and its
# strip, sign and zip step (scripts/sign-macos-bundle.sh), run here on a small bundle of real
# Mach-O files made with Debian's LLVM (clang for macOS, ld64.lld, llvm-lipo), with stand-ins
# for Apple's tools (tests/macos/tools) ahead on PATH: otool and lipo read the real files with
# LLVM's tools; plutil, codesign, ditto, stat and strip are what this machine cannot have. Each
# case changes one thing in a bundle that passes, and says whether the check must accept it and,
# if not, every fault it must print, each a whole line. The bundle is reached through a link,
# as a Mac reaches its temporary folders (/var -> /private/var); the check names physical paths.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/../../scripts"
source "$here/rows.sh"

# On a Mac, the workflow checks its real bundle with Apple's own tools; the LLVM these rows make
# their files with is Debian's.
skip_on_a_mac "the bundle checks' own tests make their Mach-O files with Debian's LLVM"
llvm_bin=$(dirname "$(readlink -f "$(command -v clang || echo /nonexistent/clang)")")
for tool in clang ld64.lld llvm-lipo llvm-objdump llvm-otool; do
    if [[ ! -x "$llvm_bin/$tool" ]]; then
        echo "FAIL: no $tool beside clang in $llvm_bin: install Debian's clang, lld and llvm"
        exit 1
    fi
done
export PATH="$here/tools:$llvm_bin:$PATH"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/physical"
ln -s physical "$scratch/linked"
work="$scratch/linked"
real="$scratch/physical"

# What every file is linked from, per architecture: a function, a main, and a libSystem that
# defines only the stub binder dyld would provide.
kit="$real/kit"
archs_all="arm64 x86_64"
for arch in $archs_all; do
    mkdir -p "$kit/$arch"
    compile() { clang -target "$arch-apple-macos13" -x c -c - -o "$kit/$arch/$1.o"; }
    echo 'int brimo_code(void) { return 0; }' | compile code
    echo 'int main(void) { return 0; }' | compile main
    printf '%s\n' 'void binder(void) __asm__("dyld_stub_binder");' 'void binder(void) {}' |
        compile binder
    ld64.lld -arch "$arch" -platform_version macos 13.0 13.0 -dylib \
        -install_name /usr/lib/libSystem.B.dylib -o "$kit/$arch/libSystem.dylib" "$kit/$arch/binder.o"
done

# A library for `arch` whose install name is `name`, for a file to load under that name.
library_named() {
    local file
    file="$kit/$1/named-$(printf '%s' "$2" | cksum | tr ' ' -).dylib"
    [[ -f "$file" ]] || ld64.lld -arch "$1" -platform_version macos 13.0 13.0 -dylib \
        -install_name "$2" -o "$file" "$kit/$1/code.o" "$kit/$1/libSystem.dylib"
    echo "$file"
}

# A real Mach-O file: macho FILE KIND ARCHS [COMMAND PATH]..., KIND program, library or plugin
# (a loadable bundle, as Qt builds its plugins), universal when ARCHS names two, with a load
# command for each "id PATH", "rpath PATH", "load PATH" or "weak PATH", in that order.
macho() {
    local file="$1" kind="$2" archs="$3" arch part
    shift 3
    mkdir -p "$(dirname "$file")"
    local -a thin
    thin=()
    for arch in $archs; do
        local -a args
        case "$kind" in
        program) args=("$kit/$arch/main.o") ;;
        library) args=(-dylib "$kit/$arch/code.o") ;;
        plugin) args=(-bundle "$kit/$arch/code.o") ;;
        esac
        for part in "$@"; do
            case "$part" in
            "id "*) args+=(-install_name "${part#id }") ;;
            "rpath "*) args+=(-rpath "${part#rpath }") ;;
            "load "*) args+=("$(library_named "$arch" "${part#load }")") ;;
            "weak "*) args+=(-weak_library "$(library_named "$arch" "${part#weak }")") ;;
            esac
        done
        ld64.lld -arch "$arch" -platform_version macos 13.0 13.0 -o "$file.$arch" "${args[@]}" \
            "$kit/$arch/libSystem.dylib"
        thin+=("$file.$arch")
    done
    if ((${#thin[@]} == 1)); then
        mv "${thin[0]}" "$file"
    else
        llvm-lipo -create "${thin[@]}" -output "$file"
        rm -f "${thin[@]}"
    fi
}

qt_frameworks=(QtCore QtGui QtWidgets QtDBus)
qt_binary() { echo "$1.framework/Versions/A/$1"; }

# A bundle as macdeployqt leaves it: the program built for `program_archs`, the program and the
# plugins referring to Qt through `qt_via` (@rpath, @loader_path or @executable_path), the
# frameworks with their own links (Versions/Current, the binary at the top). Made once for each
# form, then copied.
make_bundle() {
    local app="$1" program_archs="${2:-arm64 x86_64}" qt_via="${3:-@rpath}"
    local made="$kit/bundle-${program_archs// /-}-$qt_via"
    rm -rf "$app"
    if [[ ! -d "$made" ]]; then
        build_bundle "$made" "$program_archs" "$qt_via"
    fi
    cp -R -P "$made" "$app"
}

build_bundle() {
    local app="$1" program_archs="$2" qt_via="$3"
    local contents="$app/Contents" framework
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
    macho "$contents/MacOS/Бримо AI" program "$program_archs" \
        "rpath @executable_path/../Frameworks" "${program_refs[@]}" \
        "load /System/Library/Frameworks/AppKit.framework/Versions/C/AppKit" \
        "load /usr/lib/libc++.1.dylib"
    for framework in "${qt_frameworks[@]}"; do
        macho "$contents/Frameworks/$(qt_binary $framework)" library "$archs_all" \
            "id @rpath/$(qt_binary $framework)" "rpath @loader_path/../../.." \
            "load @rpath/$(qt_binary QtCore)"
        ln -s A "$contents/Frameworks/$framework.framework/Versions/Current"
        ln -s "Versions/Current/$framework" "$contents/Frameworks/$framework.framework/$framework"
    done
    for plugin in platforms/libqcocoa.dylib styles/libqmacstyle.dylib; do
        macho "$contents/PlugIns/$plugin" plugin "$archs_all" \
            "rpath @loader_path/../../Frameworks" "${plugin_refs[@]}" \
            "weak @rpath/$(qt_binary QtDBus)"
    done
    mkdir -p "$contents/Resources"
    for resource in manifest.xml AppIcon.icns AppIcon.png AppIcon@2x.png qtbase_ru.qm qt.conf; do
        echo "$resource" >"$contents/Resources/$resource"
    done
    write_plist "$contents/Info.plist" "Бримо AI" "1.0.159"
}

# write_plist FILE NAME VERSION [DISPLAY_NAME]: the display name is NAME unless given.
write_plist() {
    cat >"$1" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>CFBundleDevelopmentRegion</key><string>ru</string>
    <key>CFBundleLocalizations</key><array><string>ru</string></array>
    <key>CFBundleExecutable</key><string>Бримо AI</string>
    <key>CFBundleIdentifier</key><string>ru.brimo.excel-installer</string>
    <key>CFBundleName</key><string>$2</string>
    <key>CFBundleDisplayName</key><string>${4:-$2}</string>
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

# `file` made universal with a 64-bit table (magic cafebabf), which LLVM's lipo cannot write:
# the same slices at the same offsets, the header rewritten.
widen_table() {
    python3 - "$1" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
magic, count = struct.unpack(">II", data[:8])
assert magic == 0xCAFEBABE
slices = [struct.unpack(">IIIII", data[8 + 20 * i:28 + 20 * i]) for i in range(count)]
table = struct.pack(">II", 0xCAFEBABF, count) + b"".join(
    struct.pack(">IIQQII", cpu, sub, offset, size, align, 0)
    for cpu, sub, offset, size, align in slices)
assert len(table) <= min(offset for _, _, offset, _, _ in slices)
data[:len(table)] = table
open(path, "wb").write(data)
PY
}

# The bundle as the test reaches it, and as the check names it.
app="$work/Бримо AI.app"
named="$real/Бримо AI.app"
contents="$app/Contents"
program="$contents/MacOS/Бримо AI"
cocoa="$contents/PlugIns/platforms/libqcocoa.dylib"
named_program="$named/Contents/MacOS/Бримо AI"
named_cocoa="$named/Contents/PlugIns/platforms/libqcocoa.dylib"
outside="$work/Qt/6.9.2/macos/lib"
named_outside="$real/Qt/6.9.2/macos/lib"
for framework in "${qt_frameworks[@]}"; do
    macho "$outside/$(qt_binary $framework)" library "$archs_all" "id @rpath/$(qt_binary $framework)"
done
core=$(qt_binary QtCore)
gui=$(qt_binary QtGui)
widgets=$(qt_binary QtWidgets)
bundle_rpath='rpath @executable_path/../Frameworks'
program_loads=("load @rpath/$core" "load @rpath/$gui" "load @rpath/$widgets")

# The program universal, its `arch` slice alone loading QtCore from outside the bundle.
outside_in_one_slice() {
    local arch loads
    for arch in $archs_all; do
        loads=("$bundle_rpath" "${program_loads[@]}")
        [[ "$arch" != "$1" ]] || loads+=("load $outside/$core")
        macho "$program.$arch" program "$arch" "${loads[@]}"
    done
    llvm-lipo -create "$program.arm64" "$program.x86_64" -output "$program"
    rm "$program.arm64" "$program.x86_64"
}

# The bundle moved to NAME.app, and checked there.
rename_bundle() {
    mv "$app" "$work/$1.app"
    app="$work/$1.app"
}

# LLVM's own otool in place of the stand-in: as the otool of Xcode did, it prints the host's
# slice of a universal file whatever -arch says.
host_slice_otool() {
    mkdir -p "$work/llvm-otool"
    ln -sf "$llvm_bin/llvm-otool" "$work/llvm-otool/otool"
    export PATH="$work/llvm-otool:$PATH"
}

# Each case: its name, how to change the bundle (a shell command run after make_bundle), and
# "accepted" or every fault the check must print, each after a "|".
cases=(
    "@rpath with the program's LC_RPATH|:|accepted"
    "@loader_path, as macdeployqt writes it with -executable|make_bundle \"\$app\" '$archs_all' @loader_path|accepted"
    "@executable_path|make_bundle \"\$app\" '$archs_all' @executable_path|accepted"
    "a plugin whose only LC_RPATH is Qt's own, stale in the bundle: found through the program's|macho \"\$cocoa\" plugin '$archs_all' 'rpath @loader_path/../../lib' 'load @rpath/$core' 'load @rpath/$gui' 'load @rpath/$widgets'|accepted"
    "an absolute path to a Qt outside|macho \"\$program\" program '$archs_all' \"load $outside/$core\"|$named_program (arm64): LC_LOAD_DYLIB $outside/$core resolves to $outside/$core, outside the bundle|$named_program (x86_64): LC_LOAD_DYLIB $outside/$core resolves to $outside/$core, outside the bundle"
    "a relative path that climbs out|macho \"\$cocoa\" plugin '$archs_all' 'load @loader_path/../../../../Qt/6.9.2/macos/lib/$gui'|$named_cocoa (arm64): LC_LOAD_DYLIB @loader_path/../../../../Qt/6.9.2/macos/lib/$gui resolves to $named_outside/$gui, outside the bundle|$named_cocoa (x86_64): LC_LOAD_DYLIB @loader_path/../../../../Qt/6.9.2/macos/lib/$gui resolves to $named_outside/$gui, outside the bundle"
    "an @rpath whose entries all lie outside|macho \"\$program\" program '$archs_all' 'rpath $outside' 'rpath @executable_path/../../../Qt/6.9.2/macos/lib' 'load @rpath/$widgets'|$named_program (arm64): LC_LOAD_DYLIB @rpath/$widgets resolves to $outside/$widgets, outside the bundle|$named_program (x86_64): LC_LOAD_DYLIB @rpath/$widgets resolves to $outside/$widgets, outside the bundle"
    "an @rpath that finds nothing|macho \"\$program\" program '$archs_all' 'load @rpath/$widgets'|$named_program (arm64): LC_LOAD_DYLIB @rpath/$widgets resolves to no file (tried: no LC_RPATH)|$named_program (x86_64): LC_LOAD_DYLIB @rpath/$widgets resolves to no file (tried: no LC_RPATH)"
    "an LC_RPATH outside, absent here, before the bundle's|macho \"\$program\" program '$archs_all' 'rpath /opt/homebrew/lib' '$bundle_rpath' \"\${program_loads[@]}\"|$named_program (arm64): LC_LOAD_DYLIB @rpath/$core is looked for first outside the bundle, at /opt/homebrew/lib/$core|$named_program (arm64): LC_LOAD_DYLIB @rpath/$gui is looked for first outside the bundle, at /opt/homebrew/lib/$gui|$named_program (arm64): LC_LOAD_DYLIB @rpath/$widgets is looked for first outside the bundle, at /opt/homebrew/lib/$widgets|$named_program (x86_64): LC_LOAD_DYLIB @rpath/$core is looked for first outside the bundle, at /opt/homebrew/lib/$core|$named_program (x86_64): LC_LOAD_DYLIB @rpath/$gui is looked for first outside the bundle, at /opt/homebrew/lib/$gui|$named_program (x86_64): LC_LOAD_DYLIB @rpath/$widgets is looked for first outside the bundle, at /opt/homebrew/lib/$widgets"
    "an LC_RPATH outside, absent here, after the bundle's|macho \"\$program\" program '$archs_all' '$bundle_rpath' 'rpath /opt/homebrew/lib' \"\${program_loads[@]}\"|accepted"
    "two LC_RPATH entries holding Qt, the outside one first|macho \"\$program\" program '$archs_all' 'rpath $outside' '$bundle_rpath' 'load @rpath/$widgets'|$named_program (arm64): LC_LOAD_DYLIB @rpath/$widgets resolves to $outside/$widgets, outside the bundle|$named_program (x86_64): LC_LOAD_DYLIB @rpath/$widgets resolves to $outside/$widgets, outside the bundle"
    "two LC_RPATH entries holding Qt, the bundle's first|macho \"\$program\" program '$archs_all' '$bundle_rpath' 'rpath $outside' 'load @rpath/$widgets'|accepted"
    "a library from /usr/local/lib|macho \"\$program\" program '$archs_all' '$bundle_rpath' 'load /usr/local/lib/libintl.8.dylib'|$named_program (arm64): LC_LOAD_DYLIB /usr/local/lib/libintl.8.dylib resolves to /usr/local/lib/libintl.8.dylib, outside the bundle|$named_program (x86_64): LC_LOAD_DYLIB /usr/local/lib/libintl.8.dylib resolves to /usr/local/lib/libintl.8.dylib, outside the bundle"
    "a framework folder linked to a Qt outside|rm -rf \"\$contents/Frameworks/QtGui.framework\"; ln -s \"$outside/QtGui.framework\" \"\$contents/Frameworks/QtGui.framework\"|$named/Contents/Frameworks/QtGui.framework is a link to $named_outside/QtGui.framework, outside the bundle"
    "a library named relative to the working folder|macho \"\$cocoa\" plugin '$archs_all' 'load QtCore'|$named_cocoa (arm64): LC_LOAD_DYLIB QtCore is relative to the working folder|$named_cocoa (x86_64): LC_LOAD_DYLIB QtCore is relative to the working folder"
    "a third plugin|macho \"\$contents/PlugIns/imageformats/libqgif.dylib\" plugin '$archs_all'|Contents/PlugIns holds other than the two plugins: imageformats/libqgif.dylib platforms/libqcocoa.dylib styles/libqmacstyle.dylib"
    "no PlugIns, and no qtbase_ru.qm|rm -rf \"\$contents/PlugIns\" \"\$contents/Resources/qtbase_ru.qm\"|Contents/PlugIns holds other than the two plugins: nothing|Contents/Resources has no qtbase_ru.qm"
    "a universal file with a 64-bit table, built for one architecture|macho \"\$cocoa\" plugin arm64 \"load $outside/$core\"; macho \"\$cocoa.x\" plugin arm64; llvm-lipo -create \"\$cocoa\" -output \"\$cocoa.fat\"; widen_table \"\$cocoa.fat\"; mv \"\$cocoa.fat\" \"\$cocoa\"; rm \"\$cocoa.x\"|$named_cocoa is built for arm64 only|$named_cocoa (arm64): LC_LOAD_DYLIB $outside/$core resolves to $outside/$core, outside the bundle"
    "a universal file lipo cannot thin|export LIPO_FAILS_ON=\"$named/Contents/Frameworks/$gui\"|$named/Contents/Frameworks/$gui (arm64): lipo or otool cannot read its load commands|$named/Contents/Frameworks/$gui (x86_64): lipo or otool cannot read its load commands"
    "a thin file otool cannot read|macho \"\$contents/Frameworks/$gui\" library arm64 'id @rpath/$gui'; export OTOOL_FAILS_ON=\"$named/Contents/Frameworks/$gui\"|$named/Contents/Frameworks/$gui is built for arm64 only|$named/Contents/Frameworks/$gui (arm64): lipo or otool cannot read its load commands"
    "no qtbase_ru.qm|rm \"\$contents/Resources/qtbase_ru.qm\"|Contents/Resources has no qtbase_ru.qm"
    "a CFBundleName of 16 characters|write_plist \"\$contents/Info.plist\" 'Бримо AI для Mac' 1.0.159; rename_bundle 'Бримо AI для Mac'|CFBundleName \"Бримо AI для Mac\" is longer than 15 characters"
    "a CFBundleName of 15 characters|write_plist \"\$contents/Info.plist\" 'Бримо AI для Ма' 1.0.159; rename_bundle 'Бримо AI для Ма'|accepted"
    "a CFBundleVersion of four integers|write_plist \"\$contents/Info.plist\" 'Бримо AI' 1.0.0.159|CFBundleVersion \"1.0.0.159\" is not one to three integers"
    "a one-architecture program|make_bundle \"\$app\" arm64|$named_program is built for arm64 only"
    "the arm64 slice alone loading a Qt outside|outside_in_one_slice arm64|$named_program (arm64): LC_LOAD_DYLIB $outside/$core resolves to $outside/$core, outside the bundle"
    "the x86_64 slice alone loading a Qt outside|outside_in_one_slice x86_64|$named_program (x86_64): LC_LOAD_DYLIB $outside/$core resolves to $outside/$core, outside the bundle"
    "the arm64 slice alone loading a Qt outside, read by an otool that prints the host's slice|outside_in_one_slice arm64; host_slice_otool|$named_program (arm64): LC_LOAD_DYLIB $outside/$core resolves to $outside/$core, outside the bundle"
    "the x86_64 slice alone loading a Qt outside, read by an otool that prints the host's slice|outside_in_one_slice x86_64; host_slice_otool|$named_program (x86_64): LC_LOAD_DYLIB $outside/$core resolves to $outside/$core, outside the bundle"
    "a bundle not named after its CFBundleName|rename_bundle brimo-excel-installer|the bundle is named brimo-excel-installer.app, not \"Бримо AI.app\" after its CFBundleName"
    "a CFBundleDisplayName other than the CFBundleName|write_plist \"\$contents/Info.plist\" 'Бримо AI' 1.0.159 'Бримо AI — подключение Excel'|CFBundleDisplayName \"Бримо AI — подключение Excel\" is not the CFBundleName \"Бримо AI\""
)

for entry in "${cases[@]}"; do
    name="${entry%%|*}" rest="${entry#*|}"
    change="${rest%%|*}" expected="${rest#*|}"
    make_bundle "$app"
    status=0
    output=$(
        eval "$change"
        bash "$scripts/check-macos-bundle.sh" "$app" 2>&1
    ) || status=$?
    verdict=ok
    if [[ "$expected" == accepted ]]; then
        [[ "$status" == 0 ]] || verdict="not accepted"
    else
        [[ "$status" != 0 ]] || verdict="accepted"
        wanted=0
        while IFS= read -r -d '|' line; do
            wanted=$((wanted + 1))
            grep -Fxq -- "The bundle is not right: $line" <<<"$output" ||
                verdict="no line: The bundle is not right: $line"
        done <<<"$expected|"
        said=$(grep -c '^The bundle is not right: ' <<<"$output" || true)
        ((said == wanted)) || verdict="$said faults, not $wanted"
    fi
    row "$name" "$verdict" "$status" "$output"
done

# The finishing step on a bundle that passed: every Mach-O file stripped before anything is
# signed; the plugins signed, then each framework, then the bundle, never with --deep; the
# signature verified; the zip made and weighed.
make_bundle "$app"
export MACOS_TOOLS_LOG="$work/tools.log"
: >"$MACOS_TOOLS_LOG"
zip="$work/the release.zip" # a space, as in a folder a maintainer names
status=0
output=$(bash "$scripts/sign-macos-bundle.sh" "$app" "$zip" 2>&1) || status=$?
if ((status == 0)) &&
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
    signing=ok
else
    signing=$(printf 'the calls:\n%s' "$(cat "$MACOS_TOOLS_LOG")")
fi
row "strip, sign inside out, verify, zip" "$signing" "$status" "$output"

# macOS runs these with /bin/bash 3.2: nothing from bash 4 or later.
bash4='declare -A|local -A|typeset -A|mapfile|readarray|coproc|\$\{[A-Za-z_]+(,,?|\^\^?)\}|;;&|\|&|&>>|shopt -s (globstar|lastpipe)|\[-1\]'
for script in package-macos.sh check-macos-bundle.sh sign-macos-bundle.sh notarize-macos.sh \
    install-qt-macos.sh check-macos-start.sh import-macos-certificate.sh \
    ../tests/window/run-macos.sh; do
    if bash -n "$scripts/$script" &&
        ! grep -Ev '^[[:space:]]*#' "$scripts/$script" | grep -E "$bash4"; then
        row "$script has nothing from bash 4" ok
    else
        row "$script has nothing from bash 4" "it has something from bash 4, or does not parse"
    fi
done

finish
