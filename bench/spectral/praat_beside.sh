# Sourced by the praat_*_cli.sh scripts: a whole vk27-cli command on one core (CORE, default 0)
# beside a praat analysis on another (PRAAT_CORE, default 1), in the same run.
set -eu
command -v praat >/dev/null || { echo "praat is not installed (Debian package praat)" >&2; exit 1; }
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# praat_setup SECONDS ANALYSIS: $dir/speech.wav, the voice fixture of tests/fixtures/timedomain
# repeated to SECONDS, and $dir/time.praat, which reads it and prints the seconds ANALYSIS takes.
praat_setup() {
    sox $(for i in $(seq $(($(printf '%.0f' "$1") / 2 + 1))); do echo "$root/tests/fixtures/timedomain/voice_16k.wav"; done) \
        "$dir/speech.wav" trim 0 "$1"
    cat >"$dir/time.praat" <<PRAAT
form Time
    sentence File
endform
sound = Read from file: file\$
stopwatch
result = $2
t = stopwatch
writeInfoLine: fixed\$(t, 3)
PRAAT
}

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -n 1; }
best() { printf '%s\n' "$@" | sort -n | head -n 1; }

# praat_compare RUNS OURS PRAAT COMMAND...: the best of RUNS runs of COMMAND (labelled OURS) and of
# praat's analysis alone and whole process (labelled PRAAT), and how many times faster ours is.
praat_compare() {
    runs=$1 label=$2 praat_label=$3
    shift 3
    ours= analysis= whole=
    for run in $(seq "$runs"); do
        ours="$ours $(seconds taskset -c "${CORE:-0}" "$@")"
        analysis="$analysis $(taskset -c "${PRAAT_CORE:-1}" praat --run "$dir/time.praat" "$dir/speech.wav")"
        whole="$whole $(seconds taskset -c "${PRAAT_CORE:-1}" praat --run "$dir/time.praat" "$dir/speech.wav")"
    done
    o=$(best $ours) a=$(best $analysis) w=$(best $whole)
    echo "$label: $o s; $praat_label: $a s analysis, $w s whole"
    echo "praat's analysis / ours: $(echo "$a / $o" | bc -l | cut -c1-4); praat's whole / ours: $(echo "$w / $o" | bc -l | cut -c1-4)"
}
