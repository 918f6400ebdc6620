// Prev/Next over a wave list of 10,000 entries, and through a directory of 10,000 files (each
// step reads the directory again to find the neighbours).
#include "tests/wavefile/FakeSet.h"
#include "wavefile/WFileLst.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vk27 {
namespace {

constexpr int kEntries = 10000;

// Claims to open whatever name it is given without touching a file, so the stepping benchmarks
// measure the list's own work and not the loading of waves. The remaining calls just report
// failure.
class TOpenAll : public IWaveFileReader {
public:
    std::int32_t OpenWaveByName(IMultiWaveObj*, const char*) override { return 1; }
    std::int32_t AddWaveByName(IMultiWaveObj*, const char*) override { return -1; }
    bool OpenHeader(const char*) override { return false; }
    bool SaveWave(IMultiCh*, const char*, std::int32_t) override { return false; }
    bool ExportHeader(IMultiCh*, const char*) override { return false; }
};

// Five digits with leading zeros keep the order of names equal to the order of numbers when case
// is ignored: 7 gives Take00007.wav and 8 gives take00008.wav.
std::string NumberedName(const std::string& dir, int i)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", i);
    // Mixed case so the comparison ignoring case does real work.
    return dir + ((i % 2) != 0 ? "/Take" : "/take") + digits + ".wav";
}

void BM_ListStep(benchmark::State& state)
{
    std::string bytes = "VK27WaveList\r\n";
    for (int i = 0; i < kEntries; ++i)
        bytes += FormatIndexLine(i * 10.0, i * 10.0 + 500.0, NumberedName("/data/session", i));
    TRef<test::TFakeSet> set(New<test::TFakeSet>());
    set->BeginNew();
    TRef<TOpenAll> reader(New<TOpenAll>());
    TRef<TWaveFileList> list(New<TWaveFileList>(reader.Get()));
    // Loaded once, outside the timed loop; BM_ListLoad measures the loading.
    if (!list->LoadListBytes(set.Get(), bytes, "/data/run.lst")) {
        state.SkipWithError("list refused");
        return;
    }
    bool forward = true;
    for (auto _ : state) {
        // A step that fails, as at either end, turns the direction round, so the loop can run for
        // any number of iterations. The failed step counts as an iteration too.
        if (!(forward ? list->StepNext(set.Get()) : list->StepPrev(set.Get())))
            forward = !forward;
        benchmark::DoNotOptimize(list->Current());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListStep);

void BM_ListLoad(benchmark::State& state)
{
    std::string bytes = "VK27WaveList\r\n";
    for (int i = 0; i < kEntries; ++i)
        bytes += FormatIndexLine(i * 10.0, i * 10.0 + 500.0, NumberedName("/data/session", i));
    TRef<test::TFakeSet> set(New<test::TFakeSet>());
    set->BeginNew();
    TRef<TOpenAll> reader(New<TOpenAll>());
    TRef<TWaveFileList> list(New<TWaveFileList>(reader.Get()));
    // The same list object is loaded again in each pass, so from the second pass on it already has
    // contents when the load begins.
    for (auto _ : state)
        benchmark::DoNotOptimize(list->LoadListBytes(set.Get(), bytes, "/data/run.lst"));
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ListLoad)->Unit(benchmark::kMillisecond);

void BM_DirectoryStep(benchmark::State& state)
{
    // mkdtemp needs the six X at the end and overwrites them in place with the name it chose, so
    // pattern is the real path only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "vk27-lstbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string dir = pattern;
    // Each stream is a temporary that closes at the end of its statement, so the 10,000 files are
    // never open together.
    for (int i = 0; i < kEntries; ++i)
        std::ofstream(NumberedName(dir, i)) << "x";
    // Files of another type, so that the directory scan also meets names that are not waves.
    for (int i = 0; i < 100; ++i)
        std::ofstream(dir + "/other" + std::to_string(i) + ".txt") << "x";
    TRef<test::TFakeSet> set(New<test::TFakeSet>());
    set->BeginNew();
    TRef<TOpenAll> reader(New<TOpenAll>());
    TRef<TWaveFileList> list(New<TWaveFileList>(reader.Get()));
    // Starts in the middle, at take05000.wav, with 4,999 files ahead before the first turn.
    list->SetCurrent(NumberedName(dir, kEntries / 2).c_str());
    bool forward = true;
    for (auto _ : state) {
        if (!(forward ? list->StepNext(set.Get()) : list->StepPrev(set.Get())))
            forward = !forward;
        benchmark::DoNotOptimize(list->CurrentFile().size());
    }
    state.SetItemsProcessed(state.iterations());
    std::error_code error;
    // The error code form does not throw if the folder cannot be removed.
    std::filesystem::remove_all(dir, error);
}
BENCHMARK(BM_DirectoryStep)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vk27
