// The spectrum slice: long-term-average frames per second over a minute at 16 kHz (20 ms
// windows at half overlap, as the window's LTA takes them), and the moment fit of one spectrum.
// scipy's welch on the same samples and windows is timed beside it by
// bench/spectral/welch_lta.py.
#include "spectral/SpecSlice.h"
#include "wave/WaveImg.h"
#include "wave/WavePipe.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vk27 {
namespace {

constexpr double kPeriodMs = 0.0625;          // 16 kHz
constexpr std::int32_t kSamples = 16000 * 60; // one minute

/// x[i] = 0.3 sin(0.1727 i) + 0.1 sin(1e-7 i^2): a tone and a slow chirp, as welch_lta.py makes it.
class TBenchPipe : public TWavePipe {
public:
    TBenchPipe()
    {
        TRef<TWaveDescriptorC> d = New<TWaveDescriptorC>();
        d->SetCount(kSamples);
        d->SetRange(1.0);
        d->SetSamplePeriod(kPeriodMs);
        SetDescriptor(d.Get());
    }
    bool Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count) override
    {
        std::vector<float> block(static_cast<std::size_t>(std::max(0, std::min(count, kSamples - Next))));
        for (float& v : block) {
            const double i = Next++;
            v = static_cast<float>(0.3 * std::sin(0.1727 * i) + 0.1 * std::sin(1e-7 * i * i));
        }
        receiver->Receive(block.data(), kFormatFloat32, 1, static_cast<std::int32_t>(block.size()));
        return Next < kSamples;
    }

private:
    std::int32_t Next = 0;
};

TRef<TWaveImg> BenchImage()
{
    TRef<TBenchPipe> pipe = New<TBenchPipe>();
    TRef<TWaveImg> image = TWaveImg::Create(pipe.Get(), nullptr, 0);
    image->Fill(kSamples);
    return image;
}

void BM_LongTermAverage(benchmark::State& state)
{
    TRef<TWaveImg> image = BenchImage();
    TSpecSliceSettings settings;
    settings.LtaOn = true;
    TSpecSlice slice;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const TSpecResult& r = slice.Compute(*image, settings, 0, kSamples - 1);
        benchmark::DoNotOptimize(r.Curve.data());
        frames += r.Frames;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LongTermAverage)->Unit(benchmark::kMillisecond);

/// A smooth skewed spectrum peaking at bin `centre` with `width` bins of spread, as a vowel's
/// envelope or a fricative's noise gives.
TSpectrum SmoothSpectrum(double centre, double width)
{
    TSpectrum s{};
    for (int k = 1; k < kSpecBins - 1; ++k) {
        const double z = (k - centre) / width;
        s[k] = static_cast<float>(1e-3 * std::exp(-0.5 * z * z + 0.06 * z * z * z - 0.01 * z * z * z * z));
    }
    return s;
}

void BM_MomentFit(benchmark::State& state)
{
    const TSpectrum spectrum =
        SmoothSpectrum(static_cast<double>(state.range(0)), static_cast<double>(state.range(1)));
    const TSpecMoments m = SpectralMoments(spectrum, kPeriodMs);
    for (auto _ : state) {
        const TMomentFit fit = FitMoments(m, kPeriodMs);
        benchmark::DoNotOptimize(fit.U.data());
        state.counters["steps"] = fit.Steps;
        state.counters["error"] = fit.Error;
    }
}
BENCHMARK(BM_MomentFit)->Args({200, 60})->Args({60, 40})->Args({350, 100})->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vk27
