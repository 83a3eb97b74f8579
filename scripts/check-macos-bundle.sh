#!/usr/bin/env bash
# Checks a finished macOS bundle of the installer: its name, the two plugins and nothing else,
# its resources, the Info.plist keys and values, that every Mach-O file in it is universal, and
# that every library each one loads, for each architecture, is the bundle's own or the system's,
# resolved as dyld resolves it. Prints every fault found, each naming the file; exits 1 if any.
# Usage: scripts/check-macos-bundle.sh APP
# Runs under macOS's /bin/bash 3.2: no associative arrays, mapfile, case conversion or
# expansion of an empty array under set -u (hence ${list[@]+"${list[@]}"}).
set -euo pipefail

app=$(cd "${1:?usage: $0 APP}" && pwd -P)
contents="$app/Contents"
plist="$contents/Info.plist"
value_of() { plutil -extract "$1" raw "$plist" 2>/dev/null; }
program="$contents/MacOS/$(value_of CFBundleExecutable || true)"
wanted_plugins="platforms/libqcocoa.dylib
styles/libqmacstyle.dylib"
faults=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fault() {
    echo "The bundle is not right: $*" >&2
    faults=$((faults + 1))
}

# The file's first four bytes, in hex.
magic_of() { od -An -tx1 -N4 "$1" | tr -d ' \n'; }

# Whether the file is universal (32- or 64-bit table), or thin (32 or 64 bits, either byte order).
is_universal() {
    case "$(magic_of "$1")" in
    cafebabe | bebafeca | cafebabf | bfbafeca) return 0 ;;
    *) return 1 ;;
    esac
}

is_macho() {
    is_universal "$1" && return 0
    case "$(magic_of "$1")" in
    feedface | feedfacf | cefaedfe | cffaedfe) return 0 ;;
    *) return 1 ;;
    esac
}

# The CPU type a Mach header names for `arch`, as otool prints it (<mach/machine.h>).
cpu_type() {
    case "$1" in
    arm64) echo 16777228 ;;
    x86_64) echo 16777223 ;;
    *) echo unknown ;;
    esac
}

# The path with "." and ".." taken out, as the file system would walk it.
normalized() {
    local part
    local -a parts kept
    kept=()
    IFS=/ read -r -a parts <<<"$1"
    for part in ${parts[@]+"${parts[@]}"}; do
        case "$part" in
        '' | .) ;;
        ..) ((${#kept[@]} == 0)) || unset "kept[$((${#kept[@]} - 1))]" ;;
        *) kept+=("$part") ;;
        esac
    done
    local IFS=/
    echo "/${kept[*]+${kept[*]}}"
}

# The load commands of `file` for `arch`, one a line: the command, a tab, the path it names
# (otool -l prints "cmd LC_..." and then "name PATH (offset N)" or "path PATH (offset N)").
# They are read from a file that holds that architecture alone: the otool in current Xcode is
# LLVM's, which has printed the host's slice of a universal file whatever -arch said. Returns 1
# when lipo or otool cannot read them, 2 when a Mach header otool prints names another CPU.
load_commands() {
    local file="$1" key value command="" listing cpus
    if is_universal "$file"; then
        file="$scratch/slice"
        rm -f "$file"
        lipo "$1" -thin "$2" -output "$file" || return 1
    fi
    listing=$(otool -h -l "$file") || return 1
    # Each header otool prints: the field names, then the numbers (magic, cputype, ...).
    cpus=$(awk 'named { print $2; named = 0 } $1 == "magic" && $2 == "cputype" { named = 1 }' \
        <<<"$listing" | sort -u)
    [[ "$cpus" == "$(cpu_type "$2")" ]] || return 2
    tail -n +2 <<<"$listing" | while read -r key value; do
        case "$key" in
        cmd) command="$value" ;;
        name | path) printf '%s\t%s\n' "$command" "${value% (offset *)}" ;;
        esac
    done
}

# `path` with @executable_path and @loader_path (for an image in folder `loader`) replaced;
# empty for a relative path, which dyld would look up from the working folder.
expanded() {
    case "$1" in
    @executable_path/*) echo "$contents/MacOS/${1#@executable_path/}" ;;
    @loader_path/*) echo "$2/${1#@loader_path/}" ;;
    /*) echo "$1" ;;
    *) echo "" ;;
    esac
}

inside_bundle() {
    case "$1" in
    "$app"/*) return 0 ;;
    *) return 1 ;;
    esac
}

is_system() {
    case "$1" in
    /usr/lib/* | /System/Library/*) return 0 ;;
    *) return 1 ;;
    esac
}

# Where `path` physically is, every link on the way followed; nothing when it leads nowhere.
physical() {
    local path="$1" folder target hops=0
    while ((hops < 32)); do
        folder=$(cd -P "$(dirname "$path")" 2>/dev/null && pwd -P) || return 0
        path="$folder/$(basename "$path")"
        if [[ ! -L "$path" ]]; then
            [[ ! -e "$path" ]] || echo "$path"
            return 0
        fi
        target=$(readlink "$path")
        case "$target" in
        /*) path="$target" ;;
        *) path="$folder/$target" ;;
        esac
        hops=$((hops + 1))
    done
}

# Checks what `file` loads for `arch`. @rpath is tried against the file's own LC_RPATH entries,
# then the program's (the root of every load chain), in order; the first that names an existing
# file is what dyld loads. An entry outside the bundle tried before it is a fault even where
# nothing is there on this machine: on a user's Mac that has it, dyld loads that instead.
check_loads() {
    local file="$1" arch="$2" loader own="" command target resolved entry rpath_arch listing
    local -a rpaths rpath_owners commands targets
    loader=$(dirname "$file")
    rpaths=() rpath_owners=() commands=() targets=()
    local status=0
    listing=$(load_commands "$file" "$arch") || status=$?
    if ((status == 2)); then
        fault "$file ($arch): otool printed the load commands of another architecture"
        return 0
    elif ((status != 0)); then
        fault "$file ($arch): lipo or otool cannot read its load commands"
        return 0
    fi
    while IFS=$'\t' read -r command target; do
        case "$command" in
        LC_ID_DYLIB) own="$target" ;;
        LC_RPATH) rpaths+=("$target") rpath_owners+=("$loader") ;;
        LC_LOAD_DYLIB | LC_LOAD_WEAK_DYLIB | LC_REEXPORT_DYLIB | LC_LOAD_UPWARD_DYLIB | \
            LC_LAZY_LOAD_DYLIB) commands+=("$command") targets+=("$target") ;;
        esac
    done <<<"$listing"
    if [[ "$file" != "$program" ]]; then
        while IFS=$'\t' read -r rpath_arch target; do
            [[ "$rpath_arch" == "$arch" ]] || continue
            rpaths+=("$target") rpath_owners+=("$contents/MacOS")
        done <<<"$program_rpaths"
    fi

    local index=0 tried elsewhere
    while ((index < ${#targets[@]})); do
        command="${commands[$index]}" target="${targets[$index]}"
        index=$((index + 1))
        [[ "$target" == "$own" ]] && continue
        resolved=""
        case "$target" in
        @rpath/*)
            tried="" elsewhere=""
            local slot=0
            while ((slot < ${#rpaths[@]})); do
                entry=$(expanded "${rpaths[$slot]}" "${rpath_owners[$slot]}")
                slot=$((slot + 1))
                [[ -n "$entry" ]] || continue
                entry=$(normalized "$entry/${target#@rpath/}")
                tried="$tried $entry"
                if [[ -e "$entry" ]]; then
                    resolved="$entry"
                    break
                fi
                is_system "$entry" || inside_bundle "$entry" || elsewhere="$elsewhere $entry"
            done
            if [[ -z "$resolved" ]]; then
                fault "$file ($arch): $command $target resolves to no file (tried:${tried:- no LC_RPATH})"
                continue
            fi
            if [[ -n "$elsewhere" ]] && inside_bundle "$resolved"; then
                fault "$file ($arch): $command $target is looked for first outside the bundle, at$elsewhere"
                continue
            fi
            ;;
        *)
            resolved=$(expanded "$target" "$loader")
            if [[ -z "$resolved" ]]; then
                fault "$file ($arch): $command $target is relative to the working folder"
                continue
            fi
            resolved=$(normalized "$resolved")
            ;;
        esac
        is_system "$resolved" && continue
        if ! inside_bundle "$resolved"; then
            fault "$file ($arch): $command $target resolves to $resolved, outside the bundle"
        elif [[ ! -e "$resolved" ]]; then
            fault "$file ($arch): $command $target resolves to $resolved, which is not there"
        fi
    done
}

# Plugins: the two the window loads, nothing else.
found_plugins=$(cd "$contents/PlugIns" 2>/dev/null && find . -type f | sed 's|^\./||' | sort ||
    true)
found_plugins=${found_plugins:-nothing}
[[ "$found_plugins" == "$(sort <<<"$wanted_plugins")" ]] ||
    fault "Contents/PlugIns holds other than the two plugins: ${found_plugins//$'\n'/ }"
[[ -d "$contents/Frameworks/QtWidgets.framework" ]] || fault "Qt was not copied in"

for resource in manifest.xml AppIcon.icns AppIcon.png AppIcon@2x.png qtbase_ru.qm qt.conf; do
    [[ -f "$contents/Resources/$resource" ]] || fault "Contents/Resources has no $resource"
done

if plutil -lint "$plist" >/dev/null; then
    for key in CFBundleExecutable CFBundleIdentifier CFBundleName CFBundleDisplayName \
        CFBundleShortVersionString CFBundleVersion CFBundleIconFile LSMinimumSystemVersion \
        NSHighResolutionCapable NSAppDataUsageDescription CFBundleDevelopmentRegion; do
        value_of "$key" >/dev/null || fault "Info.plist has no $key"
    done
    [[ "$(value_of LSMinimumSystemVersion)" == 13.0 ]] || fault "LSMinimumSystemVersion is not 13.0"
    [[ "$(value_of CFBundleIdentifier)" != com.microsoft.Excel ]] ||
        fault "the bundle identifier is Excel's"
    name=$(value_of CFBundleName || true)
    # Finder, the Dock, Launchpad and macOS's own dialogs name an app by its bundle's file name,
    # and show CFBundleDisplayName only where it matches that name: all three must agree with
    # the menu bar's CFBundleName.
    [[ "$(basename "$app")" == "$name.app" ]] ||
        fault "the bundle is named $(basename "$app"), not \"$name.app\" after its CFBundleName"
    display_name=$(value_of CFBundleDisplayName || true)
    [[ "$display_name" == "$name" ]] ||
        fault "CFBundleDisplayName \"$display_name\" is not the CFBundleName \"$name\""
    # Characters, not bytes: UTF-8 continuation bytes do not count, whatever the locale.
    length=$(printf '%s' "$name" | LC_ALL=C tr -d '\200-\277' | wc -c | tr -d ' ')
    ((length <= 15)) || fault "CFBundleName \"$name\" is longer than 15 characters"
    # macOS reads one to three integers; a fourth, the build number, would be ignored.
    version=$(value_of CFBundleVersion || true)
    version_form='^[0-9]+(\.[0-9]+)?(\.[0-9]+)?$'
    [[ "$version" =~ $version_form ]] ||
        fault "CFBundleVersion \"$version\" is not one to three integers"
    [[ "$(value_of CFBundleDevelopmentRegion)" == ru ]] || fault "CFBundleDevelopmentRegion is not ru"
    [[ "$(value_of CFBundleLocalizations.0)" == ru ]] || fault "CFBundleLocalizations does not list ru"
else
    fault "Info.plist does not read as a property list"
fi

# Every link in the bundle leads to a file inside it: a framework or plugin folder linked to a
# Qt elsewhere passes every path test, and dyld loads that Qt.
while IFS= read -r -d '' link; do
    target=$(physical "$link")
    if [[ -z "$target" ]]; then
        fault "$link is a link that leads nowhere"
    elif ! inside_bundle "$target"; then
        fault "$link is a link to $target, outside the bundle"
    fi
done < <(find "$contents" -type l -print0 2>/dev/null)

# The program's LC_RPATH entries, "ARCH<tab>PATH" a line, read once: every file's @rpath may
# fall back on them. (Its own check below says so if otool cannot read them.)
program_rpaths=""
if [[ -f "$program" ]]; then
    for arch in $(lipo -archs "$program" 2>/dev/null || true); do
        listing=$(load_commands "$program" "$arch" 2>/dev/null) || continue
        while IFS=$'\t' read -r command target; do
            if [[ "$command" == LC_RPATH ]]; then
                program_rpaths="$program_rpaths$arch"$'\t'"$target"$'\n'
            fi
        done <<<"$listing"
    done
fi

# Every Mach-O file: universal, and loading only what the bundle or the system holds.
machos=0
while IFS= read -r -d '' file; do
    is_macho "$file" || continue
    machos=$((machos + 1))
    if ! archs=$(lipo -archs "$file") || [[ -z "${archs// /}" ]]; then
        fault "$file: lipo cannot read its architectures"
        continue
    fi
    [[ " $archs " == *" arm64 "* && " $archs " == *" x86_64 "* ]] ||
        fault "$file is built for $archs only"
    for arch in $archs; do
        check_loads "$file" "$arch"
    done
done < <(find "$contents/MacOS" "$contents/Frameworks" "$contents/PlugIns" -type f -print0 \
    2>/dev/null)
[[ -f "$program" ]] || fault "there is no program at $program"
((machos > 0)) || fault "no Mach-O file in the bundle"

if ((faults > 0)); then
    echo "$faults faults in $app" >&2
    exit 1
fi
echo "Checked: $app ($machos Mach-O files)"
