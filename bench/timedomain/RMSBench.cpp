// Samples per second of the RMS trace's filter read as a wave source (bench/SourceDrain.h): the
// same at every window length, since each output costs a running sum and two rotating pairs.
// bench/timedomain/sox_stats.sh times sox's "stats" over the same samples.
#include "bench/SourceDrain.h"
#include "timedomain/RMS.h"

#include <benchmark/benchmark.h>
#include <cstdint>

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

} // namespace
} // namespace vk27
