#!/bin/sh
# The whole vk27-cli formants (reading the file included) of ten minutes of 16 kHz speech on one
# core (CORE, default 0) beside praat's "To Formant (burg)" on another (PRAAT_CORE, default 1), in
# the same run:
#   bench/spectral/praat_formants_cli.sh BUILD_DIR
# The speech is the voice fixture of tests/fixtures/timedomain repeated to ten minutes. Praat's
# settings: 5 formants up to 5500 Hz, 25 ms windows, its default time step (6.25 ms). Prints the
# best of three runs of each: our whole command, praat's analysis alone (the file already read)
# and praat's whole process, and our advantage over praat's analysis.
set -eu
build=${1:?usage: praat_formants_cli.sh BUILD_DIR}
command -v praat >/dev/null || { echo "praat is not installed (Debian package praat)" >&2; exit 1; }
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sox $(for i in $(seq 300); do echo "$root/tests/fixtures/timedomain/voice_16k.wav"; done) "$dir/speech.wav" trim 0 600
cat >"$dir/time.praat" <<'PRAAT'
form Time
    sentence File
endform
sound = Read from file: file$
stopwatch
formant = To Formant (burg): 0, 5, 5500, 0.025, 50
t = stopwatch
writeInfoLine: fixed$(t, 3)
PRAAT
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -n 1; }
best() { printf '%s\n' "$@" | sort -n | head -n 1; }
ours= analysis= whole=
for run in 1 2 3; do
    ours="$ours $(seconds taskset -c "${CORE:-0}" "$build/shell/cli/vk27-cli" formants "$dir/speech.wav")"
    analysis="$analysis $(taskset -c "${PRAAT_CORE:-1}" praat --run "$dir/time.praat" "$dir/speech.wav")"
    whole="$whole $(seconds taskset -c "${PRAAT_CORE:-1}" praat --run "$dir/time.praat" "$dir/speech.wav")"
done
o=$(best $ours) a=$(best $analysis) w=$(best $whole)
echo "vk27-cli formants: $o s; praat To Formant (burg): $a s analysis, $w s whole"
echo "praat's analysis / ours: $(echo "$a / $o" | bc -l | cut -c1-4)"
