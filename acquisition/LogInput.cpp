// The expansion of logarithmic inputs.
#include "acquisition/LogInput.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace vk27 {

namespace {

/// x / 32768 spans -1 .. 1 over the 16-bit counts.
constexpr double kFullScale = 32768.0;
/// Half scale maps to itself: the curve is scaled to pass through it.
constexpr double kHalfScale = 16384.0;
constexpr double kLargest = std::numeric_limits<std::int16_t>::max();
constexpr double kSmallest = std::numeric_limits<std::int16_t>::min();

} // namespace

std::int16_t ExpandLogInput(std::int16_t count, double log2Range)
{
    if (log2Range == 0.0 || !std::isfinite(log2Range))
        return count;
    const double exponent = log2Range * count / kFullScale;
    const double span = log2Range / 2.0;
    // expm1 keeps 2^a - 1 exact for the small exponents of a short range.
    const double denominator = std::expm1(span * std::numbers::ln2);
    // An L so small that 2^(L / 2) is 1 to double precision is a linear input.
    if (denominator == 0.0)
        return count;
    double ratio = std::expm1(exponent * std::numbers::ln2) / denominator;
    // Both powers overflow only for a huge positive L and a positive count; their ratio is
    // then 2^(a - b) to double precision.
    if (std::isnan(ratio))
        ratio = std::exp2(exponent - span);
    const double y = std::nearbyint(kHalfScale * ratio);
    if (y >= kLargest)
        return std::numeric_limits<std::int16_t>::max();
    if (y <= kSmallest)
        return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(y);
}

TLogExpansion::TLogExpansion(double log2Range)
{
    for (std::int32_t i = 0; i < kCounts; ++i)
        Table[static_cast<std::size_t>(i)] = ExpandLogInput(static_cast<std::int16_t>(i - kBias), log2Range);
}

void TLogExpansion::Apply(std::span<std::int16_t> counts) const
{
    const std::int16_t* __restrict__ table = Table.data();
    std::int16_t* __restrict__ data = counts.data();
    for (std::size_t i = 0, n = counts.size(); i < n; ++i)
        data[i] = table[data[i] + kBias];
}

} // namespace vk27
