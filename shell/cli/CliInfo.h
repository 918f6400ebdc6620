// vk27-cli info: what the wave reader sees in each named file.
#pragma once

#include "shell/cli/CliOptions.h"
#include "wavefile/GetWave.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

inline constexpr TCliSyntax kInfoSyntax{
    "info", "FILE...", "format and channels of each file as the reader sees them", 1, kAnyFileCount};

/// For each file: its format and per channel the count, sample period, start time, range,
/// offset, units, channel name and resolution, as tab-separated lines on out. A stand-alone
/// header registers as a template for the files after it. A file that is not a sound file is
/// named on err. Exit code 0 when every file was a sound file or a header, 1 otherwise, 2
/// without files.
int RunInfo(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
            const TWaveReadEnv& env);
int RunInfo(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
