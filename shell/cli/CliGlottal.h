// vk27-cli glottal: the glottal pulse table of one channel between two times.
#pragma once

#include "shell/cli/CliOptions.h"
#include "wavefile/GetWave.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

inline constexpr TCliSyntax kGlottalSyntax{
    "glottal", "FILE --from MS --to MS [--source mic|mask|hdw] [--channel N]",
    "glottal pulses by inverse filtering between two times, as the Uglot window saves them"};

/// FILE --from MS --to MS [--source mic|mask|hdw] [--channel N]: places the cursors as
/// `readout` does, inverse-filters the channel (1 unless given) as a flow-mask signal (the
/// default), an already hardware-filtered flow or a microphone signal, and prints one line per
/// pulse lying between the cursors in the window's pulse-table format (CR LF line ends).
/// Exit code 0 when done, 1 when the file is not a sound file or no pulse is found, 2 for
/// wrong arguments.
int RunGlottal(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
               const TWaveReadEnv& env);
int RunGlottal(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
