#!/bin/sh
# A well-known tool beside our benchmarks: sox running one effect over white noise (44.1 kHz,
# one channel, 32-bit float), output discarded, best of five runs. Prints samples per second.
# It includes sox's start-up and file reading: a fair bound on what a user waits for.
#   usage: bench/sox_best.sh LABEL SAMPLES EFFECT [ARGS...]
set -eu
label=$1
samples=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sox -n -r 44100 -c 1 -e floating-point -b 32 "$dir/noise.wav" synth "${samples}s" whitenoise 2>/dev/null
best=""
for run in 1 2 3 4 5; do
    start=$(date +%s%N)
    sox "$dir/noise.wav" -n "$@" 2>/dev/null
    end=$(date +%s%N)
    ns=$((end - start))
    if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
done
echo "$label: $samples samples in $((best / 1000)) us: $((samples * 1000 / (best / 1000))) k samples/s"
