// The per-sample kernels of images: calibrated floats to raw samples, raw to calibrated, and
// the extremes of a run of raw samples.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vk27 {

/// Adding and removing 1.5 x 2^23 rounds a float of magnitude below 2^22 to the nearest
/// integer, ties to even, in the default rounding mode; unlike nearbyint it vectorises.
inline constexpr float kRoundMagic = 12582912.0f;

/// round(x) saturated to 16 bits; NaN gives 0.
inline std::int16_t FloatToRaw(float x)
{
    x = x != x ? 0.0f : x;
    x = std::min(std::max(x, -32768.0f), 32767.0f);
    return static_cast<std::int16_t>(static_cast<std::int32_t>((x + kRoundMagic) - kRoundMagic));
}

/// out[i] = FloatToRaw(gain x (offset + values[i])). No overlap.
void FloatsToRaw(const float* values, std::size_t n, float gain, float offset, std::int16_t* out);

/// out[i] = raw[i] x scale - offset. No overlap.
void RawToFloats(const std::int16_t* raw, std::size_t n, float scale, float offset, float* out);

/// Lowers minimum and raises maximum by the n samples.
void RawMinMax(const std::int16_t* samples, std::size_t n, std::int16_t& minimum, std::int16_t& maximum);

} // namespace vk27
