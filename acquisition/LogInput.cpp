// The expansion of logarithmic inputs.
#include "acquisition/LogInput.h"

#include <cmath>
#include <numbers>

namespace vk27 {

std::int16_t ExpandLogInput(std::int16_t count, double log2Range)
{
    if (log2Range == 0.0 || !std::isfinite(log2Range))
        return count;
    const double exponent = log2Range * count / 32768.0;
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
    const double y = std::nearbyint(16384.0 * ratio);
    if (y >= 32767.0)
        return 32767;
    if (y <= -32768.0)
        return -32768;
    return static_cast<std::int16_t>(y);
}

TLogExpansion::TLogExpansion(double log2Range)
{
    for (std::int32_t i = 0; i < 65536; ++i)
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
