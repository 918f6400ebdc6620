// vk27-cli labels: label files to and from the label formats of other tools.
#pragma once

#include "shell/cli/CliOptions.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

inline constexpr TCliSyntax kLabelsSyntax{
    "labels",
    "FILE.lbl --to-textgrid OUT.TextGrid | FILE.lbl --to-audacity OUT.txt | --from-textgrid IN.TextGrid "
    "OUT.lbl",
    "a label file as a praat TextGrid or an Audacity label track, or the first tier of a TextGrid as a label "
    "file"};

/// Exactly one conversion. What it had to leave out is named on err, one line each. Exit code 0
/// when the output holds everything, 1 when something was left out or a file could not be read
/// or written, 2 for wrong arguments.
int RunLabels(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
