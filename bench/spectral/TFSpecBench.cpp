// Spectrogram columns per second over a 10-minute 16 kHz channel, in the three regimes of the
// column schedule: one frame a column, frames every fourth column with interpolation between, and
// ten averaged frames a column (a zoomed-out view). praat's "To Spectrogram" over the same length
// is timed beside it by bench/spectral/praat_spectrogram.sh.
//
// The whole of vk27-cli spectrogram (file read, columns, image, PNG written) over 32.768 s at
// praat's 2 ms step (16384 columns of 512 rows) is timed beside the transforms of its columns
// alone; bench/spectral/praat_spectrogram_cli.sh times the command beside praat's.
#include "shell/cli/CliSpectrogram.h"
#include "spectral/TFSpec.h"
#include "wave/WaveImg.h"
#include "wave/WavePipe.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

constexpr double kPeriodMs = 0.0625;           // 16 kHz
constexpr std::int32_t kSamples = 16000 * 600; // 10 minutes

/// Delivers a voiced-like signal (a 120 Hz pulse train through a decaying resonance, with noise)
/// as much as asked, count samples in all.
class TSpeechPipe : public TWavePipe {
public:
    explicit TSpeechPipe(std::int32_t count = kSamples) : Count(count)
    {
        TRef<TWaveDescriptorC> d = New<TWaveDescriptorC>();
        d->SetCount(count);
        d->SetRange(1.0);
        d->SetSamplePeriod(kPeriodMs);
        SetDescriptor(d.Get());
        Block.resize(4096);
    }
    bool Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count) override
    {
        while (count > 0 && Next < Count) {
            const std::int32_t n = std::min({count, 4096, Count - Next});
            for (std::int32_t i = 0; i < n; ++i, ++Next) {
                Seed = Seed * 1664525u + 1013904223u;
                const double pulse = Next % 133 == 0 ? 0.5 : 0.0;
                const double y =
                    pulse + 1.8 * std::cos(2.0 * std::numbers::pi * 700 / 16000) * Y1 - 0.81 * Y2;
                Y2 = Y1;
                Y1 = y;
                Block[static_cast<std::size_t>(i)] =
                    static_cast<float>(0.2 * y + 0.001 * ((Seed >> 8) / 16777216.0 - 0.5));
            }
            receiver->Receive(Block.data(), kFormatFloat32, 1, n);
            count -= n;
        }
        return Next < Count;
    }

private:
    std::int32_t Count;
    std::vector<float> Block;
    std::int32_t Next = 0;
    std::uint32_t Seed = 1;
    double Y1 = 0.0, Y2 = 0.0;
};

TRef<TWaveImg> SpeechImage(std::int32_t count)
{
    TRef<TSpeechPipe> pipe = New<TSpeechPipe>(count);
    TRef<TWaveImg> img = TWaveImg::Create(pipe.Get(), nullptr, 0);
    while (img->Fill(1 << 20)) {
    }
    return img;
}

TWaveImg* FilledImage()
{
    static TRef<TWaveImg> image = SpeechImage(kSamples);
    return image.Get();
}

class TCountSink final : public ESpecColumnSink {
public:
    void Column(std::int32_t, const std::int32_t* grey, std::int32_t) override { Sum += grey[0]; }
    std::int64_t Sum = 0;
};

/// Args: bandwidth in Hz, samples per column. Each iteration draws 1000 columns of 512 rows
/// (E = 10), moving on through the file.
void BM_Columns(benchmark::State& state)
{
    TWaveImg* image = FilledImage();
    TSpecSettings settings{static_cast<double>(state.range(0)), kPeriodMs, 10, 512,
                           static_cast<double>(state.range(1))};
    const TSpecParams params = *DeriveSpecParams(settings);
    TTFSpec spec;
    if (!spec.SetWindow(params.HalfLen, 1.0, -72.0)) {
        state.SkipWithError("window");
        return;
    }
    constexpr std::int32_t kWidth = 1000;
    const double span = kWidth * params.SamplesPerColumn;
    double first = 0.0;
    TCountSink sink;
    for (auto _ : state) {
        if (first + span > kSamples)
            first = 0.0;
        const std::int32_t got = RunColumns(spec, *image, params, 10, TSpecRun{first, kWidth, 1.0f}, sink);
        benchmark::DoNotOptimize(got);
        first += span;
    }
    benchmark::DoNotOptimize(sink.Sum);
    state.SetItemsProcessed(state.iterations() * kWidth);
    state.counters["hop"] = params.Hop;
    state.counters["frames_per_column"] = params.Hop > 1 ? 1.0 / params.Hop : params.AverageCount;
}

// 300 Hz with a 2 ms column (praat's default step): one frame a column.
// 45 Hz with a 2 ms column: hop 4, frames every fourth column.
// 300 Hz with 10 minutes on 1000 columns: ten averaged frames a column.
BENCHMARK(BM_Columns)->Args({300, 32})->Args({45, 32})->Args({300, 9600})->Unit(benchmark::kMillisecond);

constexpr std::int32_t kCommandSamples = 16000 * 32768 / 1000; // 32.768 s
constexpr std::int32_t kCommandColumns = 16384;                // 2 ms each

/// The speech of kCommandSamples as a 16-bit WAV file in the temporary folder, written once.
const std::string& CommandWav()
{
    static const std::string name = [] {
        TRef<TWaveImg> image = SpeechImage(kCommandSamples);
        std::vector<float> values(kCommandSamples);
        image->ReadValues(values.data(), 0, kCommandSamples);
        auto put = [](std::ostream& out, std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                out.put(static_cast<char>((v >> (8 * i)) & 0xFFu));
        };
        const std::string path =
            (std::filesystem::temp_directory_path() / "vk27_spectrogram_bench.wav").string();
        std::ofstream out(path, std::ios::binary);
        const std::uint32_t dataBytes = 2u * kCommandSamples;
        out << "RIFF";
        put(out, 36 + dataBytes, 4);
        out << "WAVEfmt ";
        put(out, 16, 4);
        put(out, 1, 2);     // PCM
        put(out, 1, 2);     // one channel
        put(out, 16000, 4); // rate
        put(out, 32000, 4); // bytes a second
        put(out, 2, 2);
        put(out, 16, 2);
        out << "data";
        put(out, dataBytes, 4);
        for (const float v : values)
            put(out,
                static_cast<std::uint16_t>(
                    static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))),
                2);
        return path;
    }();
    return name;
}

/// The whole command as vk27-cli runs it, the PNG written beside the WAV file.
void BM_SpectrogramCommand(benchmark::State& state)
{
    const std::string wav = CommandWav();
    const std::string png = (std::filesystem::temp_directory_path() / "vk27_spectrogram_bench.png").string();
    const std::string width = std::to_string(kCommandColumns);
    const std::string_view args[] = {wav, "--png", png, "--width", width};
    for (auto _ : state) {
        std::ostringstream out, err;
        if (RunSpectrogram(args, out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCommandColumns);
    state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(png));
    std::filesystem::remove(png);
}

/// The frames and transforms of the same columns alone: no levels, no image, no file.
void BM_SpectrogramTransforms(benchmark::State& state)
{
    static TRef<TWaveImg> image = SpeechImage(kCommandSamples);
    const double samplesPerColumn = static_cast<double>(kCommandSamples) / kCommandColumns;
    const TSpecParams params = *DeriveSpecParams(TSpecSettings{300.0, kPeriodMs, 10, 512, samplesPerColumn});
    TTFSpec spec;
    if (!spec.SetWindow(params.HalfLen, 1.0, -72.0)) {
        state.SkipWithError("window");
        return;
    }
    for (auto _ : state) {
        for (std::int32_t x = 0; x < kCommandColumns; ++x) {
            const auto t = static_cast<std::int32_t>(std::nearbyint(x * samplesPerColumn));
            if (!spec.LoadFrame(*image, t, 1.0f, params.FrameExp)) {
                state.SkipWithError("frame");
                return;
            }
            spec.FrameSpectrum(spec.ColumnBuffer(0), params.RowCount, params.FrameExp, 10);
        }
        benchmark::DoNotOptimize(spec.ColumnBuffer(0)[1].Re);
    }
    state.SetItemsProcessed(state.iterations() * kCommandColumns);
}

BENCHMARK(BM_SpectrogramCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectrogramTransforms)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vk27
