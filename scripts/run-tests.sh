#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and the whole test suite, and runs it with ctest.
#   scripts/run-tests.sh            Release build in build/
#   scripts/run-tests.sh --asan     Debug build with AddressSanitizer and UBSan in build-asan/
#   scripts/run-tests.sh --tsan     the thread stress test alone, built with ThreadSanitizer in build-tsan/
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$repo_root/scripts/install-deps.sh"

case "${1:-}" in
    "" | --asan | --tsan) ;;
    *)
        echo "usage: $0 [--asan | --tsan]" >&2
        exit 2
        ;;
esac

if [ "${1:-}" = "--tsan" ]; then
    build_dir="$repo_root/build-tsan"
    configure_build "$build_dir" RelWithDebInfo -DCORVANE_THREAD_SANITIZER=ON -DCORVANE_BUILD_BENCHMARKS=OFF \
        -DCORVANE_BUILD_HOST_TESTS=OFF
    cmake --build "$build_dir" -j "$jobs" --target corvane_stress_tests
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$repo_root/tests/tsan.supp"
    cd "$build_dir"
    ctest --output-on-failure -L stress
    exit
fi

if [ "${1:-}" = "--asan" ]; then
    build_dir="$repo_root/build-asan"
    configure_build "$build_dir" Debug -DCORVANE_SANITIZERS=ON -DCORVANE_BUILD_BENCHMARKS=OFF
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$repo_root/tests/ubsan.supp"
    export LSAN_OPTIONS="suppressions=$repo_root/tests/lsan.supp:print_suppressions=0"
else
    build_dir="$repo_root/build"
    configure_build "$build_dir" Release
fi

cmake --build "$build_dir" -j "$jobs"

cd "$build_dir"
run_with_display ctest --output-on-failure -j "$jobs"
