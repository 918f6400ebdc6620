// Own-format waves for the shell's tests: 400 frames of ramps at 10 kHz with named channels.
#pragma once

#include "tests/wavefile/WaveBytes.h"

#include <string>
#include <vector>

namespace vk27::test {

/// An own-format wave of 400 frames at 10 kHz: a ramp from rampStart across the channels'
/// interleaved samples. Each name may carry units after a '/' ("Flow/l/s").
inline std::string NamedWave(const std::vector<std::string>& names, std::int32_t rampStart = 0)
{
    std::string block = "QMRA92";
    block.push_back('\0');
    std::vector<std::string> entries = {"NCHAN=" + std::to_string(names.size()), "sample_ms=0.1"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t slash = names[i].find('/');
        entries.push_back("CH=" + std::to_string(i + 1));
        entries.push_back("CHname=" + names[i].substr(0, slash));
        if (slash != std::string::npos)
            entries.push_back("units_name=" + names[i].substr(slash + 1));
    }
    for (const std::string& entry : entries) {
        block += entry;
        block.push_back('\0');
    }
    block.resize(1024, '\0');
    block.back() = 26;
    const auto words = static_cast<std::int32_t>(names.size()) * 400;
    return block + Words(Ramp(words, rampStart));
}

} // namespace vk27::test
