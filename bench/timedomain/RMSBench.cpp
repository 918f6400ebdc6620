// Samples per second of the RMS trace's filter read as a wave source (bench/SourceDrain.h): the
// same at every window length, since each output costs a running sum and two rotating pairs.
// bench/timedomain/sox_stats.sh times sox's "stats" over the same samples.
#include "bench/SourceDrain.h"
#include "timedomain/RMS.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace vk27 {
namespace {

/// Arguments: the half-width b (the window is 2b + 1 samples), 1 for the cosine window.
void BM_RMS(benchmark::State& state)
{
    const auto halfWidth = static_cast<double>(state.range(0));
    // b = nearest(WindowMs / (2 dt)).
    TRef<TRMS> filter(New<TRMS>(false, 0.0f, state.range(1) != 0, 2.0 * halfWidth * bench::kDtMs));
    bench::Drain(state, filter.Get());
    state.counters["b"] = static_cast<double>(filter->GetHalfWidth());
}
// 3071: the longest window, 6143 samples.
BENCHMARK(BM_RMS)->Args({10, 0})->Args({3071, 0})->Args({10, 1})->Args({3071, 1});

/// The mean squares alone over the whole signal in one call, without the filter's buffer
/// (which moves the window's 2b + 1 samples to its front after every read). Same arguments.
void BM_RMSKernel(benchmark::State& state)
{
    const auto b = static_cast<std::int32_t>(state.range(0));
    const std::vector<float>& signal = bench::Signal();
    std::vector<float> in(signal.size() + 2 * static_cast<std::size_t>(b) + 1, 0.0f);
    std::copy(signal.begin(), signal.end(), in.begin() + b + 1);
    std::vector<double> out(signal.size());
    TRmsKernel kernel;
    for (auto _ : state) {
        kernel.Design(b, state.range(1) != 0);
        kernel.MeanSquares(in.data(), static_cast<std::int32_t>(in.size()) - 1,
                           static_cast<std::int32_t>(out.size()) - 1, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * bench::kSamples);
}
BENCHMARK(BM_RMSKernel)->Args({10, 0})->Args({3071, 0})->Args({10, 1})->Args({3071, 1});

} // namespace
} // namespace vk27
