#!/bin/sh
# praat's "To Formant (burg)" timed on the files the formant benchmark writes, beside its own rows:
#   bench/spectral/praat_formants.sh BUILD_DIR
# Prints, per file: frames, seconds for the analysis alone (the file already read), frames/s,
# samples/s and the median F1-F3 in Hz over 0.05 ... 9.95 s.
set -eu
build=${1:?usage: praat_formants.sh BUILD_DIR}
command -v praat >/dev/null || { echo "praat is not installed (Debian package praat)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
VK27_FORMANT_WAV_DIR="$dir" "$build/bench/spectral/spectral_bench" --benchmark_filter='BM_FrameStages/rate44k:0' >/dev/null 2>&1
cat >"$dir/time.praat" <<'PRAAT'
form Time
    sentence File
    positive Ceiling 5000
    positive Repeats 5
endform
sound = Read from file: file$
samples = Get number of samples
best = 1e9
for i to repeats
    selectObject: sound
    stopwatch
    formant = To Formant (burg): 0, 5, ceiling, 0.025, 50
    t = stopwatch
    if t < best
        best = t
    endif
    if i < repeats
        removeObject: formant
    endif
endfor
frames = Get number of frames
f1 = Get quantile: 1, 0.05, 9.95, "hertz", 0.5
f2 = Get quantile: 2, 0.05, 9.95, "hertz", 0.5
f3 = Get quantile: 3, 0.05, 9.95, "hertz", 0.5
appendInfoLine: file$, tab$, "frames=", frames, tab$, "s=", fixed$(best, 4), tab$,
... "frames/s=", fixed$(frames / best, 0), tab$, "samples/s=", fixed$(samples / best, 0), tab$,
... "F1-F3=", fixed$(f1, 1), "/", fixed$(f2, 1), "/", fixed$(f3, 1)
PRAAT
praat --run "$dir/time.praat" "$dir/vowel10k.wav" 5000 5
praat --run "$dir/time.praat" "$dir/vowel44k.wav" 5500 5
