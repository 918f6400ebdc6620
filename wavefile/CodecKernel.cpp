#include "wavefile/CodecKernel.h"

namespace vk27 {

namespace codec {

/// The whole-number form of a1 ... aP (coefs[0] is a0), or unusable.
void MakeExactPredictor(const std::vector<float>& coefs, std::int32_t p, TExactPredictor& out)
{
    out.Usable = false;
    out.Whole.assign(static_cast<std::size_t>(p), 0);
    std::int32_t shift = 0;
    for (std::int32_t k = 1; k <= p; ++k) {
        const float a = coefs[static_cast<std::size_t>(k)];
        if (!std::isfinite(a))
            return;
        if (a == 0.0f)
            continue;
        int exponent = 0;
        (void)std::frexp(a, &exponent);
        // a = m * 2^(exponent - 24) with a whole m below 2^24.
        shift = std::max(shift, FLT_MANT_DIG - exponent);
    }
    if (shift > 61)
        return;
    const long double scale = std::ldexp(1.0L, shift); // a power of two: the products are exact
    long double total = 0.0L;
    for (std::int32_t k = 1; k <= p; ++k)
        total += std::fabs(static_cast<long double>(coefs[static_cast<std::size_t>(k)]) * scale);
    // History values stay below 2^17 and the previous sample below 2^16 in magnitude.
    const long double bound = total * 131072.0L + std::ldexp(1.0L, shift + 16);
    if (!(bound < std::ldexp(1.0L, 62)))
        return;
    for (std::int32_t k = 1; k <= p; ++k)
        out.Whole[static_cast<std::size_t>(p - k)] =
            static_cast<std::int64_t>(static_cast<long double>(coefs[static_cast<std::size_t>(k)]) * scale);
    out.Shift = shift;
    out.Usable = true;
}

} // namespace codec

bool ValidCodecParams(const TCodecParams& params)
{
    return params.Group > 0 && params.Order >= 0 && params.Order <= kMaxCodecOrder && params.Block > 0 &&
           params.Log2AreaScale > 0 && params.Res >= 1 && params.Res <= 15 && std::isfinite(params.Alpha);
}

std::int32_t DroppedBits(std::int32_t resolutionBits)
{
    return resolutionBits >= 1 ? std::max(0, 15 - resolutionBits) : 0;
}

} // namespace vk27
