// vk27-cli formants: the pitch-synchronous formant frames of a channel.
#pragma once

#include "shell/cli/CliOptions.h"
#include "timedomain/EpchFindFactory.h"
#include "wavefile/GetWave.h"

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

inline constexpr TCliSyntax kFormantsSyntax{
    "formants", "FILE [--channel N] [--order P] [--serial] [--fbw OUT] [--gpl OUT] [--read FILE]",
    "formant frames: start ms, F1-F3 kHz, level dB, length ms"};

/// The order formants are computed with unless one is given: round(1 / period) + 4 for a
/// sample period in ms, i.e. one coefficient per kHz of rate plus 4, limited to 4 ... 256 (4 for a
/// period that is not a positive number).
[[nodiscard]] std::int32_t DefaultFormantOrder(double samplePeriodMs);

/// FILE [--channel N] [--order P] [--serial]: one line per formant frame of channel N (1 unless
/// given) at order P (limited to 1 ... 256; unless given, DefaultFormantOrder of the channel's
/// sample period), with the workstation's formant settings: start in ms (3 decimals), F1, F2 and
/// F3 in kHz (3 decimals), level in dB (1 decimal) and frame length in ms (3 decimals),
/// tab-separated. --serial runs the stages in one thread (same output). --fbw and --gpl also write
/// the frames as a formant file and as a .gpl file; --read prints the frames of a formant file (a
/// .gpl one by its extension) read back over the channel instead of computing them. Exit code 0
/// when done, 1 when the file gives no channel or a formant file cannot be read or written, 2 for
/// wrong arguments.
int RunFormants(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                const TWaveReadEnv& env, IEpochFinderLoader* loader);
int RunFormants(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
