#!/usr/bin/env bash
# Installs what is missing, checks that every source is formatted, both GitHub workflows are valid
# and no folder of src/ includes one that includes it back, builds, and runs every test through
# CTest; then the tests built as on a Mac (the cases that need Linux switched off) and, from that
# build, every source the Mac build compiles compiled for macOS (syntax only, against
# ../shared/macos-headers); the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of every fuzz target (FUZZ_SECONDS each, default 60), the
# Debian package checked as installed, and one quick round of the benchmarks. With --suite: only the
# build and the suite (CTest), the first step.
set -euo pipefail
cd "$(dirname "$0")/.."

suite_only=false
case "${1:-}" in
--suite) suite_only=true ;;
"") ;;
*) echo "usage: $0 [--suite]" >&2; exit 2 ;;
esac

scripts/ensure-packages.sh test
jobs=$(nproc)

if $suite_only; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DBRIMO_BENCH=ON
    cmake --build build --parallel "$jobs"
    exec ctest --test-dir build --output-on-failure --parallel "$jobs"
fi

echo "== Formatting: every source as clang-format writes it"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h' '*.mm'
else
    find src tests fuzz bench tools \( -name '*.cpp' -o -name '*.h' -o -name '*.mm' \) -print0
fi | xargs -0 clang-format --dry-run --Werror

echo "== The layers of src/: no folder or file includes one that includes it back"
python3 scripts/check-include-circles.py

echo "== The GitHub workflows"
command -v npx >/dev/null || scripts/ensure-packages.sh node
for workflow in .github/workflows/*.yml; do
    npx --yes @action-validator/cli@0.6.0 "$workflow"
    echo "valid: $workflow"
done

# Every target, the benchmark programs included, so that none rots unbuilt.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DBRIMO_BENCH=ON
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs"

echo "== The tests as a Mac builds them: the cases that need Linux skip"
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Debug -DBRIMO_LINUX_TESTS=OFF -DBRIMO_BENCH=ON
cmake --build build-portable --parallel "$jobs"
ctest --test-dir build-portable --output-on-failure --parallel "$jobs"

echo "== What the Mac build compiles, compiled for macOS against Apple's published headers"
python3 scripts/check-macos-compile.py build-portable

echo "== The suite again, under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBRIMO_SANITIZE=ON
cmake --build build-asan --parallel "$jobs"
ctest --test-dir build-asan --output-on-failure --parallel "$jobs"

echo "== Fuzzing smoke run"
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"

echo "== The Debian package, unpacked and started"
scripts/package.sh

echo "== The benchmarks, one quick round: figures only, nothing judged on time"
scripts/bench.sh 1
