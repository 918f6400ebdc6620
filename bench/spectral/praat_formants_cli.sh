#!/bin/sh
# The whole vk27-cli formants (reading the file included) of ten minutes of 16 kHz speech on one
# core (CORE, default 0) beside praat's "To Formant (burg)" on another (PRAAT_CORE, default 1), in
# the same run:
#   bench/spectral/praat_formants_cli.sh BUILD_DIR
# The speech is the voice fixture of tests/fixtures/timedomain repeated to ten minutes. Praat's
# settings: 5 formants up to 5500 Hz, 25 ms windows, its default time step (6.25 ms). Prints the
# best of three runs of each: our whole command, praat's analysis alone (the file already read)
# and praat's whole process, and our advantage over praat's analysis.
build=${1:?usage: praat_formants_cli.sh BUILD_DIR}
. "$(dirname "$0")/praat_beside.sh"
praat_setup 600 'To Formant (burg): 0, 5, 5500, 0.025, 50'
praat_compare 3 "vk27-cli formants" "praat To Formant (burg)" "$build/shell/cli/vk27-cli" formants "$dir/speech.wav"
