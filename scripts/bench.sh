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

# Instructions to first paint, which hold still on a busy machine where times do not.
if command -v valgrind >/dev/null; then
    size=$(QT_QPA_PLATFORM=offscreen "$bin/first_paint_installer" | sed -n 's/^painted //p')
    instructions() {
        QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file=/dev/null \
            "$bin/$1" "${@:2}" 2>&1 >/dev/null | sed -n 's/.*Collected : *//p'
    }
    window=$(instructions first_paint_installer)
    texts=$(instructions first_paint_text "$size")
    bare=$(instructions first_paint_bare "$size")
    awk -v w="$window" -v t="$texts" -v b="$bare" 'BEGIN {
        printf "%-34s %11.1f M %11.1f M %7.2f   goal <= 1.10\n", "instructions, vs its texts", w / 1e6, t / 1e6, w / t
        printf "%-34s %11.1f M %11.1f M %7.2f\n", "instructions, vs a bare window", w / 1e6, b / 1e6, w / b
    }'
else
    echo "(valgrind is not installed: no instruction counts)"
fi
"$bin/bench_install" "$((runs * 15))"
"$bin/bench_validation"
