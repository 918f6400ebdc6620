// Both jitter trackers with their tabulation over a long voiced stretch at 48 kHz, as the jitter
// window and vk27-cli jitter run them (raw reads of 4000 samples from a filled image), in input
// samples per second. VK27_BENCH_WAV names a file to measure as well (praat_jitter.sh makes 60 s
// of speech and times praat beside it).
#include "timedomain/JitTab.h"
#include "wave/MultiCh.h"
#include "wave/WaveDescriptor.h"
#include "wave/WaveImg.h"
#include "wave/WavePipe.h"
#include "wavefile/WaveFileReader.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace vk27 {
namespace {

/// Delivers a fixed list of values.
class TValuesPipe : public TWavePipe {
public:
    TValuesPipe(std::vector<float> values, IWaveDescriptorC* descriptor) : Values(std::move(values))
    {
        SetDescriptor(descriptor);
    }
    bool Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count) override
    {
        const auto n = static_cast<std::int32_t>(
            std::min<std::size_t>(static_cast<std::size_t>(count), Values.size() - Next));
        receiver->Receive(Values.data() + Next, kFormatFloat32, 1, n);
        Next += static_cast<std::size_t>(n);
        return Next < Values.size();
    }
    void SetHold(bool) override {}

private:
    std::vector<float> Values;
    std::size_t Next = 0;
};

/// 60 s of a voiced sound at 48 kHz: 25 harmonics of an F0 gliding 100 .. 180 Hz with 1 %
/// random period jitter, in raw steps.
TRef<TWaveImg> VoicedImage()
{
    constexpr double kRate = 48000.0;
    const auto n = static_cast<std::size_t>(60.0 * kRate);
    std::vector<float> x(n);
    double phase = 0.0;
    std::uint32_t seed = 27;
    double f0 = 140.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (phase >= 2.0 * std::numbers::pi) {
            phase -= 2.0 * std::numbers::pi;
            seed = seed * 1664525u + 1013904223u;
            const double jitter = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.02;
            f0 = (140.0 + 40.0 * std::sin(2.0 * std::numbers::pi * 0.2 * static_cast<double>(i) / kRate)) *
                 (1.0 + jitter);
        }
        double v = 0.0;
        for (int k = 1; k <= 25; ++k)
            v += std::sin(k * phase) / k;
        x[i] = static_cast<float>(std::nearbyint(6000.0 * v));
        phase += 2.0 * std::numbers::pi * f0 / kRate;
    }
    TRef<TWaveDescriptorC> d = New<TWaveDescriptorC>();
    d->SetCount(static_cast<std::int32_t>(n));
    d->SetRange(32768.0);
    d->SetSamplePeriod(1000.0 / kRate);
    TRef<TValuesPipe> pipe = New<TValuesPipe>(std::move(x), d.Get());
    TRef<TWaveImg> image = TWaveImg::Create(pipe.Get(), nullptr, 0);
    image->Fill(image->GetCount());
    return image;
}

void Measure(benchmark::State& state, IWaveImg* image, bool prediction)
{
    const std::int32_t count = image->GetFilled();
    TJitTabulate table;
    for (auto _ : state) {
        if (!MeasureJitter(image, 0, count - 1, 5, prediction, table))
            state.SkipWithError("no period found");
        benchmark::DoNotOptimize(table.Average());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["F0_avg"] = table.Average()[static_cast<std::size_t>(EJitMeasure::F0)];
    state.counters["jit%_avg"] = table.Average()[static_cast<std::size_t>(EJitMeasure::PctJit)];
}

void BM_JitterVoiced48k(benchmark::State& state)
{
    static const TRef<TWaveImg> image = VoicedImage();
    Measure(state, image.Get(), state.range(0) != 0);
}
BENCHMARK(BM_JitterVoiced48k)->ArgName("prediction")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// The first channel of the file VK27_BENCH_WAV names, opened as the workstation opens it.
struct TFileChannel {
    TRef<TWaveFileReader> Reader;
    TRef<TMultiCh> Set;
    IWaveImg* Image = nullptr;
};

const bool kFileRegistered = [] {
    const char* path = std::getenv("VK27_BENCH_WAV");
    if (path == nullptr)
        return false;
    static TFileChannel file;
    file.Reader = New<TWaveFileReader>(DefaultWaveReadEnv());
    TMultiChPorts ports;
    ports.Reader = file.Reader.Get();
    file.Set = New<TMultiCh>(ports);
    if (!file.Set->OpenWave(path) || file.Set->GetChannelCount() < 1)
        return false;
    file.Image = file.Set->GetChannel(1)->GetImage();
    file.Image->Fill(file.Image->GetCount());
    for (const bool prediction : {false, true})
        benchmark::RegisterBenchmark(
            prediction ? "BM_JitterFile/prediction" : "BM_JitterFile/correlation",
            [prediction](benchmark::State& state) { Measure(state, file.Image, prediction); })
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
} // namespace vk27
