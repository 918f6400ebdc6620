// vk27-cli record: a take of a preset's channels from the sound card (ALSA) or an acquisition
// board, written in the preset's save format, with what each channel got and what was lost.
#pragma once

#include "shell/cli/CliOptions.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

inline constexpr TCliSyntax kRecordSyntax{
    "record", "OUT --preset LIST.pre --seconds S [--device PCM] [--alsa-config FILE] [--board NAME]",
    "a take of the preset's channels written as OUT; exit code 1 when a sample was lost", 1, 1};

/// OUT --preset LIST.pre --seconds S: records the first recording preset of LIST (with its
/// calibration) for S seconds and saves it as OUT in the preset's save format. The device is
/// a sound card (ALSA PCM --device, default "default"; --alsa-config FILE gives a configuration
/// text that may define it), or with --board NAME that acquisition board ("sim-queued",
/// "sim-polled"); a preset whose ADname names a board (DT..., PMD...) needs --board. Prints one line per
/// channel with the samples it got, then any overruns. Exit code 0 for a clean take, 1 when the list, the
/// device or the save failed or anything was lost, 2 for bad arguments.
int RunRecord(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
