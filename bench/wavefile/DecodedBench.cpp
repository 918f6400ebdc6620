// The whole-file view of a 10-minute mono recording at 16 kHz reads every sample before its
// first screen is complete: here the same samples as a 16-bit RIFF WAVE (our own reader) and
// as FLAC (decoded through libsndfile), read channel by channel as the plots fill them. Compare
// with   sox $TMPDIR/vk27_decoded_bench/speech.flac -n
#include "tests/wavefile/FakeSet.h"
#include "wavefile/GetWave.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sndfile.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

constexpr std::int32_t kRateHz = 16000;
constexpr std::int32_t kFrames = 10 * 60 * kRateHz;

std::string FileOf(int format)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path dir =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "vk27_decoded_bench";
    std::filesystem::create_directories(dir);
    return (dir / (format == SF_FORMAT_FLAC ? "speech.flac" : "speech.wav")).string();
}

/// A vowel-like wobble with a little noise, so that FLAC has real work; false when not written.
bool WriteFile(int format)
{
    SF_INFO info{};
    info.samplerate = kRateHz;
    info.channels = 1;
    info.format = format | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(FileOf(format).c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<short> block(kRateHz);
    std::uint32_t noise = 1;
    for (std::int32_t first = 0; first < kFrames; first += kRateHz) {
        for (std::int32_t i = 0; i < kRateHz; ++i) {
            const double t = static_cast<double>(first + i) / kRateHz;
            noise = noise * 1664525u + 1013904223u;
            block[static_cast<std::size_t>(i)] = static_cast<short>(
                12000.0 * std::sin(6.2831853 * 120.0 * t) * (0.6 + 0.4 * std::sin(6.2831853 * 0.5 * t)) +
                static_cast<double>(noise >> 24) - 128.0);
        }
        sf_writef_short(file, block.data(), kRateHz);
    }
    return sf_close(file) == 0;
}

void BM_WholeFileRead(benchmark::State& state)
{
    const int format = state.range(0) == 0 ? SF_FORMAT_WAV : SF_FORMAT_FLAC;
    if (!WriteFile(format)) {
        state.SkipWithError("the file could not be written");
        return;
    }
    TFileOpener files;
    for (auto _ : state) {
        TRef<TGetWave> reader(New<TGetWave>(files.Open(FileOf(format)), FileOf(format), nullptr));
        if (reader->ReadHeader(1) != 1) {
            state.SkipWithError("the file did not open");
            return;
        }
        const std::vector<std::int16_t> samples = test::PullAll(*reader, 32768);
        benchmark::DoNotOptimize(samples.data());
        if (static_cast<std::int32_t>(samples.size()) != kFrames)
            state.SkipWithError("samples missing");
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetLabel(format == SF_FORMAT_FLAC ? "FLAC through libsndfile" : "RIFF WAVE, own reader");
}
BENCHMARK(BM_WholeFileRead)->ArgName("flac")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vk27
