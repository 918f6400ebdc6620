// The arithmetic the compressed encoder and decoder share, so that both sides round alike:
// wrapping to 16 bits, rounding to whole numbers, and the whole-number form of a predictor.
// Internal to the codec.
#pragma once

#include "wavefile/WaveCodec.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vk27::codec {

/// A prediction this large comes only from a hostile stream; clamped before it is converted.
inline constexpr long double kMaxPrediction = 1099511627776.0L;    // 2^40
inline constexpr std::int64_t kMaxWholePrediction = 1099511627776; // 2^40

inline std::int16_t Wrap16(std::int64_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu));
}

/// The nearest whole number, ties to even, of a value already clamped to +-2^40. The x87 store
/// rounds in the current mode as nearbyint does, without its saving of the environment and the
/// switch to truncation that a cast needs: the filter does this once per sample.
inline std::int64_t RoundToInt64(long double value)
{
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
    std::int64_t result = 0;
    asm("fistpll %0" : "=m"(result) : "t"(value) : "st");
    return result;
#else
    return static_cast<std::int64_t>(std::nearbyint(value));
#endif
}

inline std::int64_t RoundClamped(long double value)
{
    if (!(value == value))
        return 0;
    return RoundToInt64(std::clamp(value, -kMaxPrediction, kMaxPrediction));
}

/// t / 2^shift to the nearest whole number, ties to even.
inline std::int64_t RoundShift(std::int64_t t, std::int32_t shift)
{
    if (shift == 0)
        return t;
    const std::int64_t q = t >> shift; // floor
    const std::int64_t rest = t - static_cast<std::int64_t>(static_cast<std::uint64_t>(q) << shift);
    const std::int64_t half = std::int64_t{1} << (shift - 1);
    return q + ((rest + (q & 1)) > half ? 1 : 0);
}

/// The whole-number form of a1 ... aP (coefs[0] is a0), or unusable.
void MakeExactPredictor(const std::vector<float>& coefs, std::int32_t p, TExactPredictor& out);

// SSE2 has no 64-bit multiply: gcc's vector form of the whole-number dot product emulates it and
// runs at two thirds of the speed of the plain multiplies.
#if defined(__GNUC__) && !defined(__clang__)
#define VK27_SCALAR_LOOP __attribute__((optimize("no-tree-vectorize")))
#else
#define VK27_SCALAR_LOOP
#endif

/// Sum of whole[j] * h[j] for j < p (whole is A_P ... A_1, h the matching history).
template <typename T>
VK27_SCALAR_LOOP std::int64_t WholeDot(const std::int64_t* __restrict__ whole, const T* __restrict__ h,
                                       std::int32_t p)
{
    std::int64_t sum = 0;
    for (std::int32_t j = 0; j < p; ++j)
        sum += whole[j] * static_cast<std::int64_t>(h[j]);
    return sum;
}

} // namespace vk27::codec
