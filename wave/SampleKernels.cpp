// Built with -fno-trapping-math (see CMakeLists.txt): without it g++ 12 will not turn the
// clamping compares into vector selects. NaN tests keep working; only FP exception flags,
// which nothing here reads, may differ.
#include "wave/SampleKernels.h"

namespace vk27 {

void FloatsToRaw(const float* values, std::size_t n, float gain, float offset, std::int16_t* out)
{
    const float* __restrict__ in = values;
    std::int16_t* __restrict__ dst = out;
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = FloatToRaw(gain * (offset + in[i]));
}

void RawToFloats(const std::int16_t* raw, std::size_t n, float scale, float offset, float* out)
{
    const std::int16_t* __restrict__ in = raw;
    float* __restrict__ dst = out;
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = static_cast<float>(in[i]) * scale - offset;
}

void RawMinMax(const std::int16_t* samples, std::size_t n, std::int16_t& minimum, std::int16_t& maximum)
{
    const std::int16_t* __restrict__ p = samples;
    std::int16_t lo = minimum;
    std::int16_t hi = maximum;
    for (std::size_t i = 0; i < n; ++i) {
        lo = std::min(lo, p[i]);
        hi = std::max(hi, p[i]);
    }
    minimum = lo;
    maximum = hi;
}

} // namespace vk27
