// Reading a preset-sized text line by line, and the number reader and writer beside the C
// library's locale-bound ones.
#include "text/Numbers.h"
#include "text/StrDef.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vk27 {
namespace {

// Appends whole presets until the text holds at least the requested bytes, so it usually ends
// somewhat past that size and never stops inside a preset.
std::string PresetText(std::size_t bytes)
{
    std::string text = "VK27PresetList\r\n";
    // The size is tested before each preset and includes the 16-byte heading, so a request of 16
    // bytes or fewer yields the heading alone.
    for (int i = 0; text.size() < bytes; ++i) {
        text += "preset:cal\r\n  CHname=Ch" + std::to_string(i) + "\r\n";
        text += "        range=20.000000\r\n        offset=-0.125000\r\nend_preset\r\n";
    }
    return text;
}

void BM_ReadLines(benchmark::State& state)
{
    const std::string text = PresetText(static_cast<std::size_t>(state.range(0)));
    char line[kStrLineLength];
    for (auto _ : state) {
        // Each pass reads the text to its end, so the next needs a new reader; opening it is part
        // of the measured time.
        TRef<IStrIn> reader = OpenStrInFromMemory(text, "VK27PresetList");
        std::int32_t lines = 0;
        // An empty result ends the pass; PresetText writes no blank line that could be mistaken
        // for the end.
        while (reader->ReadLine(line, kStrLineLength)[0] != '\0')
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    // Counts the text's real size, which can exceed the requested one.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadLines)->Arg(64 << 10)->Arg(1 << 20);

// Built on the first call and then shared, so both parsers read identical texts; they call it
// before their timed loops.
const std::vector<std::string>& RealTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        // Covers both signs: i = 0 gives about -23.22, i = 512 gives zero and i = 1023 about
        // 23.17.
        for (int i = 0; i < 1024; ++i)
            t.push_back(FormatReal((i - 512) * 0.0453514739, 0, 6));
        return t;
    }();
    return texts;
}

void BM_ParseDouble(benchmark::State& state)
{
    const auto& texts = RealTexts();
    for (auto _ : state) {
        for (const std::string& text : texts) {
            double value = 0.0;
            benchmark::DoNotOptimize(ParseDouble(text, value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_ParseDouble);

void BM_Strtod(benchmark::State& state)
{
    const auto& texts = RealTexts();
    for (auto _ : state) {
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_Strtod);

void BM_FormatReal(benchmark::State& state)
{
    double value = 0.0453514739;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatReal(value, 0, 6));
        // Changes the number on every pass; its integer part gains digits as the run goes on, as
        // in BM_Snprintf.
        value += 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatReal);

void BM_Snprintf(benchmark::State& state)
{
    double value = 0.0453514739;
    char text[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.6f", value));
        value += 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Snprintf);

} // namespace
} // namespace vk27
