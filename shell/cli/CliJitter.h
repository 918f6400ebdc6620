// vk27-cli jitter: jitter, shimmer and SNR of one channel between two times.
#pragma once

#include "shell/cli/CliOptions.h"
#include "wavefile/GetWave.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

inline constexpr TCliSyntax kJitterSyntax{
    "jitter", "FILE --from MS --to MS [--channel N] [--tokens K] [--newjit]",
    "jitter, shimmer and SNR between two times, as the jitter window copies them"};

/// FILE --from MS --to MS [--channel N] [--tokens K] [--newjit]: places the cursors as
/// `readout` does, measures the channel (1 unless given) between them in K tokens (0 or none:
/// one token; 1 is refused) with the correlation tracker, or the prediction tracker with
/// --newjit, and prints the table exactly as the jitter window's Copy puts it on the
/// clipboard (CR LF line ends). Exit code 0 when done, 1 when the file is not a sound file or
/// no period is found, 2 for wrong arguments.
int RunJitter(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
              const TWaveReadEnv& env);
int RunJitter(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
