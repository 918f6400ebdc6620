#!/bin/sh
# Synthetic speech for the benchmarks that time a peer on a long file: a passage read by
# espeak-ng, repeated to SECONDS and written as 16-bit mono RIFF WAVE at RATE Hz.
#   usage: bench/speech_wav.sh OUT RATE SECONDS   (needs espeak-ng and sox, Debian packages)
set -eu
out=$1 rate=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
espeak-ng -v en+m3 -s 150 -w "$work/a.wav" "The north wind and the sun were disputing which was \
the stronger, when a traveler came along wrapped in a warm cloak. They agreed that the one who \
first succeeded in making the traveler take his cloak off should be considered stronger than the \
other. Then the north wind blew as hard as he could, but the more he blew the more closely did the \
traveler fold his cloak around him; and at last the north wind gave up the attempt. Then the sun \
shined out warmly, and immediately the traveler took off his cloak. And so the north wind was \
obliged to confess that the sun was the stronger of the two."
sox "$work/a.wav" -c 1 -e signed-integer -b 16 "$work/r.wav" rate "$rate"
# The passage lasts about 30 s: enough copies for the length asked.
copies=$(awk -v s="$seconds" 'BEGIN { print int(s / 20) + 1 }')
set --
for i in $(seq "$copies"); do set -- "$@" "$work/r.wav"; done
sox "$@" "$out" trim 0 "$seconds"
