// The formant list over ten minutes of speech-like sound at 16 kHz (computed once): RecordAt at
// random samples, TrackRange over 10,000 records, and saving and reading back 10,000 records as a
// formant file (the reading rebuilds each record's predictor and poles from the channel).
#include "spectral/FFBFiles.h"
#include "spectral/FFBList.h"
#include "tests/spectral/VowelImage.h"
#include "tests/timedomain/EpochTestSource.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace vk27 {
namespace {

// Measures a formant list's lookup, tracking, saving and loading on shared test data. One
// ten-minute list is computed on first use and kept for the process; lookup and tracking run on it
// directly. Its first 10,000 records, turned into text and parsed back, give a second shared list
// that saving writes out and loading reads again. Both lists are built before the timed loops
// start, so their cost stays out of the results.
constexpr double kRateHz = 16000.0;
constexpr std::int32_t kOrder = 20;
constexpr int kRecords = 10000;

struct TComputed {
    TRef<TWaveImg> Channel;
    TFFBList List;
    // The channel must be attached before the computation starts, and Complete comes last so that
    // users get a finished list.
    TComputed()
    {
        Channel = test::ImageOf(SpeechLike(kRateHz, 600.0), 1000.0 / kRateHz);
        List.Attach(Channel.Get());
        List.StartCompute(kOrder);
        List.Complete();
    }
};

TComputed& Computed()
{
    static TComputed computed;
    return computed;
}

/// The sample where the 10,000th record ends.
std::int32_t EndOfRecords(const TFFBList& list)
{
    // The first record already counts as one, so 9,999 steps reach the 10,000th; a shorter list
    // stops at its last record. The list must not be empty.
    const TFFBFrame* r = list.GetFirst();
    for (int i = 1; i < kRecords && r->Next != nullptr; ++i)
        r = r->Next;
    return r->SpanStart;
}

void BM_RecordAt(benchmark::State& state)
{
    TFFBList& list = Computed().List;
    std::mt19937 random(3);
    std::uniform_int_distribution<std::int32_t> at(0, list.GetSampleCount() - 1);
    // Positions are drawn ahead so the random generator is not timed. The size is a power of two,
    // which lets the mask wrap the index: 4095 is followed by 0.
    std::vector<std::int32_t> samples(4096);
    for (std::int32_t& s : samples)
        s = at(random);
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        found += list.RecordAt(samples[i++ & 4095]) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordAt);

void BM_TrackRange(benchmark::State& state)
{
    TFFBList& list = Computed().List;
    const std::int32_t end = EndOfRecords(list);
    for (auto _ : state)
        list.TrackRange(0, end);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_TrackRange)->Unit(benchmark::kMillisecond);

std::string BenchFile()
{
    return (std::filesystem::temp_directory_path() / "vk27-ffblist-bench.fbw").string();
}

/// A list holding the first 10,000 records, as a file read back gives them.
TFFBList& TenThousand()
{
    static TFFBList list;
    static bool done = false;
    if (!done) {
        TComputed& c = Computed();
        // Needs at least 10,000 lines, as the loop below does not check for fewer.
        const std::vector<std::string> lines =
            FbwLines(c.List.GetFirst(), kOrder, c.List.GetSampleIntervalMs());
        std::string text;
        for (int i = 0; i < kRecords; ++i)
            text += lines[static_cast<std::size_t>(i)] + "\r\n";
        // Attached first because the parsing below takes the list's source.
        list.Attach(c.Channel.Get());
        list.Install(TFFBOpenLPC::FromText(text, list.GetSource()), kOrder);
        list.Complete();
        done = true;
    }
    return list;
}

void BM_SaveFbw(benchmark::State& state)
{
    TFFBList& list = TenThousand();
    const std::string file = BenchFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(list.SaveFbw(file));
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SaveFbw)->Unit(benchmark::kMillisecond);

void BM_LoadFbw(benchmark::State& state)
{
    TFFBList& source = TenThousand();
    const std::string file = BenchFile();
    // Writes its own input, so this benchmark also works when run without the saving one.
    static_cast<void>(source.SaveFbw(file));
    // A separate list keeps the loads from replacing the shared one.
    TFFBList list;
    list.Attach(Computed().Channel.Get());
    for (auto _ : state) {
        std::int32_t order = 0;
        list.OpenFbw(file, order);
        list.Complete();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_LoadFbw)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vk27
