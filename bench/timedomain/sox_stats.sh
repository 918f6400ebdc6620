#!/bin/sh
# The well-known tool beside BM_RMS of timedomain_bench: sox's "stats" (which also keeps a
# windowed RMS level) over the same amount of audio (2^20 samples of white noise at 44.1 kHz),
# best of five runs; run it on one core (taskset -c N) as the benchmark is.
#   usage: bench/timedomain/sox_stats.sh [samples]
exec "$(dirname "$0")/../sox_best.sh" "sox stats" "${1:-1048576}" stats
