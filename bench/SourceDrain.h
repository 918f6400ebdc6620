// A filter read as a wave source, the way an image pulls it: reads of 4096 from a shared
// in-memory signal of 2^20 samples of white noise at 44.1 kHz, in samples per second.
#pragma once

#include "wave/WaveDef.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <vector>

namespace vk27::bench {

inline constexpr double kDtMs = 1000.0 / 44100.0;
inline constexpr std::int32_t kSamples = 1 << 20;
inline constexpr std::int32_t kReadSize = 4096;

inline const std::vector<float>& Signal()
{
    static const std::vector<float> signal = [] {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::vector<float> x(kSamples);
        for (float& v : x)
            v = value(random);
        return x;
    }();
    return signal;
}

/// Hands out a shared signal without copying it into a source of its own.
class TSpanSource : public IWaveSourceC {
public:
    explicit TSpanSource(const std::vector<float>& values) : Values(values) {}
    void GetDescriptor(IWaveDescriptorC** descriptor) override
    {
        TWaveDescriptorC* d = CopyDescriptor(nullptr);
        d->SetSamplePeriod(kDtMs);
        d->SetCount(static_cast<std::int32_t>(Values.size()));
        d->AddRef();
        *descriptor = d;
    }
    void Read(float* buffer, std::int32_t count, std::int32_t* got) override
    {
        const auto n = std::min<std::int64_t>(count, static_cast<std::int64_t>(Values.size()) - Position);
        std::copy_n(Values.data() + Position, n, buffer);
        Position += n;
        *got = static_cast<std::int32_t>(n);
    }
    void Close() override {}
    TBoolC AtEnd() override { return Position >= static_cast<std::int64_t>(Values.size()) ? 1 : 0; }
    void SetHold(TBoolC) override {}

private:
    const std::vector<float>& Values;
    std::int64_t Position = 0;
};

/// Connects filter to the signal and reads it to its end, once per iteration.
inline void Drain(benchmark::State& state, IWaveFilterC* filter)
{
    std::vector<float> out(kReadSize);
    for (auto _ : state) {
        IWaveSourceC* source = New<TSpanSource>(Signal());
        source->AddRef();
        filter->Connect(&source, 1);
        std::int32_t got = 0;
        while (filter->AtEnd() == 0) {
            filter->Read(out.data(), kReadSize, &got);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

} // namespace vk27::bench
