#!/bin/sh
# The whole vk27-cli spectrogram (file read, 16384 columns of 512 rows, PNG written) of 32.768 s of
# 16 kHz speech on one core (CORE, default 0) beside praat's "To Spectrogram" at the same frame
# count on another (PRAAT_CORE, default 1), in the same run:
#   bench/spectral/praat_spectrogram_cli.sh BUILD_DIR
# The speech is the voice fixture of tests/fixtures/timedomain repeated. Praat's settings: its
# defaults (5 ms Gaussian window, 0-5000 Hz, 20 Hz step) with a 2 ms time step; praat draws no
# picture. Prints the best of five runs of each: our whole command, praat's analysis alone (the file
# already read) and praat's whole process, how many times faster ours is than each, and the size
# of our PNG.
build=${1:?usage: praat_spectrogram_cli.sh BUILD_DIR}
. "$(dirname "$0")/praat_beside.sh"
praat_setup 32.768 'To Spectrogram: 0.005, 5000, 0.002, 20, "Gaussian"'
praat_compare 5 "vk27-cli spectrogram" "praat To Spectrogram" \
    "$build/shell/cli/vk27-cli" spectrogram "$dir/speech.wav" --png "$dir/speech.png" --width 16384
echo "PNG: $(stat -c %s "$dir/speech.png") bytes"
