// vk27-cli play: a wave's channel, or a pair of channels, played on the sound card (ALSA) as
// the main window's Play commands play them.
#pragma once

#include "shell/cli/CliOptions.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

inline constexpr TCliSyntax kPlaySyntax{
    "play",
    "FILE [--from MS --to MS] [--channel N | --stereo | --binaural] [--device PCM] [--alsa-config FILE]",
    "plays a channel, or two as a stereo pair, on the sound card"};

/// FILE: plays channel 1 (--channel N: channel N) from --from MS (default the first sample) to
/// --to MS, or without --to to the end (the last sample excluded), at the channel's rate. With
/// --stereo channels 1 and 2 play as a stereo pair when they are one (equal periods and lengths,
/// one file); with --binaural channel 2 plays beside channel 1 when its period is the same and
/// the interval starts within its samples; otherwise channel 1 plays alone. The device is the
/// ALSA PCM --device (default "default"); --alsa-config FILE gives a configuration text that may
/// define it. Prints what was played. Exit code 0 when played, 1 when the file, the interval or
/// the device failed, 2 for bad arguments.
int RunPlay(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
