// vk27-cli rms: the RMS trace of a channel, one line per sample.
#pragma once

#include "shell/cli/CliOptions.h"
#include "wavefile/GetWave.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

inline constexpr TCliSyntax kRmsSyntax{
    "rms", "FILE [--channel N] [--window-ms W] [--db] [--hamming] [--db-ref R]", "the RMS trace"};

/// FILE [--channel N] [--window-ms W] [--db] [--hamming] [--db-ref R]: the running RMS of the
/// channel (1 unless given) as the RMS trace window computes and stores it: a window of W ms
/// (20, or 40 with --hamming, unless given; cut to 6143 samples), rectangular or the three-term
/// cosine window, linear in the channel's units or in dB relative to its range plus R. One
/// line per sample of the trace: the time in ms after the first sample (3 decimals), a tab
/// and the value with the decimals of the trace's readout. Exit code 0 when done, 1 when the
/// file gives no channel, 2 for wrong arguments.
int RunRms(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
           const TWaveReadEnv& env);
int RunRms(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
