// The compressed codec: encode and decode speed in samples/s over a minute of a speech-like
// 20 kHz channel (a vowel-like harmonic series under a syllable envelope, with breath noise),
// and the compressed size relative to the 16-bit samples. The same samples are left as
// $TMPDIR/vk27_codec_bench/speech.wav, and when flac is installed it is timed on them
//   flac -8 -f speech.wav && flac -d -f speech.flac
// in wall time, its process start included (about a millisecond).
#include "wavefile/WFileOut.h"
#include "wavefile/WaveCodec.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves this declaration to the program; RunFlac passes it on so that flac inherits this
// process's environment.
extern char** environ;

namespace vk27 {
namespace {

// One minute at 20 kHz: 1,200,000 samples.
constexpr std::int32_t kSamples = 60 * 20000;

// Built on the first call and shared by the later ones. The fixed seed gives each run of the same
// build the same samples, so sizes and times can be compared.
const std::vector<std::int16_t>& Speech()
{
    static const std::vector<std::int16_t> samples = [] {
        std::vector<std::int16_t> out(kSamples);
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 60.0);
        for (std::int32_t i = 0; i < kSamples; ++i) {
            const double t = i / 20000.0;
            const double f0 = 120.0 + 20.0 * std::sin(2 * M_PI * 0.7 * t);
            // The negative half of the 2.5 Hz sine is cut to 0, so 200 ms of voice alternate with
            // 200 ms of noise alone.
            const double envelope = std::pow(std::max(0.0, std::sin(2 * M_PI * 2.5 * t)), 2.0);
            double voice = 0.0;
            // Harmonics fall off as 1/h, except that the 5th and 6th are tripled: 0.6 and 0.5
            // against 0.25 for the 4th.
            for (int h = 1; h <= 20; ++h)
                voice += std::sin(2 * M_PI * f0 * h * t) / h * (h == 5 || h == 6 ? 3.0 : 1.0);
            // The clamp comes before the cast because converting a double outside the 16-bit range
            // is undefined.
            out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
                std::clamp(envelope * 3000.0 * voice + noise(random), -16384.0, 16383.0));
        }
        return out;
    }();
    return samples;
}

// Feeds the encoder in pieces of 8192 samples and collects its words after each. That makes 147
// calls, the last with 3,968 samples.
std::vector<std::uint16_t> Encode()
{
    TAccEncoder encoder{TCodecParams{}};
    std::vector<std::uint16_t> words;
    const std::vector<std::int16_t>& x = Speech();
    for (std::int32_t i = 0; i < kSamples; i += 8192) {
        encoder.Encode(x.data() + i, std::min(8192, kSamples - i));
        words.insert(words.end(), encoder.Words().begin(), encoder.Words().end());
        // Without this the words just copied would be appended again after the next piece.
        encoder.Words().clear();
    }
    // Finish comes before the last copy, so that words it adds at the end of the stream are
    // collected too.
    encoder.Finish();
    words.insert(words.end(), encoder.Words().begin(), encoder.Words().end());
    return words;
}

void BM_Encode(benchmark::State& state)
{
    // Builds the shared samples before the timed loop, so their synthesis is not counted as
    // encoding.
    Speech();
    std::size_t words = 0;
    for (auto _ : state)
        words = Encode().size();
    state.SetItemsProcessed(state.iterations() * kSamples);
    // Two bytes per word plus 512, over the size of a plain WAV file with its 44-byte header;
    // below 1 means smaller.
    state.counters["acc_to_wav"] =
        static_cast<double>(words * 2 + 512) / static_cast<double>(44 + 2 * kSamples);
}

void BM_Decode(benchmark::State& state)
{
    const std::vector<std::uint16_t> words = Encode();
    std::vector<std::int16_t> out(512);
    for (auto _ : state) {
        std::size_t pos = 0;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(words.data());
        const std::size_t size = words.size() * 2;
        // The decoder pulls its input through this callback, which hands over at most what is left
        // and returns 0 once the words are used up. pos is captured by reference and starts at 0
        // with each new decoder.
        TAccDecoder decoder(TCodecParams{}, [&](std::uint8_t* buffer, std::int64_t count) -> std::int64_t {
            const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(count), size - pos);
            std::memcpy(buffer, bytes + pos, take);
            pos += take;
            return static_cast<std::int64_t>(take);
        });
        std::int64_t total = 0;
        // A count of 0 ends the stream. The total is then checked, so a decoder that stops early
        // is reported as an error and not as a fast one.
        while (const std::int32_t got = decoder.Decode(out.data(), 512))
            total += got;
        if (total != kSamples)
            state.SkipWithError("decoded count differs");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

// Only builds the path; WriteWave creates the folder.
std::filesystem::path BenchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "vk27_codec_bench";
}

/// The speech as a RIFF file for flac, written once.
void WriteWave()
{
    const std::filesystem::path dir = BenchFolder();
    std::filesystem::create_directories(dir);
    THeaderWriteGroup group;
    group.SampleCount = kSamples;
    group.SamplePeriodMs = 0.05;
    group.Log2Range = 16; // the speech already fills 16 bits as it stands
    group.Channels.resize(1);
    // Sized in 16-bit words, hence the halving. It is declared before the writer that uses it and
    // so is destroyed after it.
    std::vector<std::int16_t> buffer(kWriterBufferBytes / 2);
    TWaveWriter writer;
    if (writer.OpenWriter((dir / "speech.wav").string(), buffer.data(), kWriterBufferBytes) &&
        writer.WriteRiffHeader(group)) {
        writer.WriteFrames(Speech().data(), kSamples);
        (void)writer.CloseWriter();
    }
}

// Registered ahead of the flac benchmarks because it leaves the speech.wav they work on. If a
// filter leaves it out, they depend on a file from an earlier run.
void BM_WriteWaveForFlac(benchmark::State& state)
{
    for (auto _ : state)
        WriteWave();
}

/// Runs flac with args, straight and not through a shell; false when it is not installed or
/// fails.
bool RunFlac(std::vector<std::string> args)
{
    // The pointers refer to the characters of name and args, which must stay unchanged until the
    // spawn. The list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    std::string name = "flac";
    argv.push_back(name.data());
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Searches PATH for flac and reports failure through its return value, not errno.
    if (posix_spawnp(&pid, "flac", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A child ended by a signal counts as a failure, as does a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_FlacEncode(benchmark::State& state)
{
    const std::filesystem::path dir = BenchFolder();
    for (auto _ : state)
        if (!RunFlac(
                {"-8", "-f", "-s", "-o", (dir / "speech.flac").string(), (dir / "speech.wav").string()})) {
            state.SkipWithError("flac is not installed or failed");
            return;
        }
    state.SetItemsProcessed(state.iterations() * kSamples);
    std::error_code error;
    const auto flacBytes = std::filesystem::file_size(dir / "speech.flac", error);
    // Divided by the same WAV size as acc_to_wav, so the two ratios compare directly.
    state.counters["flac_to_wav"] = static_cast<double>(flacBytes) / static_cast<double>(44 + 2 * kSamples);
}

// Reads the speech.flac that BM_FlacEncode leaves, so it has to run after it.
void BM_FlacDecode(benchmark::State& state)
{
    const std::filesystem::path dir = BenchFolder();
    for (auto _ : state)
        if (!RunFlac({"-d", "-f", "-s", "-o", (dir / "back.wav").string(), (dir / "speech.flac").string()})) {
            state.SkipWithError("flac is not installed or failed");
            return;
        }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWaveForFlac)->Iterations(1)->Unit(benchmark::kMillisecond);
// The work happens in a child process, so this process's own CPU time would show almost none of
// it.
BENCHMARK(BM_FlacEncode)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlacDecode)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vk27
