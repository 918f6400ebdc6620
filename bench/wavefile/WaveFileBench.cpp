// Full load of a 32-channel, 10-minute, 20 kHz own wave file (768 MB of samples) from the page
// cache, into counting receivers and into the set's real images. The same samples are written
// as a RIFF WAVE file beside it for the comparison with sox:
//   time sox $TMPDIR/vk27_wavefile_bench/wave32_riff.wav -t null -
#include "tests/wavefile/FakeSet.h"
#include "wave/MultiCh.h"
#include "wavefile/GetWave.h"
#include "wavefile/WaveFileReader.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

constexpr std::int32_t kChannels = 32;
constexpr double kRateHz = 20000.0;
constexpr std::int64_t kFrames = 10 * 60 * 20000;
constexpr std::int64_t kDataBytes = kFrames * kChannels * 2;

std::filesystem::path BenchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "vk27_wavefile_bench";
}

void PutU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutU16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

/// Writes both files once per run (when missing or of the wrong size).
const std::string& OwnWaveFile()
{
    static const std::string name = [] {
        const std::filesystem::path dir = BenchDir();
        std::filesystem::create_directories(dir);
        const std::string own = (dir / "wave32.wav").string();
        const std::string riff = (dir / "wave32_riff.wav").string();
        std::error_code error;
        if (std::filesystem::file_size(own, error) == static_cast<std::uintmax_t>(1024 + kDataBytes) &&
            std::filesystem::file_size(riff, error) == static_cast<std::uintmax_t>(44 + kDataBytes))
            return own;
        THeaderWriteGroup group;
        group.SampleCount = static_cast<std::int32_t>(kFrames);
        group.SamplePeriodMs = 1000.0 / kRateHz;
        group.Channels.resize(kChannels);
        std::vector<std::uint8_t> block;
        if (BuildWaveHeader(group, 0, "", false, block) != kChannels)
            return std::string{};
        std::string head;
        head += "RIFF";
        PutU32(head, static_cast<std::uint32_t>(kDataBytes + 36));
        head += "WAVEfmt ";
        PutU32(head, 16);
        PutU16(head, 1);
        PutU16(head, kChannels);
        PutU32(head, static_cast<std::uint32_t>(kRateHz));
        PutU32(head, static_cast<std::uint32_t>(kRateHz) * 2 * kChannels);
        PutU16(head, 2 * kChannels);
        PutU16(head, 16);
        head += "data";
        PutU32(head, static_cast<std::uint32_t>(kDataBytes));
        std::ofstream ownOut(own, std::ios::binary);
        std::ofstream riffOut(riff, std::ios::binary);
        ownOut.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        riffOut.write(head.data(), static_cast<std::streamsize>(head.size()));
        // A slow ramp per channel, one second of frames at a time.
        std::vector<std::int16_t> frames(static_cast<std::size_t>(20000 * kChannels));
        for (std::int64_t first = 0; first < kFrames; first += 20000) {
            for (std::int64_t i = 0; i < 20000; ++i)
                for (std::int32_t c = 0; c < kChannels; ++c)
                    frames[static_cast<std::size_t>(i * kChannels + c)] =
                        static_cast<std::int16_t>((first + i) * (c + 1));
            const auto bytes = static_cast<std::streamsize>(frames.size() * 2);
            ownOut.write(reinterpret_cast<const char*>(frames.data()), bytes);
            riffOut.write(reinterpret_cast<const char*>(frames.data()), bytes);
        }
        return own;
    }();
    return name;
}

/// Counts what arrives without storing it.
class TCountReceiver : public IWaveReceiver {
public:
    void Receive(const void* data, std::int32_t, std::int32_t, std::int32_t count) override
    {
        benchmark::DoNotOptimize(data);
        Filled += count;
    }
    std::int32_t GetFilled() override { return static_cast<std::int32_t>(Filled); }
    std::int64_t Filled = 0;
};

void SetFigures(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * kDataBytes);
    state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
}

/// Every channel through its own reader into a receiver that only counts: in steps of
/// range(0) samples that take the channels in turn, or (0) one whole channel after the other.
void BM_FullLoadReaders(benchmark::State& state)
{
    const std::string& name = OwnWaveFile();
    const auto step = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        TRef<test::TFakeSet> set(New<test::TFakeSet>());
        if (ReadWaveFile(set.Get(), name, false) <= 0 || set->GetChannelCount() != kChannels) {
            state.SkipWithError("the file did not open");
            return;
        }
        TRef<TCountReceiver> receiver(New<TCountReceiver>());
        if (step == 0) {
            for (std::int32_t c = 1; c <= kChannels; ++c)
                while (set->Wave(c).Pipe->Deliver(receiver.Get(), c, 1 << 16)) {
                }
        } else {
            bool more = true;
            while (more) {
                more = false;
                for (std::int32_t c = 1; c <= kChannels; ++c)
                    more = set->Wave(c).Pipe->Deliver(receiver.Get(), c, step) || more;
            }
        }
        if (receiver->Filled != kFrames * kChannels)
            state.SkipWithError("short read");
    }
    SetFigures(state);
}
BENCHMARK(BM_FullLoadReaders)->Arg(0)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

/// Open through the set and fill every channel's image completely, as a plot of the whole
/// file does, in steps of range(0) samples that take the channels in turn.
void BM_FullLoadImages(benchmark::State& state)
{
    const auto step = static_cast<std::int32_t>(state.range(0));
    const std::string& name = OwnWaveFile();
    for (auto _ : state) {
        TRef<TWaveFileReader> reader(New<TWaveFileReader>());
        TMultiChPorts ports;
        ports.Reader = reader.Get();
        TRef<TMultiCh> set(New<TMultiCh>(ports));
        if (!set->OpenWave(name.c_str()) || set->GetChannelCount() != kChannels) {
            state.SkipWithError("the file did not open");
            return;
        }
        bool more = true;
        while (more) {
            more = false;
            for (std::int32_t c = 1; c <= kChannels; ++c)
                more = set->GetChannel(c)->GetImage()->Fill(step) || more;
        }
        if (set->GetChannel(kChannels)->GetImage()->GetFilled() != kFrames)
            state.SkipWithError("short read");
    }
    SetFigures(state);
}
BENCHMARK(BM_FullLoadImages)
    ->Arg(4096)
    ->Arg(1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_ParseHeader(benchmark::State& state)
{
    THeaderWriteGroup group;
    group.SampleCount = 1000;
    group.SamplePeriodMs = 0.05;
    for (std::int32_t c = 0; c < kChannels; ++c)
        group.Channels.push_back({"channel " + std::to_string(c + 1), "Pa", 5.0, 0.25});
    std::vector<std::uint8_t> block;
    if (BuildWaveHeader(group, 0, "", false, block) != kChannels) {
        state.SkipWithError("the header did not build");
        return;
    }
    for (auto _ : state) {
        TAsciiHeader header;
        benchmark::DoNotOptimize(ParseAsciiHeader(block, header));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_ParseHeader);

} // namespace
} // namespace vk27
