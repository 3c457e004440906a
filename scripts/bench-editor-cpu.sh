#!/usr/bin/env bash
# What an open editor costs: builds the VST3 bundle and corvane_editor_cpu, which loads the bundle
# as a host does, opens the editor in a window (a virtual display when there is none) and plays
# 10 s in real time with ten bands. Prints the CPU spent outside the audio callback and exits with
# 1 when it is more than 10 % of one core.
#   scripts/bench-editor-cpu.sh [seconds] [--minimised]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds="${1:-10}"
build_dir="$repo_root/build"

if [ ! -f "$build_dir/build.ninja" ]; then
    configure_build "$build_dir" Release
fi
cmake --build "$build_dir" -j 2 --target Corvane_VST3 corvane_editor_cpu >/dev/null

program="$build_dir/bench/corvane_editor_cpu_artefacts/Release/corvane_editor_cpu"
bundle="$build_dir/Corvane_artefacts/Release/VST3/Corvane.vst3"
report="$(mktemp)"
trap 'rm -f "$report"' EXIT

run_with_display "$program" --vst3="$bundle" --seconds="$seconds" --bands=10 "${@:2}" | tee "$report"

awk '/outside the audio callback/ { v = $(NF - 4) } END {
    ok = v != "" && v + 0 <= 10
    printf "Target: at most 10 %% of one core outside the audio callback: %s\n", ok ? "met" : "MISSED"
    exit ok ? 0 : 1
}' "$report"
