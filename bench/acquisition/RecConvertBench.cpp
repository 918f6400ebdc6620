// A second of 32 channels at 48 kHz through a recorder's path: each 4096-word buffer halved in
// place and every channel appended to its image with a stride of 32 words, as the sound card's
// buffer thread does; a board's buffers converted from 12-bit binary offset the same way; and
// memcpy of the same bytes beside them. The realtime counter is seconds of signal per second.
#include "acquisition/RecConvert.h"
#include "acquisition/RecImg.h"
#include "wave/WaveImg.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vk27 {
namespace {

constexpr std::int32_t kChannels = 32;
constexpr std::int32_t kFrames = 48000;
constexpr std::int32_t kBufWords = 4096; // 128 frames of 32 channels
constexpr std::int32_t kBufFrames = kBufWords / kChannels;

std::vector<std::int16_t> Interleaved()
{
    std::vector<std::int16_t> words(static_cast<std::size_t>(kFrames) * kChannels);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::int16_t>((i * 7919) & 0xFFFF);
    return words;
}

/// 32 images of a second each, their blocks reserved as a recorder reserves them.
struct TImages {
    TImages()
    {
        TRef<TRecPipe> pipe = New<TRecPipe>();
        TRef<TWaveDescriptorC> descriptor = New<TWaveDescriptorC>();
        descriptor->SetCount(kFrames);
        pipe->SetDescriptor(descriptor.Get());
        for (std::int32_t c = 0; c < kChannels; ++c) {
            Images[static_cast<std::size_t>(c)] = TWaveImg::Create(pipe.Get(), nullptr, c + 1);
            Images[static_cast<std::size_t>(c)]->Reserve();
        }
    }
    std::array<TRef<TWaveImg>, kChannels> Images;
};

template <class TConvert>
void RunRecorderPath(benchmark::State& state, TConvert convert)
{
    const std::vector<std::int16_t> input = Interleaved();
    std::vector<std::int16_t> buffer(kBufWords);
    for (auto _ : state) {
        state.PauseTiming();
        TImages images;
        state.ResumeTiming();
        for (std::int32_t f = 0; f < kFrames; f += kBufFrames) {
            // The device fills the buffer; the recorder converts it in place and appends.
            std::memcpy(buffer.data(), input.data() + static_cast<std::size_t>(f) * kChannels,
                        kBufWords * sizeof(std::int16_t));
            convert(buffer);
            for (std::int32_t c = 0; c < kChannels; ++c)
                images.Images[static_cast<std::size_t>(c)]->Receive(buffer.data() + c, kFormatRaw16,
                                                                    kChannels, kBufFrames);
        }
        benchmark::DoNotOptimize(images.Images[0]->RawSamples());
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SoundCardPath(benchmark::State& state)
{
    RunRecorderPath(state, [](std::vector<std::int16_t>& buffer) { HalveCounts(buffer); });
}

void BM_BoardPath12Bit(benchmark::State& state)
{
    const TBoardEncoding encoding{12, false};
    RunRecorderPath(state, [&](std::vector<std::int16_t>& buffer) { BoardToCounts(buffer, encoding); });
}

void BM_MemcpySameBytes(benchmark::State& state)
{
    const std::vector<std::int16_t> input = Interleaved();
    std::vector<std::int16_t> output(input.size());
    for (auto _ : state) {
        std::memcpy(output.data(), input.data(), input.size() * sizeof(std::int16_t));
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SoundCardPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardPath12Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vk27
