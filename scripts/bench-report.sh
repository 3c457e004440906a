#!/usr/bin/env bash
# Runs the processBlock benchmarks with repetitions (interleaved at random, so a drifting machine
# speed spreads over all of them) and prints the medians and the cost ratios
# against the reference kernel. Exits with 1 if a ratio or the heap misses its target.
#   scripts/bench-report.sh [repetitions] [minimum seconds per repetition]
# Uses (and if needed builds) build/bench/corvane_bench, a Release build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

repetitions="${1:-9}"
min_time="${2:-0.5}"
build_dir="$repo_root/build"
bench="$build_dir/bench/corvane_bench"

if [ ! -f "$build_dir/build.ninja" ]; then
    configure_build "$build_dir" Release
fi
cmake --build "$build_dir" -j 2 --target corvane_bench >/dev/null

json="$(mktemp)"
trap 'rm -f "$json"' EXIT

# The library prints a warning about its own debug build on stderr; keep stdout clean JSON.
"$bench" --benchmark_filter='^(ReferenceKernel|ProcessBlock|SpectrumAnalyser|PreparedInstanceHeap)' \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_min_time="$min_time" --benchmark_format=json >"$json" 2>/dev/null

median() # run name prefix, counter
{
    jq -r --arg name "$1" --arg counter "$2" \
        '.benchmarks[] | select(.aggregate_name == "median" and (.run_name | startswith($name))) | .[$counter]' "$json"
}

kernel=$(median ReferenceKernel10Bands ns_per_frame)
one=$(median ProcessBlock1Band/ ns_per_frame)
ten=$(median ProcessBlock10Bands/ ns_per_frame)
gliding=$(median ProcessBlock10BandsGliding ns_per_frame)
idle=$(median ProcessBlockNoActiveBands ns_per_frame)
analyser=$(median SpectrumAnalyserOnly ns_per_frame)
heap=$(median PreparedInstanceHeap heap_bytes)
bypassed=$(median ProcessBlock1BandBypassed ns_per_frame)
solo=$(median ProcessBlock10BandsMonitored/0 ns_per_frame)
listen=$(median ProcessBlock10BandsMonitored/1 ns_per_frame)

echo "Medians of $repetitions repetitions, thread CPU time, 48 kHz, 512-sample blocks, stereo + stereo sidechain"
for row in "ReferenceKernel10Bands:$kernel" "ProcessBlock1Band:$one" "ProcessBlock10Bands:$ten" \
    "ProcessBlock10BandsGliding:$gliding" "ProcessBlockNoActiveBands:$idle" "SpectrumAnalyserOnly:$analyser" \
    "ProcessBlock1BandBypassed:$bypassed" "ProcessBlock10BandsSolo:$solo" "ProcessBlock10BandsListen:$listen"; do
    awk -v name="${row%%:*}" -v ns="${row#*:}" \
        'BEGIN { printf "  %-28s %9.1f ns/frame   real-time factor %7.1f\n", name, ns, 1e9 / 48000 / ns }'
done

awk -v kernel="$kernel" -v ten="$ten" -v gliding="$gliding" -v idle="$idle" -v analyser="$analyser" -v heap="$heap" \
    -v one="$one" -v bypassed="$bypassed" -v solo="$solo" -v listen="$listen" '
function verdict(ok) { return ok ? "met" : "MISSED" }
BEGIN {
    bands = ten - analyser
    r1 = ten / kernel; r2 = gliding / kernel; r3 = analyser / bands
    printf "Ratios\n"
    printf "  10 bands / kernel             %5.2f  (target <= 0.50: %s; without the analysis %.2f)\n", r1, verdict(r1 <= 0.5), bands / kernel
    printf "  10 bands gliding / kernel     %5.2f  (target <= 0.80: %s)\n", r2, verdict(r2 <= 0.8)
    printf "  no active band                %5.1f ns/frame (target <= 12: %s)\n", idle, verdict(idle <= 12)
    printf "  analysis / 10-band engine     %5.1f %% (target <= 20 %%: %s)\n", 100 * r3, verdict(r3 <= 0.2)
    # One band costs what one band adds to the idle engine; a bypassed one must cost less, and
    # solo or listen at most that much on top of ten bands.
    band = one - idle; monitor = (solo > listen ? solo : listen) - ten
    printf "  one band bypassed / active    %5.2f  (target < 1: %s)\n", (bypassed - idle) / band, verdict(bypassed < one)
    printf "  solo or listen / one band     %5.2f  (target <= 1: %s)\n", monitor / band, verdict(monitor <= band)
    printf "Heap of one prepared instance   %.3f MiB (target <= 2 MiB: %s)\n", heap / 1048576, verdict(heap <= 2097152)
    exit (r1 <= 0.5 && r2 <= 0.8 && idle <= 12 && r3 <= 0.2 && heap <= 2097152 && bypassed < one && monitor <= band) ? 0 : 1
}'
