// A synthetic vowel for the formant tests and benchmarks: a unit pulse train through two-pole
// resonators, whose frequencies are then the formants to find.
#pragma once

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace vk27::test {

struct TResonance {
    double Hz;
    double BandwidthHz;
};

/// count samples at rateHz: a 1 every periodSamples (fractional periods kept, from sample 0),
/// through each resonance in turn.
inline std::vector<double> SyntheticVowel(std::size_t count, double rateHz, double periodSamples,
                                          std::initializer_list<TResonance> resonances)
{
    std::vector<double> x(count, 0.0);
    for (double t = 0.0; t < static_cast<double>(count); t += periodSamples)
        x[static_cast<std::size_t>(t)] = 1.0;
    for (const TResonance& resonance : resonances) {
        const double r = std::exp(-std::numbers::pi * resonance.BandwidthHz / rateHz);
        const double a1 = 2.0 * r * std::cos(2.0 * std::numbers::pi * resonance.Hz / rateHz), a2 = -r * r;
        double y1 = 0.0, y2 = 0.0;
        for (double& v : x) {
            const double y = v + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    return x;
}

} // namespace vk27::test
