#!/usr/bin/env bash
# Builds the Debian package of the installer in Release mode, then unpacks it into a temporary
# root and checks that the installed program finds its manifest, icon and Qt's Russian texts
# there.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/ensure-packages.sh package
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBRIMO_BUILD_TESTS=OFF >/dev/null
cmake --build build-release --parallel "$(nproc)" --target brimo-excel-installer
(cd build-release && cpack -G DEB >/dev/null)
deb=$(ls -t build-release/brimo-excel-installer_*.deb | head -1)
echo "Package: $deb ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb --info "$deb" | sed -n 's/^ \(Version\|Depends\|Installed-Size\):/  \1:/p'

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
program="$root/usr/bin/brimo-excel-installer"
# Run the unpacked program for a moment, in a throw-away home, and see which files it opens.
mkdir -p "$root/home" "$root/runtime"
chmod 700 "$root/runtime"
HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" QT_QPA_PLATFORM=offscreen \
    timeout 5 strace -f -e trace=openat -o "$root/trace" "$program" || true
for resource in manifest.xml AppIcon.png qtbase_ru.qm; do
    if ! grep -qE "\"$root/usr/share/brimo-excel-installer/$resource\", O_RDONLY.*= [0-9]+$" \
        "$root/trace"; then
        echo "The installed program did not open $resource from /usr/share/brimo-excel-installer" >&2
        exit 1
    fi
done
cmp "$root/usr/share/brimo-excel-installer/manifest.xml" build-release/bin/manifest.xml
echo "The installed program finds its manifest, icon and Qt's Russian texts in" \
    "/usr/share/brimo-excel-installer."
