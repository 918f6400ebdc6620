// Filling playback buffers: a minute of two 44.1 kHz channels interleaved 2048 scans (one
// 4096-value buffer) at a time, as the player refills each buffer the device returns, and one
// channel copied as a mono buffer; memcpy of the same bytes beside them. Items are samples.
#include "acquisition/PlayImg.h"
#include "acquisition/RecImg.h"
#include "wave/WaveImg.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vk27 {
namespace {

constexpr std::int32_t kScans = 44100 * 60;

TRef<TWaveImg> FilledImage(std::int32_t seed)
{
    TRef<TRecPipe> pipe = New<TRecPipe>();
    TRef<TWaveDescriptorC> descriptor = New<TWaveDescriptorC>();
    descriptor->SetCount(kScans);
    pipe->SetDescriptor(descriptor.Get());
    TRef<TWaveImg> image = TWaveImg::Create(pipe.Get(), nullptr, 1);
    std::vector<std::int16_t> samples(kScans);
    for (std::int32_t i = 0; i < kScans; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i * 7919 + seed) & 0x7FFF);
    image->Receive(samples.data(), kFormatRaw16, 1, kScans);
    return image;
}

void RunInterleave(benchmark::State& state, std::int32_t channels)
{
    TRef<TWaveImg> left = FilledImage(1);
    TRef<TWaveImg> right = FilledImage(2);
    IWaveImg* images[2] = {left.Get(), right.Get()};
    const std::int32_t step = TPlayImg::kBufferValues / channels;
    std::vector<std::int16_t> buffer(TPlayImg::kBufferValues);
    for (auto _ : state) {
        for (std::int32_t s = 0; s + step <= kScans; s += step)
            TPlayImg::Interleave(images, channels, s, step, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * (kScans / step) * step * channels);
}

void BM_PlayInterleaveStereo(benchmark::State& state)
{
    RunInterleave(state, 2);
}
void BM_PlayCopyMono(benchmark::State& state)
{
    RunInterleave(state, 1);
}

void BM_MemcpyBuffers(benchmark::State& state)
{
    TRef<TWaveImg> image = FilledImage(1);
    const std::int16_t* samples = image->RawSamples();
    std::vector<std::int16_t> buffer(TPlayImg::kBufferValues);
    for (auto _ : state) {
        for (std::int32_t s = 0; s + TPlayImg::kBufferValues <= kScans; s += TPlayImg::kBufferValues)
            std::memcpy(buffer.data(), samples + s, sizeof(std::int16_t) * TPlayImg::kBufferValues);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * (kScans / TPlayImg::kBufferValues) *
                            TPlayImg::kBufferValues);
}

BENCHMARK(BM_PlayInterleaveStereo);
BENCHMARK(BM_PlayCopyMono);
BENCHMARK(BM_MemcpyBuffers);

} // namespace
} // namespace vk27
