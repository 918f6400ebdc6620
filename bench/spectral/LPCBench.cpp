/*
 * Times linear prediction on one 128-sample frame of a synthetic vowel at orders 14 and 48. One
 * benchmark goes on to the roots and the formant choice, the other stops at the predictor, so
 * their difference is roughly the cost of the later stages. Work objects are built once and reused
 * by each pass.
 */
#include "spectral/LPC.h"
#include "spectral/LPCRoot.h"
#include "tests/spectral/SyntheticVowel.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

namespace vk27 {
namespace {

// One pitch period of a synthetic vowel at 16 kHz (F0 125 Hz: 128 samples) with its history.
std::vector<float> Vowel(int count)
{
    const std::vector<double> x = test::SyntheticVowel(static_cast<std::size_t>(count), 16000.0, 128.0,
                                                       {{600, 80}, {1700, 120}, {2600, 160}, {3500, 250}});
    return std::vector<float>(x.begin(), x.end());
}

// Per frame as the formant analysis runs it: predictor, roots, choice of F1 ... F3.
void BM_LpcFrame(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    const int frame = 128;
    const std::vector<float> signal = Vowel(1024);
    // The frame is samples 512 to 639, preceded by order + 2 samples of history. Order 48 starts
    // at 462 and spans 178 samples, well inside the 1024 made.
    const std::span<const float> buffer(signal.data() + 512 - order - 2, frame + order + 2);
    TLpcAnalyser analyser(order);
    TLpcRootFinder finder;
    std::vector<double> coefs(order + 1);
    TFFBFrame record(order, order);
    TFrameLpc level;
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyser.AnalyseFrame(buffer, frame, order, 1.0, 2.0, 4.0, coefs, level));
        // Reads the coefs just written and fills the record that ChooseFormants then works on, so
        // the three calls must keep this order. 0.0625 is the sample period in ms at 16 kHz.
        benchmark::DoNotOptimize(finder.FormantsFromLpc(coefs, order, 0.0625, record));
        ChooseFormants(record);
        benchmark::ClobberMemory();
    }
    // One frame a pass, so items per second are frames per second.
    state.SetItemsProcessed(state.iterations());
    state.counters["poles"] = record.PoleCount;
}

void BM_LpcSolveOnly(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    const int frame = 128;
    const std::vector<float> signal = Vowel(1024);
    const std::span<const float> buffer(signal.data() + 512 - order - 2, frame + order + 2);
    TLpcAnalyser analyser(order);
    std::vector<double> coefs(order + 1);
    TFrameLpc level;
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyser.AnalyseFrame(buffer, frame, order, 1.0, 2.0, 4.0, coefs, level));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LpcFrame)->Arg(14)->Arg(48);
BENCHMARK(BM_LpcSolveOnly)->Arg(14)->Arg(48);

} // namespace
} // namespace vk27
