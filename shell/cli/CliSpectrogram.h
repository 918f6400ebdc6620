// vk27-cli spectrogram: the grey columns of the spectrogram engine over a file's channel as a PNG.
#pragma once

#include "shell/cli/CliOptions.h"
#include "wavefile/GetWave.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

inline constexpr TCliSyntax kSpectrogramSyntax{
    "spectrogram", "FILE --png OUT [--channel N] [--bw HZ] [--from MS --to MS] [--width PX] [--rows-exp E]",
    "spectrogram as a PNG"};

/// FILE --png OUT [--channel N] [--bw HZ] [--from MS --to MS] [--width PX] [--rows-exp E]:
/// computes WIDTH columns (default 800) between the two times after the channel's first sample
/// (default the whole channel; both or neither) with the engine's defaults (floor -72, 8 levels
/// per doubling, pre-emphasis 1.0), bandwidth HZ (default 300) and display exponent E (8 ... 12,
/// default 10), and writes them as an 8-bit greyscale PNG, lowest row at the bottom, kilohertz
/// marks included. Exit code 0 when written, 1 when the file gives no channel or OUT cannot be
/// written, 2 for wrong arguments.
int RunSpectrogram(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                   const TWaveReadEnv& env);
int RunSpectrogram(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
