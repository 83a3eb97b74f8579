#!/usr/bin/env bash
# Builds in Release mode and prints the figures: each median beside its floor, measured in the
# same run, and their ratio. Usage: scripts/bench.sh [RUNS, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-20}"
# Qt wants a private runtime folder; give it one rather than a warning per program.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
scripts/ensure-packages.sh build
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBRIMO_BENCH=ON -DBRIMO_BUILD_TESTS=OFF \
    >/dev/null
cmake --build build-release --parallel "$(nproc)" >/dev/null
bin=build-release/bin

printf '%-34s %13s %13s %7s\n' figure median floor ratio
"$bin/bench_startup" "$runs" "$bin"
"$bin/bench_install" "$((runs * 15))"
"$bin/bench_validation"
