#!/bin/sh
# Both jitter trackers beside praat's "To PointProcess (periodic, cc)" with "Get jitter (local)"
# and "Get shimmer (local)" on the same speech, one core each, in one run: input samples per
# second of each, and the values both give.
# Usage: sh praat_jitter.sh BENCH_BINARY [WAV] (WAV: mono 16-bit; made when not given: 60 s of
# synthetic speech at 48 kHz from espeak-ng and sox). VK27_CORE_A and VK27_CORE_B choose the two
# cores (0 and 1 unless set). Needs praat, sox and, without WAV, espeak-ng (Debian packages).
set -eu
bench=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
a=${VK27_CORE_A:-0}
b=${VK27_CORE_B:-1}

if [ $# -ge 2 ]; then
    wav=$2
else
    sh "$(dirname "$0")/../speech_wav.sh" "$work/speech.wav" 48000 60
    wav=$work/speech.wav
fi

cat >"$work/jitter.praat" <<'PRAAT'
form Jitter
    sentence file
endform
sound = Read from file: file$
n = Get number of samples
best = 1e9
for i to 3
    selectObject: sound
    stopwatch
    points = To PointProcess (periodic, cc): 50, 800
    jitter = Get jitter (local): 0, 0, 0.0001, 0.02, 1.3
    selectObject: sound, points
    shimmer = Get shimmer (local): 0, 0, 0.0001, 0.02, 1.3, 1.6
    t = stopwatch
    removeObject: points
    if t < best
        best = t
    endif
endfor
writeInfoLine: "praat To PointProcess (periodic, cc) + jitter + shimmer: samples/s ", fixed$(n / best, 0),
... "  jitter (local) % ", fixed$(100 * jitter, 2), "  shimmer (local) % ", fixed$(100 * shimmer, 2)
PRAAT

taskset -c "$a" praat --run "$work/jitter.praat" "$wav"
VK27_BENCH_WAV=$wav taskset -c "$b" "$bench" --benchmark_filter=BM_JitterFile \
    --benchmark_format=csv 2>/dev/null >"$work/bench.csv"
awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) { if ($i == "items_per_second") c = i; if ($i == "\"jit%_avg\"") j = i } }
    /BM_JitterFile/ { gsub(/"/, "", $1); printf "%s: samples/s %.0f  %%jit (5 tokens, average) %.2f\n", $1, $c, $j }' \
    "$work/bench.csv"
