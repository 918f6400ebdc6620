#!/bin/sh
# The plots' first complete screen beside cat and sox reading the same files, one core each,
# in one run (warm page cache: the benchmark writes or finds the files, then every tool reads
# them from memory). sox reads the samples as raw words (the 1024-byte header counts as a few
# frames of noise), converts and discards them, as the plots' reader does.
#   bench/ui/plot_peers.sh [build folder] [core]
# VK27_BENCH_HOUR=1 adds the hour of 32 channels (4.6 GB in the temporary folder).
set -eu
build=${1:-build/release}
core=${2:-$(($(nproc) - 1))}
dir=${TMPDIR:-/tmp}/vk27_plot_bench

taskset -c "$core" "$build/bench/ui/ui_bench" --benchmark_filter='BM_FirstCompleteScreen' \
    --benchmark_counters_tabular=true

peer() { # label, command...
    label=$1
    shift
    /usr/bin/time -f "$label %e s, %M kB resident" taskset -c "$core" "$@"
}

for file in plot1.wav:1:16000 plot32.wav:32:16000 plot32_10min_20k.wav:32:20000 plot32_60min_20k.wav:32:20000; do
    name=${file%%:*}
    rest=${file#*:}
    channels=${rest%%:*}
    rate=${rest#*:}
    [ -f "$dir/$name" ] || continue
    echo "$name ($(du -m "$dir/$name" | cut -f1) MB):"
    peer "  cat FILE > /dev/null:" sh -c 'cat "$1" > /dev/null' sh "$dir/$name"
    peer "  sox FILE -n:" sox -t raw -r "$rate" -e signed -b 16 -c "$channels" "$dir/$name" -n
done
