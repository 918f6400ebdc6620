// Readout accumulation over a channel already in memory: samples per second, and the time
// of one poll (at most 1024 samples), which bounds how long a readout holds up the window.
#include "timedomain/WReadout.h"
#include "wave/WaveObj.h"
#include "wave/WavePipe.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace vk27 {
namespace {

/// Delivers a speech-like mix of two tones with stretches of silence, as much as asked.
class TBenchPipe : public TWavePipe {
public:
    explicit TBenchPipe(std::int32_t count) : Values(static_cast<std::size_t>(count))
    {
        for (std::size_t i = 0; i < Values.size(); ++i) {
            const double t = static_cast<double>(i) / 16000.0;
            const bool voiced = (i / 4000) % 4 != 3;
            Values[i] = voiced ? static_cast<float>(5.0 * std::sin(2 * 3.14159 * 140 * t) +
                                                    2.0 * std::sin(2 * 3.14159 * 1100 * t))
                               : 0.0f;
        }
        TRef<TWaveDescriptorC> d = New<TWaveDescriptorC>();
        d->SetCount(count);
        d->SetRange(20.0);
        d->SetSamplePeriod(0.0625);
        d->SetChannelName("mic");
        SetDescriptor(d.Get());
    }
    bool Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count) override
    {
        const auto n =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), Values.size() - Next);
        receiver->Receive(Values.data() + Next, kFormatFloat32, 1, static_cast<std::int32_t>(n));
        Next += n;
        return Next < Values.size();
    }

private:
    std::vector<float> Values;
    std::size_t Next = 0;
};

void RunReadout(benchmark::State& state, const char* name, TReadoutHost host)
{
    const auto count = static_cast<std::int32_t>(state.range(0));
    TRef<TBenchPipe> pipe = New<TBenchPipe>(count);
    TRef<TWaveObj> wave = New<TWaveObj>();
    wave->SetSource(pipe.Get(), 0, true);
    wave->GetImage()->Fill(count); // measured here: the accumulation, not the file
    wave->SetCursor1(0);
    wave->SetCursor2(count - 1);
    TRef<IWaveReadout> readout = NewReadoutByName(name, host, 1);
    char text[256];
    std::int64_t polls = 0;
    for (auto _ : state) {
        readout->Start(wave.Get());
        do
            ++polls;
        while (!readout->GetText(wave.Get(), text, sizeof text));
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Rate and invert: seconds per poll (shown as e.g. 1.2u = 1.2 microseconds).
    state.counters["time_per_poll"] = benchmark::Counter(
        static_cast<double>(polls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReadoutStats(benchmark::State& state)
{
    RunReadout(state, "stats", TReadoutHost::MainPlot);
}
void BM_ReadoutStatsHz(benchmark::State& state)
{
    RunReadout(state, "stats", TReadoutHost::Pitch);
}
void BM_ReadoutRMSdB(benchmark::State& state)
{
    RunReadout(state, "RMS_dB", TReadoutHost::MainPlot);
}

BENCHMARK(BM_ReadoutStats)->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK(BM_ReadoutStatsHz)->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK(BM_ReadoutRMSdB)->Arg(1 << 16)->Arg(1 << 20);

} // namespace
} // namespace vk27
