// vk27-cli spectrum: the spectrum slice of one channel between two times.
#pragma once

#include "shell/cli/CliOptions.h"
#include "wavefile/GetWave.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

inline constexpr TCliSyntax kSpectrumSyntax{
    "spectrum", "FILE --from MS --to MS [--kind window|lpc|lta] [--post DCT|Mmt|avg] [--channel N] [--table]",
    "spectrum of a stretch, as the spectrum window copies it, or its bins"};

/// FILE --from MS --to MS [--kind window|lpc|lta] [--post DCT|Mmt|avg] [--channel N] [--table]:
/// places the cursors as `readout` does and analyses the channel (1 unless given) between them
/// with the spectrum window's defaults (pre-emphasis on, 20 ms windows for lta, the order the
/// sampling rate in kHz plus 2 for lpc): window is the Hamming spectrum of the selection (its
/// first 1024 samples), lpc the all-pole envelope, lta the average of half-overlapping Hamming
/// windows. --post adds the cosine coefficients, the moments with their fitted curve, or the band
/// levels per kilohertz (lpc takes none). Prints the result text exactly as the window copies
/// it (CR LF line ends), or with --table one line "Hz<TAB>dB" per bin 0 ... 512 of the curve.
/// Exit code 0 when done, 1 when the file is not a sound file, 2 for wrong arguments.
int RunSpectrum(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                const TWaveReadEnv& env);
int RunSpectrum(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
