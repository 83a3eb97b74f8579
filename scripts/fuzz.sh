#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while, then prints what each did.
# Usage: scripts/fuzz.sh [SECONDS per target, default 60] | scripts/fuzz.sh --runs N
# Exits non-zero when a target found a crash; the input is kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time="${1:-60}")
if [[ "${1:-}" == --runs ]]; then
    limit=(-runs="${2:?--runs needs a number}")
fi

scripts/ensure-packages.sh fuzz
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DBRIMO_FUZZ=ON -DBRIMO_BUILD_TESTS=OFF >/dev/null
targets=(manifest_reader validate check_existing_manifest uri)
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/artifacts
found=0
rows=()
for target in "${targets[@]}"; do
    # A working corpus of its own: the committed seeds and the manifest this build ships; for
    # the URI parser, the committed URIs.
    corpus="build-fuzz/corpus/$target"
    mkdir -p "$corpus"
    case $target in
    uri) cp fuzz/uri-corpus/* "$corpus/"; dict=fuzz/uri.dict ;;
    *) cp fuzz/corpus/* build-fuzz/bin/manifest.xml "$corpus/"; dict=fuzz/manifest.dict ;;
    esac
    log="build-fuzz/$target.log"
    set +e
    "build-fuzz/bin/fuzz_$target" "${limit[@]}" -rss_limit_mb=2048 -timeout=10 \
        -dict="$dict" -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$target-" "$corpus" >"$log" 2>&1
    status=$?
    set -e
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    edges=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
    crashes=$(find build-fuzz/artifacts -name "$target-*" | wc -l)
    if ((status != 0 || crashes > 0)); then
        found=1
        tail -40 "$log"
    fi
    rows+=("$(printf '%-26s %12s %8s %8s %6s' "$target" "${execs:-?}" "${edges:-?}" "$crashes" "$status")")
done

printf '%-26s %12s %8s %8s %6s\n' target execs edges crashes exit
printf '%s\n' "${rows[@]}"
exit "$found"
