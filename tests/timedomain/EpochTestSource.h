// A source over samples in memory, delivered in blocks of a chosen size, for the epoch tests.
#pragma once

#include "wave/WaveDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace vk27 {

class TMemorySource : public IWaveSourceC {
public:
    TMemorySource(std::vector<float> values, double dtMs, double range = 20.0, std::int32_t block = 4096)
        : Values(std::move(values)), DtMs(dtMs), Range(range), Block(block)
    {
    }

    void GetDescriptor(IWaveDescriptorC** descriptor) override
    {
        TWaveDescriptorC* d = New<TWaveDescriptorC>();
        d->SetCount(static_cast<std::int32_t>(Values.size()));
        d->SetSamplePeriod(DtMs);
        d->SetRange(Range);
        d->SetChannelName("mic");
        d->AddRef();
        *descriptor = d;
    }
    void Read(float* buffer, std::int32_t count, std::int32_t* got) override
    {
        const auto n = std::min<std::size_t>({static_cast<std::size_t>(std::max(count, 0)),
                                              static_cast<std::size_t>(Block), Values.size() - Next});
        std::memcpy(buffer, Values.data() + Next, n * sizeof(float));
        Next += n;
        *got = static_cast<std::int32_t>(n);
    }
    void Close() override {}
    TBoolC AtEnd() override { return Next >= Values.size(); }
    void SetHold(TBoolC) override {}

private:
    std::vector<float> Values;
    double DtMs;
    double Range;
    std::int32_t Block;
    std::size_t Next = 0;
};

/// amplitude x sin(2 pi f t) for seconds at rateHz.
inline std::vector<float> Sine(double rateHz, double f0Hz, double seconds, double amplitude)
{
    std::vector<float> v(static_cast<std::size_t>(rateHz * seconds));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * f0Hz * i / rateHz));
    return v;
}

} // namespace vk27

namespace vk27 {

/// Glottal-like pulses: one impulse per period (f0Hz, fractional periods kept), each ringing
/// through a damped resonance at 700 Hz, as a vowel's first formant would.
inline std::vector<float> Pulses(double rateHz, double f0Hz, double seconds, double amplitude)
{
    std::vector<float> v(static_cast<std::size_t>(rateHz * seconds));
    const double r = std::exp(-std::numbers::pi * 100.0 / rateHz);
    const double a1 = 2.0 * r * std::cos(2.0 * std::numbers::pi * 700.0 / rateHz), a2 = -r * r;
    double y1 = 0.0, y2 = 0.0, next = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        double x = 0.0;
        if (static_cast<double>(i) >= next) {
            x = amplitude;
            next += rateHz / f0Hz;
        }
        const double y = x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        v[i] = static_cast<float>(y / 4.0);
    }
    return v;
}

/// seconds of speech-like sound at rateHz: pulses whose rate glides between 70 and 260 Hz
/// through two formants, a fifth of every 1.3 s as low noise (pauses and fricatives), with slow
/// level changes. The noise comes from the generator's raw bits, the same on every library.
inline std::vector<float> SpeechLike(double rateHz, double seconds)
{
    std::vector<float> v(static_cast<std::size_t>(rateHz * seconds));
    std::mt19937 random(7);
    const auto resonator = [rateHz](double f, double bw) {
        const double r = std::exp(-std::numbers::pi * bw / rateHz);
        return std::pair{2.0 * r * std::cos(2.0 * std::numbers::pi * f / rateHz), -r * r};
    };
    const auto [a1, a2] = resonator(600.0, 90.0);
    const auto [b1, b2] = resonator(1700.0, 150.0);
    double next = 0.0, y1 = 0.0, y2 = 0.0, z1 = 0.0, z2 = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = i / rateHz;
        const bool voiced = std::fmod(t, 1.3) < 1.04;
        double x = 0.0;
        if (voiced && i >= next) {
            x = 1.0;
            next = i + rateHz / (165.0 + 95.0 * std::sin(2.0 * std::numbers::pi * 0.37 * t));
        } else if (!voiced) {
            next = i;
            x = 0.1 * (static_cast<double>(random() >> 8) / (1 << 24) - 0.5);
        }
        const double y = x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        const double z = y + b1 * z1 + b2 * z2;
        z2 = z1;
        z1 = z;
        v[i] = static_cast<float>(0.05 * z * (1.2 + std::sin(2.0 * std::numbers::pi * 0.11 * t)));
    }
    return v;
}

} // namespace vk27
