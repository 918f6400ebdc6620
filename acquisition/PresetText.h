// Text helpers of the preset sources.
#pragma once

#include "text/StrDef.h"

#include <cstdint>
#include <string>

namespace vk27 {

/// Every text crossing the preset interfaces fits a reader's line.
inline constexpr std::int32_t kPresetTextLength = kStrLineLength;

/// A text handed in, "" for null.
inline std::string PresetTextOf(const char* text)
{
    return text != nullptr ? text : "";
}

} // namespace vk27
