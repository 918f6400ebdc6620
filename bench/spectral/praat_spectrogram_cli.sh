#!/bin/sh
# The whole vk27-cli spectrogram (file read, 16384 columns of 512 rows, PNG written) of 32.768 s of
# 16 kHz speech on one core (CORE, default 0) beside praat's "To Spectrogram" at the same frame
# count on another (PRAAT_CORE, default 1), in the same run:
#   bench/spectral/praat_spectrogram_cli.sh BUILD_DIR
# The speech is the voice fixture of tests/fixtures/timedomain repeated. Praat's settings: its
# defaults (5 ms Gaussian window, 0-5000 Hz, 20 Hz step) with a 2 ms time step; praat draws no
# picture. Prints the best of five runs of each: our whole command, praat's analysis alone (the file
# already read) and praat's whole process, and how many times faster ours is than each.
set -eu
build=${1:?usage: praat_spectrogram_cli.sh BUILD_DIR}
command -v praat >/dev/null || { echo "praat is not installed (Debian package praat)" >&2; exit 1; }
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sox $(for i in $(seq 17); do echo "$root/tests/fixtures/timedomain/voice_16k.wav"; done) "$dir/speech.wav" trim 0 32.768
cat >"$dir/time.praat" <<'PRAAT'
form Time
    sentence File
endform
sound = Read from file: file$
stopwatch
spectrogram = To Spectrogram: 0.005, 5000, 0.002, 20, "Gaussian"
t = stopwatch
writeInfoLine: fixed$(t, 3)
PRAAT
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -n 1; }
best() { printf '%s\n' "$@" | sort -n | head -n 1; }
ours= analysis= whole=
for run in 1 2 3 4 5; do
    ours="$ours $(seconds taskset -c "${CORE:-0}" "$build/shell/cli/vk27-cli" spectrogram "$dir/speech.wav" \
        --png "$dir/speech.png" --width 16384)"
    analysis="$analysis $(taskset -c "${PRAAT_CORE:-1}" praat --run "$dir/time.praat" "$dir/speech.wav")"
    whole="$whole $(seconds taskset -c "${PRAAT_CORE:-1}" praat --run "$dir/time.praat" "$dir/speech.wav")"
done
o=$(best $ours) a=$(best $analysis) w=$(best $whole)
echo "vk27-cli spectrogram: $o s ($(stat -c %s "$dir/speech.png") bytes of PNG); praat To Spectrogram: $a s analysis, $w s whole"
echo "praat's analysis / ours: $(echo "$a / $o" | bc -l | cut -c1-4); praat's whole / ours: $(echo "$w / $o" | bc -l | cut -c1-4)"
