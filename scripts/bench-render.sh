#!/usr/bin/env bash
# Throughput of corvane-render: renders a generated 60 s stereo file through ten active bands and
# prints seconds of audio per second of wall-clock time (best of a few runs), then a batch of eight
# such files with --jobs 1 and --jobs 2 and how the second scales on the first.
#   scripts/bench-render.sh [build folder] [runs]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="${1:-$repo_root/build}"
runs="${2:-3}"
tool="$build_dir/tools/corvane-render"

if [ ! -x "$tool" ]; then
    cmake --build "$build_dir" -j "$jobs" --target corvane-render
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

seconds=60
"$tool" --quiet --generate-demo "$work/input.wav" --seconds "$seconds"

# Ten bands spread over the spectrum, every one compressing part of the time.
settings=()
frequencies=(60 120 250 500 1000 2000 3500 5000 8000 12000)
for band in $(seq 1 10); do
    settings+=(--set "band${band}_active=1" --set "band${band}_frequency=${frequencies[$((band - 1))]}"
               --set "band${band}_width=1" --set "band${band}_threshold=-30" --set "band${band}_ratio=3")
done

best_of() # label, command...: runs the command $runs times, leaves the shortest wall time in $best
{
    local label="$1" start end elapsed
    shift
    best=""
    for run in $(seq 1 "$runs"); do
        start=$(date +%s.%N)
        "$@"
        end=$(date +%s.%N)
        elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
        echo "$label, run $run: $(printf '%.3f' "$elapsed") s"
        if [ -z "$best" ] || awk -v e="$elapsed" -v b="$best" 'BEGIN { exit !(e < b) }'; then
            best="$elapsed"
        fi
    done
}

best_of "one file" "$tool" --quiet --force --block 512 "${settings[@]}" "$work/input.wav" "$work/output.wav"

printf 'corvane-render throughput: %.1f s of audio per second (%d s stereo, 44.1 kHz, 10 bands, block 512, best of %d)\n' \
    "$(awk -v s="$seconds" -v b="$best" 'BEGIN { print s / b }')" "$seconds" "$runs"

# A batch of eight files, one job at a time and two at once.
batch=()
for i in $(seq 1 8); do
    cp "$work/input.wav" "$work/batch$i.wav"
    batch+=("$work/batch$i.wav")
done
mkdir -p "$work/out"
best_of "8 files, --jobs 1" "$tool" --quiet --force --jobs 1 --block 512 "${settings[@]}" "${batch[@]}" -o "$work/out"
one_job="$best"
best_of "8 files, --jobs 2" "$tool" --quiet --force --jobs 2 --block 512 "${settings[@]}" "${batch[@]}" -o "$work/out"
two_jobs="$best"
printf 'batch of 8: %.1f s/s with --jobs 1, %.1f s/s with --jobs 2 (x%.2f)\n' \
    "$(awk -v b="$one_job" -v s="$seconds" 'BEGIN { print 8 * s / b }')" \
    "$(awk -v b="$two_jobs" -v s="$seconds" 'BEGIN { print 8 * s / b }')" \
    "$(awk -v a="$one_job" -v b="$two_jobs" 'BEGIN { print a / b }')"
