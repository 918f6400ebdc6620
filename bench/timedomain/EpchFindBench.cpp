// The epoch finder over 60 s at 48 kHz: input samples per second on speech-like pulses
// and on noise, and the worst single FindNext, which bounds how long the window waits on it.
// With VK27_BENCH_WAV naming a 16-bit mono PCM WAV file (plain 44-byte header), that file is
// measured too, at its own rate, so that other pitch trackers can be timed on the same samples
// (compare_praat.sh beside this file does so).
#include "tests/timedomain/EpochTestSource.h"
#include "timedomain/EpchFind.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace vk27 {
namespace {

constexpr double kRateHz = 48000.0;
constexpr double kSeconds = 60.0;

/// Speech-like: gliding pulses through two formants with pauses of low noise (the signal whose
/// epochs the pinned hashes hold).
const std::vector<float>& Speech()
{
    static const std::vector<float> values = SpeechLike(kRateHz, kSeconds);
    return values;
}

const std::vector<float>& Noise()
{
    static const std::vector<float> values = [] {
        std::vector<float> v(static_cast<std::size_t>(kRateHz * kSeconds));
        std::mt19937 random(2);
        std::normal_distribution<float> normal(0.0f, 3.0f);
        for (float& x : v)
            x = normal(random);
        return v;
    }();
    return values;
}

void RunFinder(benchmark::State& state, const std::vector<float>& values, double rateHz = kRateHz)
{
    double worstUs = 0.0;
    std::int64_t epochs = 0;
    for (auto _ : state) {
        TRef<TEpochACF> finder = New<TEpochACF>(2000.0);
        TRef<TMemorySource> source = New<TMemorySource>(values, 1000.0 / rateHz);
        finder->Connect(source.Get());
        std::int32_t start, length, segStart, segLength;
        double f0;
        while (!finder->AtEnd()) {
            const auto t0 = std::chrono::steady_clock::now();
            const bool found = finder->FindNext(&start, &length, &f0, &segStart, &segLength);
            const auto t1 = std::chrono::steady_clock::now();
            worstUs = std::max(worstUs, std::chrono::duration<double, std::micro>(t1 - t0).count());
            epochs += found ? 1 : 0;
            benchmark::DoNotOptimize(f0);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
    state.counters["worst_FindNext_us"] = worstUs;
    state.counters["calls_per_run"] = static_cast<double>(epochs) / state.iterations();
}

void BM_EpochsSpeech48k(benchmark::State& state)
{
    RunFinder(state, Speech());
}
void BM_EpochsNoise48k(benchmark::State& state)
{
    RunFinder(state, Noise());
}

BENCHMARK(BM_EpochsSpeech48k)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EpochsNoise48k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

struct TFileSamples {
    std::vector<float> Values;
    double RateHz = 0.0;
};

/// The samples of the file VK27_BENCH_WAV names (scaled to a range of 20) and its rate, or none.
TFileSamples FileSamples()
{
    const char* path = std::getenv("VK27_BENCH_WAV");
    if (path == nullptr)
        return {};
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 44)
        return {};
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i]));
    };
    TFileSamples file;
    file.RateHz = byte(24) | byte(25) << 8 | byte(26) << 16 | byte(27) << 24;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        const auto word = static_cast<std::int16_t>(byte(i) | byte(i + 1) << 8);
        file.Values.push_back(static_cast<float>(word) * 20.0f / 32768.0f);
    }
    return file;
}

const bool kFileRegistered = [] {
    static const TFileSamples file = FileSamples();
    if (!file.Values.empty() && file.RateHz > 0.0)
        benchmark::RegisterBenchmark(
            "BM_EpochsFile", [](benchmark::State& state) { RunFinder(state, file.Values, file.RateHz); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    return true;
}();

} // namespace
} // namespace vk27
