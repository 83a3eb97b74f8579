#!/usr/bin/env bash
# On a Mac (the workflow's runner): installs Qt for macOS with aqtinstall, both at pinned
# versions, into DIR, unless a Qt with macdeployqt is there already (a restored cache); checks
# that it has Qt's Russian texts; tells the workflow where it is (QT_ROOT_DIR).
# Usage: scripts/install-qt-macos.sh QT_VERSION DIR
# Runs under macOS's /bin/bash 3.2.
set -euo pipefail

# aqtinstall, from the Python package index, at a version that does not move.
aqtinstall_version=3.3.0

version="${1:?usage: $0 QT_VERSION DIR}"
dir="${2:?usage: $0 QT_VERSION DIR}"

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

if ! root=$(installed); then
    python3 -m venv "$dir/aqtinstall"
    "$dir/aqtinstall/bin/python" -m pip install --quiet "aqtinstall==$aqtinstall_version"
    "$dir/aqtinstall/bin/aqt" install-qt mac desktop "$version" clang_64 --outputdir "$dir"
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
