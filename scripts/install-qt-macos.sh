#!/usr/bin/env bash
# On a Mac (the workflow's runner): installs Qt for macOS with aqtinstall, both at pinned
# versions, into DIR, unless a Qt with macdeployqt is there already (a restored cache); checks
# that it has Qt's Russian texts; tells the workflow where it is (QT_ROOT_DIR). With
# --installed-only it installs nothing and fails where no Qt is there: the release job, which
# holds the signing secrets, runs nothing from a package registry.
# Usage: scripts/install-qt-macos.sh [--installed-only] QT_VERSION DIR
# aqtinstall runs under the python3 first on PATH, which the workflow pins. Runs under macOS's
# /bin/bash 3.2.
set -euo pipefail

# aqtinstall, from the Python package index, at a version that does not move.
aqtinstall_version=3.3.0

usage="usage: $0 [--installed-only] QT_VERSION DIR"
installed_only=false
if [[ "${1:-}" == --installed-only ]]; then
    installed_only=true
    shift
fi
version="${1:?$usage}"
dir="${2:?$usage}"

installed() {
    local candidate
    for candidate in "$dir/$version"/*; do
        if [[ -x "$candidate/bin/macdeployqt" ]]; then
            echo "$candidate"
            return 0
        fi
    done
    return 1
}

root=$(installed) || root=""
if [[ -z "$root" ]] && $installed_only; then
    echo "::error::No Qt $version with macdeployqt under $dir/$version: it comes from the bundle job's cache of this run, and this job installs nothing from a package registry beside its secrets. Run the whole workflow again, so that the bundle job saves it."
    exit 1
fi
if [[ -z "$root" ]]; then
    # aqtinstall's own environment stays outside DIR, which is cached for the release job: that
    # job gets Qt alone.
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    venv="$scratch/aqtinstall"
    python3 -m venv "$venv"
    "$venv/bin/python" -m pip install --quiet "aqtinstall==$aqtinstall_version"
    "$venv/bin/aqt" install-qt mac desktop "$version" clang_64 --outputdir "$dir"
    root=$(installed) || {
        echo "::error::aqtinstall $aqtinstall_version installed no Qt $version with macdeployqt under $dir/$version"
        exit 1
    }
fi
if [[ ! -f "$root/translations/qtbase_ru.qm" ]]; then
    echo "::error::Qt $version in $root has no translations/qtbase_ru.qm: the Mac menus and standard buttons would be English. Install Qt's translations (the qttranslations module) too."
    exit 1
fi
echo "QT_ROOT_DIR=$root" >>"${GITHUB_ENV:-/dev/null}"
echo "Qt $version for macOS: $root (aqtinstall $aqtinstall_version)"
