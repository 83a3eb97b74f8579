#!/usr/bin/env bash
# Installs what is missing, checks that every source is formatted, builds, and runs every test
# through CTest; then the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
# and a short run of every fuzz target (FUZZ_SECONDS each, default 60), and the Debian package
# checked as installed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/ensure-packages.sh test
jobs=$(nproc)

echo "== Formatting: every source as clang-format writes it"
git ls-files -z -- '*.cpp' '*.h' '*.mm' | xargs -0 clang-format --dry-run --Werror

cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure

echo "== The suite again, under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBRIMO_SANITIZE=ON
cmake --build build-asan --parallel "$jobs"
ctest --test-dir build-asan --output-on-failure

echo "== Fuzzing smoke run"
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"

echo "== The Debian package, unpacked and started"
scripts/package.sh
