// Read and write speed per format: a stereo minute at 44.1 kHz (10.6 MB of samples) written
// by the wave writer into the page cache and read back by the reader, channel by channel as
// the plots fill them. Compare with
//   sox $TMPDIR/vk27_format_bench/f2.wav -n           (read)
//   sox $TMPDIR/vk27_format_bench/f2.wav out.wav      (read and write)
#include "tests/wavefile/FakeSet.h"
#include "wavefile/GetWave.h"
#include "wavefile/WFileOut.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vk27 {
namespace {

constexpr std::int32_t kChannels = 2;
constexpr std::int32_t kFrames = 60 * 44100;
constexpr double kPeriodMs = 1000.0 / 44100.0;

// Creating the directory on every call costs little, since an existing one is left alone; a
// failure throws.
std::filesystem::path BenchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path dir =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "vk27_format_bench";
    std::filesystem::create_directories(dir);
    return dir;
}

// Interleaved samples, channel 1 at even indices and channel 2 at odd ones, built on the first
// call and shared by all later ones.
const std::vector<std::int16_t>& Frames()
{
    static const std::vector<std::int16_t> frames = [] {
        std::vector<std::int16_t> out(static_cast<std::size_t>(kFrames) * kChannels);
        for (std::int32_t i = 0; i < kFrames; ++i) {
            // 0.0627 radians per frame is about 440 Hz at 44.1 kHz.
            out[2 * static_cast<std::size_t>(i)] = static_cast<std::int16_t>(12000 * std::sin(0.0627 * i));
            // The product passes 2^31 well before the last frame, hence the 64-bit operand. The
            // result stays within -16384..16383: frame 5 gives 39595 % 32768 - 16384 = -9557.
            out[2 * static_cast<std::size_t>(i) + 1] =
                static_cast<std::int16_t>((std::int64_t{i} * 7919) % 32768 - 16384);
        }
        return out;
    }();
    return frames;
}

// The format becomes a single character, so it must stay within 0..9.
std::string FileOf(std::int32_t format)
{
    std::string name = "f";
    name += static_cast<char>('0' + format);
    name.append(format == 4 ? ".raw" : ".wav");
    return (BenchDir() / name).string();
}

// Returns false when the open, the header or the close fails.
bool WriteFile(std::int32_t format)
{
    THeaderWriteGroup group;
    group.SampleCount = kFrames;
    group.SamplePeriodMs = kPeriodMs;
    group.Channels.resize(kChannels);
    // Declared before the writer, which is handed its address, so that it is destroyed after it.
    // The size is halved because the constant counts bytes.
    std::vector<std::int16_t> buffer(kWriterBufferBytes / 2);
    TWaveWriter writer;
    if (!writer.OpenWriter(FileOf(format), buffer.data(), kWriterBufferBytes))
        return false;
    const bool header = format == 0   ? writer.WriteOwnHeader(group, "")
                        : format == 2 ? writer.WriteRiffHeader(group)
                        : format == 3 ? writer.WriteSphereHeader(group)
                                      : writer.WriteNoHeader(group);
    if (!header)
        return false;
    // In the pieces WriteGroup hands over.
    const std::int32_t piece = kInterleaveWords / kChannels;
    // Steps in frames, not samples, so the source offset is multiplied by the channel count;
    // std::min shortens the last piece.
    for (std::int32_t first = 0; first < kFrames; first += piece)
        writer.WriteFrames(Frames().data() + static_cast<std::size_t>(first) * kChannels,
                           std::min(piece, kFrames - first));
    return writer.CloseWriter();
}

void BM_Write(benchmark::State& state)
{
    const auto format = static_cast<std::int32_t>(state.range(0));
    // Builds the samples before timing starts, or the first iteration would pay for them.
    Frames();
    for (auto _ : state)
        if (!WriteFile(format))
            state.SkipWithError("write failed");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFrames) * kChannels * 2);
}

void BM_Read(benchmark::State& state)
{
    const auto format = static_cast<std::int32_t>(state.range(0));
    // Written once, outside the timed loop, so that only opening and reading are measured.
    if (!WriteFile(format)) {
        state.SkipWithError("write failed");
        return;
    }
    TFileOpener files;
    THeaderTemplates templates;
    // A headerless file can't state its sample period, so a template supplies it.
    THeaderTemplate raw;
    raw.Key = ".RAW";
    raw.ChannelCount = 1;
    raw.SamplePeriodMs = kPeriodMs;
    templates.Add(raw);
    TWaveReadEnv env{&files, &templates};
    std::int64_t samples = 0;
    for (auto _ : state) {
        // The references keep the readers alive after the walk's callback returns.
        std::vector<TRef<TGetWave>> readers;
        WalkWaveFile(FileOf(format), env, [&](TGetWave& reader, std::int32_t) {
            readers.emplace_back(&reader);
            return true;
        });
        TRef<test::TCollectReceiver> sink(New<test::TCollectReceiver>());
        // The plots fill their channels in turn, a piece at a time.
        for (bool active = true; active;) {
            active = false;
            // Deliver stands left of the || so that it runs for every reader; the other way round,
            // the first success would short-circuit the rest. The loop ends after a pass in which
            // none delivers.
            for (TRef<TGetWave>& reader : readers)
                active = reader->Deliver(nullptr, 1, 65536) || active;
        }
        samples += static_cast<std::int64_t>(readers.size()) * kFrames;
        benchmark::DoNotOptimize(readers.size());
    }
    state.SetBytesProcessed(samples * 2);
}

// The arguments are format numbers as WriteFile takes them: 0 own header, 2 RIFF, 3 SPHERE, 4 no
// header.
BENCHMARK(BM_Write)->Arg(0)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(0)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vk27
