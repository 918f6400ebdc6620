// Samples per second of the built-in filters read as wave sources (bench/SourceDrain.h). The
// high-pass must cost the same per sample at every window length.
#include "bench/SourceDrain.h"
#include "filters/BtWth.h"
#include "filters/HPF.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace vk27 {
namespace {

using bench::Drain;
using bench::kDtMs;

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
