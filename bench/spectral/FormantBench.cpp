// Formant computation over a synthetic vowel read through the real set and reader: frames and
// samples per second, serial and pipelined, at order 14 (10 kHz) and 48 (44.1 kHz), the orders
// the workstation takes for these rates. With
// VK27_FORMANT_WAV_DIR set the two files are also written there, for praat_formants.sh to time
// praat's "To Formant (burg)" on the same samples.
#include "spectral/FFBSeq.h"
#include "tests/spectral/SyntheticVowel.h"
#include "wave/MultiCh.h"
#include "wavefile/ByteStream.h"
#include "wavefile/WaveFileReader.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace vk27 {
namespace {

constexpr double kSeconds = 10.0;

/// A 120 Hz pulse train through resonators at 500, 1500, 2500 and 3500 Hz, as 16-bit RIFF bytes.
std::string VowelWav(double rateHz)
{
    const std::vector<double> x =
        test::SyntheticVowel(static_cast<std::size_t>(rateHz * kSeconds), rateHz, rateHz / 120.0,
                             {{500.0, 60.0}, {1500.0, 90.0}, {2500.0, 120.0}, {3500.0, 150.0}});
    double peak = 0.0;
    for (const double v : x)
        peak = std::max(peak, std::fabs(v));
    std::string bytes;
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    const auto dataBytes = static_cast<std::uint32_t>(x.size() * 2);
    bytes += "RIFF";
    u32(36 + dataBytes);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rateHz));
    u32(static_cast<std::uint32_t>(rateHz) * 2);
    u16(2);
    u16(16);
    bytes += "data";
    u32(dataBytes);
    for (const double v : x)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v / peak * 16000.0))));
    return bytes;
}

const std::string& Wav(int which)
{
    static const std::string files[2] = {VowelWav(10000.0), VowelWav(44100.0)};
    static const bool written = [] {
        if (const char* dir = std::getenv("VK27_FORMANT_WAV_DIR")) {
            std::ofstream(std::string(dir) + "/vowel10k.wav", std::ios::binary) << files[0];
            std::ofstream(std::string(dir) + "/vowel44k.wav", std::ios::binary) << files[1];
        }
        return true;
    }();
    static_cast<void>(written);
    return files[which];
}

/// args: 0 = 10 kHz at order 14, 1 = 44.1 kHz at order 48; pipelined 0/1. Each iteration opens
/// the file anew (reading and filtering are part of the run, as in vk27-cli formants).
void BM_Formants(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const bool pipelined = state.range(1) != 0;
    const int order = which == 0 ? 14 : 48;
    TMemoryOpener files;
    files.Add("vowel.wav", Wav(which));
    THeaderTemplates templates;
    std::int64_t frames = 0, samples = 0;
    for (auto _ : state) {
        TRef<TWaveFileReader> reader = New<TWaveFileReader>(TWaveReadEnv{&files, &templates});
        TMultiChPorts ports;
        ports.Reader = reader.Get();
        TRef<TMultiCh> set = New<TMultiCh>(ports);
        if (!set->OpenWave("vowel.wav")) {
            state.SkipWithError("the file does not open");
            return;
        }
        IWaveImg* channel = set->GetChannel(1)->GetImage();
        TRef<IWaveImg> image = CreateFormantImage(channel);
        TFFBCompute compute(image.Get(), 4.0, 0.0, order, nullptr, pipelined);
        TFFBRun run;
        run.Drive(compute);
        frames += static_cast<std::int64_t>(run.Finished().size());
        samples += channel->GetCount();
        benchmark::DoNotOptimize(run.Finished().back()->F1);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Formants)
    ->ArgNames({"rate44k", "pipelined"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// The two analysis stages alone on frames already defined (no epoch finder, no reading), serial:
/// how much the pipeline can at best hide.
void BM_FrameStages(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const int order = which == 0 ? 14 : 48;
    TMemoryOpener files;
    files.Add("vowel.wav", Wav(which));
    THeaderTemplates templates;
    TRef<TWaveFileReader> reader = New<TWaveFileReader>(TWaveReadEnv{&files, &templates});
    TMultiChPorts ports;
    ports.Reader = reader.Get();
    TRef<TMultiCh> set = New<TMultiCh>(ports);
    if (!set->OpenWave("vowel.wav")) {
        state.SkipWithError("the file does not open");
        return;
    }
    TRef<IWaveImg> image = CreateFormantImage(set->GetChannel(1)->GetImage());
    TFFBCompute compute(image.Get(), 4.0, 0.0, order, nullptr, false);
    TFFBRun run;
    run.Drive(compute);
    TFFBCalc calc(image.Get(), 4.0, 0.0, order);
    std::int64_t frames = 0;
    for (auto _ : state) {
        for (const auto& record : run.Records()) {
            calc.ComputeFrame(*record);
            ++frames;
        }
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameStages)->ArgName("rate44k")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// The hand-off alone: records through both workers with stages that do nothing, the owner
/// taking finished ones as it goes, as the formant list's calls do. What a frame costs the
/// pipeline besides its analysis.
void BM_PipelineHandOff(benchmark::State& state)
{
    constexpr int kRecords = 4096;
    const auto nothing = [](void*, TFFBSlot&) {};
    std::vector<TFFBFrame> records(kRecords, TFFBFrame(0, 0));
    std::int64_t handed = 0;
    for (auto _ : state) {
        std::unique_ptr<TFFBPipeline> pipe = TFFBPipeline::Start(nothing, nothing, nullptr);
        if (!pipe) {
            state.SkipWithError("no workers");
            return;
        }
        for (TFFBFrame& record : records) {
            TFFBSlot* slot = pipe->FreeSlot();
            if (slot == nullptr) {
                pipe->Wait(EFFBWait::Batch);
                while (pipe->TakeFinished() != nullptr)
                    ++handed;
                slot = pipe->FreeSlot();
            }
            slot->Record = &record;
            pipe->Push();
            while (pipe->TakeFinished() != nullptr)
                ++handed;
        }
        pipe->Wait(EFFBWait::All);
        while (pipe->TakeFinished() != nullptr)
            ++handed;
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(handed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PipelineHandOff)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vk27
