// vk27-cli readout: the readout texts of a file's channels between two times.
#pragma once

#include "shell/cli/CliOptions.h"
#include "wavefile/GetWave.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

inline constexpr TCliSyntax kReadoutSyntax{
    "readout", "FILE --from MS --to MS [--channel N] [--kind endpoints|stats|RMS_dB]", "readout texts"};

/// FILE --from MS --to MS [--channel N] [--kind endpoints|stats|RMS_dB]: puts the initial
/// cursor at MS after the first sample and the final one likewise (whole samples of channel
/// 1, the set's time base, rounded to nearest), then prints the readout text of the channel,
/// or of every channel when none is given, exactly as the main plot shows it, one block per
/// channel ended by a line end. The kind is "endpoints" unless given. Exit code 0 when done,
/// 1 when the file gives no channel, 2 for wrong arguments.
int RunReadout(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
               const TWaveReadEnv& env);
int RunReadout(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
