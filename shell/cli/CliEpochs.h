// vk27-cli epochs and f0: the epoch finder's epochs of a channel, and its F0 channel in the
// pitch-file form.
#pragma once

#include "shell/cli/CliOptions.h"
#include "timedomain/EpchFindFactory.h"
#include "wavefile/GetWave.h"

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace vk27 {

/// The F0 ceiling the command line gives the finder: the pitch window's default range.
inline constexpr double kCliF0CeilingHz = 2000.0;

inline constexpr TCliSyntax kEpochsSyntax{"epochs", "FILE [--channel N] [--finder builtin|strict]",
                                          "epochs: start ms, length ms, F0 Hz"};
inline constexpr TCliSyntax kF0Syntax{
    "f0", "FILE [--channel N] [--finder builtin|strict] [--out PITCHFILE] [--read PITCHFILE]",
    "F0 channel as a pitch file: start ms, Hz per run"};

/// The --finder name of the system's finder: the external component when loader gives one, else
/// the built-in one. Any other name is a finder module in the plug-in folders
/// (EpochFinderModuleFile: "strict" is vk27-finder-strict.so, built beside vk27-cli).
inline constexpr std::string_view kBuiltinFinderName = "builtin";

/// FILE [--channel N]: one line per epoch found in channel N (1 unless given), behind the pitch
/// window's 50 Hz high-pass: start in ms (3 decimals), length in ms (3 decimals) and F0 in Hz
/// (1 decimal), tab-separated, times from the channel's first sample. Exit code 0 when done, 1
/// when the file gives no channel or the finder module named is not found, 2 for wrong arguments.
/// The finder is the one --finder names (builtin unless given); modules are looked for in
/// moduleFolders, the plug-in folders when it is empty.
int RunEpochs(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
              const TWaveReadEnv& env, IEpochFinderLoader* loader,
              std::span<const std::string> moduleFolders = {});
int RunEpochs(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

/// FILE [--channel N]: the F0 channel of channel N as a pitch file holds it, one line per run of
/// equal values: start in ms (3 decimals), a tab, F0 in Hz (3 decimals). --out PITCHFILE also
/// writes them to that pitch file as the pitch window saves it (CR LF; the old file is replaced
/// only by a whole new one). --read PITCHFILE prints instead the runs that pitch file gives on
/// the channel's F0 grid, as the pitch window loads it. Exit codes as RunEpochs; 1 too when the
/// pitch file cannot be written or read.
int RunF0(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
          const TWaveReadEnv& env, IEpochFinderLoader* loader,
          std::span<const std::string> moduleFolders = {});
int RunF0(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
