#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs and that are not installed yet.
# Usage: scripts/ensure-packages.sh build|test|run|try|fuzz|package|node
set -euo pipefail

build=(build-essential cmake qt6-base-dev qt6-base-dev-tools qt6-translations-l10n)
case "${1:-build}" in
    build) wanted=("${build[@]}") ;;
    test) wanted=("${build[@]}" libxml2-utils clang clang-format libclang-rt-14-dev libc++-14-dev
                   lld llvm libboost-url1.81-dev strace dpkg-dev fonts-dejavu-core fuse3
                   python3-pyfuse3 xvfb xauth dbus-daemon at-spi2-core python3-pyatspi
                   gir1.2-atspi-2.0 xclip xdotool) ;;
    fuzz) wanted=("${build[@]}" clang libclang-rt-14-dev libboost-url1.81-dev) ;;
    package) wanted=("${build[@]}" dpkg-dev strace) ;;
    run) wanted=("${build[@]}" xvfb xauth x11-utils imagemagick) ;;
    # The trial drives the window as the window scenarios do.
    try) wanted=("${build[@]}" xvfb xauth imagemagick dbus-daemon at-spi2-core python3-pyatspi
                 gir1.2-atspi-2.0 xclip xdotool) ;;
    node) wanted=(nodejs npm) ;;
    *) echo "usage: $0 build|test|run|try|fuzz|package|node" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
((EUID == 0)) || sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
