#!/bin/sh
# The well-known tool beside filters_bench: sox's 2-pole high-pass at 50 Hz over the same
# amount of audio (2^20 samples of white noise at 44.1 kHz), best of five runs.
#   usage: bench/filters/sox_highpass.sh [samples]
exec "$(dirname "$0")/../sox_best.sh" "sox highpass 50" "${1:-1048576}" highpass 50
