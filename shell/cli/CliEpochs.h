// vk27-cli epochs and f0: the epoch finder's epochs of a channel, and its F0 channel in the
// pitch-file form.
#pragma once

#include "shell/cli/CliOptions.h"
#include "timedomain/EpchFind.h"
#include "wavefile/GetWave.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

/// The F0 ceiling the command line gives the finder: the pitch window's default range.
inline constexpr double kCliF0CeilingHz = 2000.0;

inline constexpr TCliSyntax kEpochsSyntax{"epochs", "FILE [--channel N]",
                                          "epochs: start ms, length ms, F0 Hz"};
inline constexpr TCliSyntax kF0Syntax{"f0", "FILE [--channel N]",
                                      "F0 channel as a pitch file: start ms, Hz per run"};

/// FILE [--channel N]: one line per epoch found in channel N (1 unless given), behind the pitch
/// window's 50 Hz high-pass: start in ms (3 decimals), length in ms (3 decimals) and F0 in Hz
/// (1 decimal), tab-separated, times from the channel's first sample. Exit code 0 when done, 1
/// when the file gives no channel, 2 for wrong arguments. The finder is the external component
/// when loader gives one, else the built-in one.
int RunEpochs(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
              const TWaveReadEnv& env, IEpochFinderLoader* loader);
int RunEpochs(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

/// FILE [--channel N]: the F0 channel of channel N as a pitch file holds it, one line per run of
/// equal values: start in ms (3 decimals), a tab, F0 in Hz (3 decimals). Exit codes as RunEpochs.
int RunF0(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
          const TWaveReadEnv& env, IEpochFinderLoader* loader);
int RunF0(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
