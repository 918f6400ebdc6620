// Spectrogram columns per second over a 10-minute 16 kHz channel, in the three regimes of the
// column schedule: one frame a column, frames every fourth column with interpolation between, and
// ten averaged frames a column (a zoomed-out view). praat's "To Spectrogram" over the same length
// is timed beside it by bench/spectral/praat_spectrogram.sh.
#include "spectral/TFSpec.h"
#include "wave/WaveImg.h"
#include "wave/WavePipe.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace vk27 {
namespace {

constexpr double kPeriodMs = 0.0625;           // 16 kHz
constexpr std::int32_t kSamples = 16000 * 600; // 10 minutes

/// Delivers a voiced-like signal (a 120 Hz pulse train through a decaying resonance, with noise)
/// as much as asked.
class TSpeechPipe : public TWavePipe {
public:
    TSpeechPipe()
    {
        TRef<TWaveDescriptorC> d = New<TWaveDescriptorC>();
        d->SetCount(kSamples);
        d->SetRange(1.0);
        d->SetSamplePeriod(kPeriodMs);
        SetDescriptor(d.Get());
        Block.resize(4096);
    }
    bool Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count) override
    {
        while (count > 0 && Next < kSamples) {
            const std::int32_t n = std::min({count, 4096, kSamples - Next});
            for (std::int32_t i = 0; i < n; ++i, ++Next) {
                Seed = Seed * 1664525u + 1013904223u;
                const double pulse = Next % 133 == 0 ? 0.5 : 0.0;
                const double y =
                    pulse + 1.8 * std::cos(2.0 * std::numbers::pi * 700 / 16000) * Y1 - 0.81 * Y2;
                Y2 = Y1;
                Y1 = y;
                Block[static_cast<std::size_t>(i)] =
                    static_cast<float>(0.2 * y + 0.001 * ((Seed >> 8) / 16777216.0 - 0.5));
            }
            receiver->Receive(Block.data(), kFormatFloat32, 1, n);
            count -= n;
        }
        return Next < kSamples;
    }

private:
    std::vector<float> Block;
    std::int32_t Next = 0;
    std::uint32_t Seed = 1;
    double Y1 = 0.0, Y2 = 0.0;
};

TWaveImg* FilledImage()
{
    static TRef<TWaveImg> image = [] {
        TRef<TSpeechPipe> pipe = New<TSpeechPipe>();
        TRef<TWaveImg> img = TWaveImg::Create(pipe.Get(), nullptr, 0);
        while (img->Fill(1 << 20)) {
        }
        return img;
    }();
    return image.Get();
}

class TCountSink final : public ESpecColumnSink {
public:
    void Column(std::int32_t, const std::int32_t* grey, std::int32_t) override { Sum += grey[0]; }
    std::int64_t Sum = 0;
};

/// Args: bandwidth in Hz, samples per column. Each iteration draws 1000 columns of 512 rows
/// (E = 10), moving on through the file.
void BM_Columns(benchmark::State& state)
{
    TWaveImg* image = FilledImage();
    TSpecSettings settings{static_cast<double>(state.range(0)), kPeriodMs, 10, 512,
                           static_cast<double>(state.range(1))};
    const TSpecParams params = *DeriveSpecParams(settings);
    TTFSpec spec;
    if (!spec.SetWindow(params.HalfLen, 1.0, -72.0)) {
        state.SkipWithError("window");
        return;
    }
    constexpr std::int32_t kWidth = 1000;
    const double span = kWidth * params.SamplesPerColumn;
    double first = 0.0;
    TCountSink sink;
    for (auto _ : state) {
        if (first + span > kSamples)
            first = 0.0;
        const std::int32_t got = RunColumns(spec, *image, params, 10, TSpecRun{first, kWidth, 1.0f}, sink);
        benchmark::DoNotOptimize(got);
        first += span;
    }
    benchmark::DoNotOptimize(sink.Sum);
    state.SetItemsProcessed(state.iterations() * kWidth);
    state.counters["hop"] = params.Hop;
    state.counters["frames_per_column"] = params.Hop > 1 ? 1.0 / params.Hop : params.AverageCount;
}

// 300 Hz with a 2 ms column (praat's default step): one frame a column.
// 45 Hz with a 2 ms column: hop 4, frames every fourth column.
// 300 Hz with 10 minutes on 1000 columns: ten averaged frames a column.
BENCHMARK(BM_Columns)->Args({300, 32})->Args({45, 32})->Args({300, 9600})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vk27
