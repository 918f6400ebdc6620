// Builders of own wave files in memory for the reader's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace vk27::test {

/// A form 1 block of headerBytes holding the entries (the signature first), NUL after each,
/// Ctrl-Z last.
inline std::string WaveBlock(std::initializer_list<std::string> entries, std::size_t headerBytes = 1024)
{
    std::string block(1, '\0');
    block.clear();
    block += "QMRA92";
    block.push_back('\0');
    for (const std::string& entry : entries) {
        block += entry;
        block.push_back('\0');
    }
    if (block.size() < headerBytes)
        block.resize(headerBytes, '\0');
    block.back() = 26;
    return block;
}

/// 16-bit little-endian words.
inline std::string Words(std::span<const std::int16_t> samples, bool bigEndian = false)
{
    std::string bytes;
    for (const std::int16_t sample : samples) {
        const auto bits = static_cast<std::uint16_t>(sample);
        const char lo = static_cast<char>(bits & 0xFF);
        const char hi = static_cast<char>(bits >> 8);
        bytes.push_back(bigEndian ? hi : lo);
        bytes.push_back(bigEndian ? lo : hi);
    }
    return bytes;
}

inline std::string Words(std::initializer_list<std::int16_t> samples, bool bigEndian = false)
{
    return Words(std::span<const std::int16_t>(samples.begin(), samples.size()), bigEndian);
}

/// n words counting from first.
inline std::vector<std::int16_t> Ramp(std::int32_t n, std::int32_t first = 0)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(first + i);
    return samples;
}

inline std::span<const std::uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace vk27::test
