// Samples per second of the built-in filters read as wave sources, the way an image pulls them:
// reads of 4096 from an in-memory source. The high-pass must cost the same per sample at every
// window length.
#include "filters/BtWth.h"
#include "filters/HPF.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vk27 {
namespace {

constexpr double kDtMs = 1000.0 / 44100.0;
constexpr std::int32_t kSamples = 1 << 20;
constexpr std::int32_t kReadSize = 4096;

const std::vector<float>& Signal()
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

void Drain(benchmark::State& state, IWaveFilterC* filter)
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

/// Argument: the half-width b (the window is 2b + 1 samples).
void BM_HighPass(benchmark::State& state)
{
    const double halfWidth = static_cast<double>(state.range(0));
    // b = WindowMs / (2 dt), and WindowMs = 2000 / fc.
    const double cutoffHz = 2000.0 / (2.0 * halfWidth * kDtMs);
    TRef<THPF> filter(New<THPF>(cutoffHz));
    Drain(state, filter.Get());
    state.counters["b"] = static_cast<double>(filter->GetHalfWidth());
}
// 882 is the 50 Hz of sox_highpass.sh at 44.1 kHz.
BENCHMARK(BM_HighPass)->Arg(10)->Arg(200)->Arg(882)->Arg(2048);

/// Argument: the section count.
void BM_ButterWorth(benchmark::State& state)
{
    TRef<TButterWorth> filter(New<TButterWorth>(static_cast<std::int32_t>(state.range(0)), 50.0f));
    Drain(state, filter.Get());
}
BENCHMARK(BM_ButterWorth)->Arg(1)->Arg(8);

/// The pass-through frame alone: what reading through a filter costs before any arithmetic.
void BM_Copy(benchmark::State& state)
{
    TRef<SISOFilter> filter(New<SISOFilter>());
    Drain(state, filter.Get());
}
BENCHMARK(BM_Copy);

} // namespace
} // namespace vk27
