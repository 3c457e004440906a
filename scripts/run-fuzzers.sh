#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UBSan) in build-fuzz/ and runs each
# for a fixed time from its seed corpus in tests/fuzz/corpus/. New inputs go to a scratch corpus
# (build-fuzz/corpus/), findings to build-fuzz/findings/; the script fails on the first finding.
#   scripts/run-fuzzers.sh [seconds per target, default 60] [target ...]
# Targets: state preset_file settings_file audio_file (all by default). For a long local run:
#   scripts/run-fuzzers.sh 1800
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$repo_root/scripts/install-deps.sh"

seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(state preset_file settings_file audio_file)
fi

build_dir="$repo_root/build-fuzz"
configure_build "$build_dir" RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCORVANE_BUILD_FUZZERS=ON -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCHMARKS=OFF \
    -DCORVANE_BUILD_HOST_TESTS=OFF
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]/#/corvane_fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$repo_root/tests/ubsan.supp"

for target in "${targets[@]}"; do
    corpus="$build_dir/corpus/$target"
    findings="$build_dir/findings/$target"
    mkdir -p "$corpus" "$findings"
    echo "Fuzzing $target for $seconds s"
    "$build_dir/tests/fuzz/corvane_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=1048576 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "$repo_root/tests/fuzz/corpus/$target"
done
