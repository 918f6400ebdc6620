// Channel images of synthetic vowels for the formant list and file tests.
#pragma once

#include "tests/spectral/SyntheticVowel.h"
#include "tests/wave/WaveTestUtil.h"
#include "wave/WaveImg.h"
#include "wave/WavePipe.h"

#include <algorithm>
#include <vector>

namespace vk27::test {

/// An image of values with range 1 (full scale +-1) and the given sample period.
inline TRef<TWaveImg> ImageOf(const std::vector<float>& values, double periodMs)
{
    TRef<TWaveDescriptorC> d = Describe(static_cast<std::int32_t>(values.size()), 1.0, 0.0, periodMs);
    TRef<TVectorPipe> pipe = New<TVectorPipe>(values, d.Get());
    return TWaveImg::Create(pipe.Get(), nullptr, 0);
}

/// seconds of a vowel at rateHz (formants 500, 1500, 2500 Hz) whose F0 glides from f0From to
/// about f0To, with a silent tenth in the middle when asked.
inline std::vector<float> Vowel(double rateHz, double seconds, double f0From, double f0To, bool gap = false)
{
    const auto count = static_cast<std::size_t>(rateHz * seconds);
    std::vector<float> x(count, 0.f);
    const auto pulses =
        SyntheticVowel(count, rateHz, rateHz / f0From, {{500.0, 60.0}, {1500.0, 90.0}, {2500.0, 120.0}});
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / count;
        const bool silent = gap && t > 0.45 && t < 0.55;
        // The glide reads the pulse train faster as time goes on.
        const auto j = static_cast<std::size_t>(i * (1.0 + (f0To / f0From - 1.0) * t * 0.5));
        x[i] = silent ? 0.f : static_cast<float>(0.02 * pulses[std::min(j, count - 1)]);
    }
    return x;
}

} // namespace vk27::test
