// The log-input expansion over a buffer of board counts: computed per sample, and by the table
// a recorder makes once per channel.
#include "acquisition/LogInput.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace vk27 {
namespace {

constexpr std::size_t kSamples = 65536;
constexpr double kLog2Range = 6.0;

// A sweep over the 15-bit input, as a slowly moving transducer gives.
std::vector<std::int16_t> Counts()
{
    std::vector<std::int16_t> counts(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i)
        counts[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(i % 32768) - 16384);
    return counts;
}

void BM_ExpandPerSample(benchmark::State& state)
{
    const std::vector<std::int16_t> input = Counts();
    std::vector<std::int16_t> counts = input;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kSamples; ++i)
            counts[i] = ExpandLogInput(input[i], kLog2Range);
        benchmark::DoNotOptimize(counts.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSamples);
}
BENCHMARK(BM_ExpandPerSample);

void BM_ExpandTable(benchmark::State& state)
{
    const std::vector<std::int16_t> input = Counts();
    std::vector<std::int16_t> counts = input;
    const TLogExpansion table(kLog2Range);
    for (auto _ : state) {
        counts = input;
        table.Apply(counts);
        benchmark::DoNotOptimize(counts.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSamples);
}
BENCHMARK(BM_ExpandTable);

// What a recorder pays when a preset with a log input is started.
void BM_BuildTable(benchmark::State& state)
{
    for (auto _ : state) {
        const TLogExpansion table(kLog2Range);
        benchmark::DoNotOptimize(&table);
    }
}
BENCHMARK(BM_BuildTable);

} // namespace
} // namespace vk27
