#!/bin/sh
# The built-in epoch finder beside praat's "To Pitch (ac)" (75-600 Hz) on the same speech, one
# core each, in one run: input samples per second of both.
# Usage: sh compare_praat.sh BENCH_BINARY [WAV] (WAV: 16-bit mono PCM with a plain 44-byte
# header; made when not given: 10 minutes of synthetic speech at 16 kHz from espeak-ng and sox).
# VK27_CORE_A and VK27_CORE_B choose the two cores (0 and 1 unless set).
# Needs praat, sox and, without WAV, espeak-ng (Debian packages).
set -eu
bench=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
a=${VK27_CORE_A:-0}
b=${VK27_CORE_B:-1}

if [ $# -ge 2 ]; then
    wav=$2
else
    sh "$(dirname "$0")/../speech_wav.sh" "$work/speech.wav" 16000 600
    wav=$work/speech.wav
fi

cat >"$work/pitch.praat" <<'PRAAT'
form Pitch
    sentence file
endform
Read from file: file$
n = Get number of samples
t0 = stopwatch
To Pitch (ac): 0, 75, 15, "no", 0.03, 0.45, 0.01, 0.35, 0.14, 600
t = stopwatch
writeInfoLine: fixed$(n / t, 0)
PRAAT

praat_rate=$(taskset -c "$a" praat --run "$work/pitch.praat" "$wav")
VK27_BENCH_WAV=$wav taskset -c "$b" "$bench" --benchmark_filter=BM_EpochsFile \
    --benchmark_format=csv 2>/dev/null >"$work/bench.csv"
finder_rate=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "items_per_second") c = i }
    /BM_EpochsFile/ { printf "%.0f", $c }' "$work/bench.csv")
echo "praat To Pitch (ac) samples/s: $praat_rate"
echo "built-in finder samples/s: $finder_rate"
awk -v f="$finder_rate" -v p="$praat_rate" 'BEGIN { printf "ratio: %.2f\n", f / p }'
