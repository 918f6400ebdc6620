// The expansion of logarithmic inputs: a board's count of a channel whose input spans L octaves
// turned back into a linear count before it is stored.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vk27 {

/// y = round(16384 (2^(L x / 32768) - 1) / (2^(L / 2) - 1)), ties to even, saturated to the
/// 16-bit range (a negative L makes the low end grow past it). 0 stays 0 and 16384 stays 16384.
/// L = 0 (a linear input) and an L that is not finite give x unchanged.
[[nodiscard]] std::int16_t ExpandLogInput(std::int16_t count, double log2Range);

/// ExpandLogInput for one L as a table over every 16-bit count: the same results, one load
/// per sample.
class TLogExpansion {
public:
    explicit TLogExpansion(double log2Range);

    [[nodiscard]] std::int16_t operator()(std::int16_t count) const
    {
        return Table[static_cast<std::size_t>(count + kBias)];
    }
    /// Expands counts in place.
    void Apply(std::span<std::int16_t> counts) const;

private:
    static constexpr std::int32_t kBias = 32768;       // the table starts at count -32768
    static constexpr std::int32_t kCounts = 2 * kBias; // every 16-bit count
    std::array<std::int16_t, kCounts> Table;
};

} // namespace vk27
