#include "spectral/LPC.h"
#include "spectral/LPCRoot.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

namespace vk27 {
namespace {

// One pitch period of a synthetic vowel at 16 kHz (F0 125 Hz: 128 samples) with its history.
std::vector<float> Vowel(int count)
{
    const double rateHz = 16000.0;
    const double formantsHz[4][2] = {{600, 80}, {1700, 120}, {2600, 160}, {3500, 250}};
    std::vector<double> x(count, 0.0);
    for (int k = 0; k < count; k += 128)
        x[k] = 1.0;
    for (const auto& f : formantsHz) {
        const double r = std::exp(-std::numbers::pi * f[1] / rateHz);
        const double a1 = -2 * r * std::cos(2 * std::numbers::pi * f[0] / rateHz), a2 = r * r;
        double y1 = 0, y2 = 0;
        for (double& v : x) {
            const double y = v - a1 * y1 - a2 * y2;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    std::vector<float> out(x.begin(), x.end());
    return out;
}

// Per frame as the formant analysis runs it: predictor, roots, choice of F1 ... F3.
void BM_LpcFrame(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    const int frame = 128;
    const std::vector<float> signal = Vowel(1024);
    const std::span<const float> buffer(signal.data() + 512 - order - 2, frame + order + 2);
    TLpcAnalyser analyser(order);
    TLpcRootFinder finder;
    std::vector<double> coefs(order + 1);
    TFFBFrame record(order, order);
    TFrameLpc level;
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyser.AnalyseFrame(buffer, frame, order, 1.0, 2.0, 4.0, coefs, level));
        benchmark::DoNotOptimize(finder.FormantsFromLpc(coefs, order, 0.0625, record));
        ChooseFormants(record);
        benchmark::ClobberMemory();
    }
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
