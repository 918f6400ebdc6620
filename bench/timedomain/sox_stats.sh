#!/bin/sh
# The well-known tool beside BM_RMS of timedomain_bench: sox's "stats" (which also keeps a
# windowed RMS level) over the same amount of audio (2^20 samples of white noise, 44.1 kHz, one
# channel, 32-bit float), best of five runs on one core. Prints samples per second.
#   usage: bench/timedomain/sox_stats.sh [samples]
set -eu
samples=${1:-1048576}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sox -n -r 44100 -c 1 -e floating-point -b 32 "$dir/noise.wav" synth "${samples}s" whitenoise
best=""
for run in 1 2 3 4 5; do
    start=$(date +%s%N)
    sox "$dir/noise.wav" -n stats 2>/dev/null
    end=$(date +%s%N)
    ns=$((end - start))
    if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
done
# Includes sox's start-up and file reading: a fair bound on what a user waits for.
echo "sox stats: $samples samples in $((best / 1000)) us: $((samples * 1000 / (best / 1000))) k samples/s"
