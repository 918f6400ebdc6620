// vk27-cli convert: a wave file read by the reader and written again in one of the writer's
// formats, as Save and Export write the shown wave.
#pragma once

#include "shell/cli/CliOptions.h"
#include "wavefile/GetWave.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

inline constexpr TCliSyntax kConvertSyntax{
    "convert", "IN OUT --format N",
    "IN written again as OUT (N: 0 own, 1 compressed, 2 RIFF, 3 SPHERE, 4 headerless)", 2, 2};

/// IN OUT --format N (N = 0 own, 1 compressed, 2 RIFF, 3 SPHERE, 4 headerless): every
/// channel of IN (and of its linked files) saved as OUT, channels that cannot share a file
/// chained as OUT.2, OUT.3 ... Exit code 0 when saved, 1 when IN is not a sound file or the
/// save failed (an existing OUT then stays as it was), 2 for bad arguments.
int RunConvert(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
               const TWaveReadEnv& env);
int RunConvert(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
