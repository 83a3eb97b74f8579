#!/usr/bin/env bash
# Installs what is missing, builds, and runs the installer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/ensure-packages.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug
cmake --build build --parallel "$(nproc)"
echo "Built. The installer window is not part of the build yet; the engine is tested by scripts/test.sh."
