// Saving and loading a pitch file of 10^4 runs over a trace of 10^6 samples (90 s of a 44.1 kHz
// recording on its F0 grid of 4 samples): the runs of the trace written through the text writer
// (which syncs the file before it renames it over the old one), and the file read back through
// TGetF0 into a trace as a plot pulls it.
#include "timedomain/F0File.h"
#include "timedomain/F0Pipes.h"
#include "wave/WaveDescriptor.h"
#include "wave/WaveObj.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace vk27 {
namespace {

constexpr std::int32_t kSamples = 1000000;
constexpr std::int32_t kRuns = 10000;
constexpr double kDtMs = 4000.0 / 44100.0;

TRef<TWaveDescriptorC> Grid()
{
    TRef<TWaveDescriptorC> grid(New<TWaveDescriptorC>());
    grid->SetCount(kSamples);
    grid->SetSamplePeriod(kDtMs);
    grid->SetRange(2000.0);
    grid->SetOffset(-1000.0);
    return grid;
}

/// A trace of kRuns runs of 100 samples, every third unvoiced.
TRef<TWaveObj> Trace(IWavePipe* pipe)
{
    TRef<TWaveObj> trace(New<TWaveObj>());
    trace->SetSource(pipe, 0, true);
    trace->GetImage()->Fill(kSamples);
    return trace;
}

TRef<TWaveObj> MadeTrace()
{
    std::vector<TF0Run> runs;
    for (std::int32_t i = 0; i < kRuns; ++i)
        runs.push_back({i * (kSamples / kRuns), i % 3 == 2 ? 0.0f : 80.0f + static_cast<float>(i % 200)});
    TRef<TWaveDescriptorC> grid = Grid();
    TRef<TGetF0> pipe(New<TGetF0>(grid.Get(), std::move(runs), "made.F0"));
    return Trace(pipe.Get());
}

std::string ScratchName()
{
    return (std::filesystem::temp_directory_path() / ("vk27-f0-bench-" + std::to_string(getpid()) + ".F0"))
        .string();
}

void BM_SaveF0File(benchmark::State& state)
{
    TRef<TWaveObj> trace = MadeTrace();
    const std::string name = ScratchName();
    for (auto _ : state) {
        const std::vector<TF0Run> runs = F0Runs(*trace->GetImage());
        if (!WriteF0File(name, runs, kDtMs))
            state.SkipWithError("cannot write the pitch file");
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    std::remove(name.c_str());
}
BENCHMARK(BM_SaveF0File)->Unit(benchmark::kMillisecond);

void BM_LoadF0File(benchmark::State& state)
{
    TRef<TWaveObj> made = MadeTrace();
    const std::string name = ScratchName();
    if (!WriteF0File(name, F0Runs(*made->GetImage()), kDtMs)) {
        state.SkipWithError("cannot write the pitch file");
        return;
    }
    TRef<TWaveDescriptorC> grid = Grid();
    for (auto _ : state) {
        TRef<TGetF0> pipe = TGetF0::Open(name, grid.Get());
        TRef<TWaveObj> trace = Trace(pipe.Get());
        benchmark::DoNotOptimize(trace->GetImage()->GetFilled());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    std::remove(name.c_str());
}
BENCHMARK(BM_LoadF0File)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vk27
