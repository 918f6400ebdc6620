// Filling playback buffers: a minute of two 44.1 kHz channels interleaved 2048 scans (one
// 4096-value buffer) at a time, as the player refills each buffer the device returns, and one
// channel copied as a mono buffer; memcpy of the same bytes beside them. Items are samples.
// Then the marker's cost per display frame: one update-list step of a playing set (the played
// position, the marker moved through the channel and its observers, a buffer queued) on the
// fake device; items are frames.
#include "acquisition/PlayImg.h"
#include "acquisition/PlayMCh.h"
#include "acquisition/RecImg.h"
#include "tests/support/FakeAudioPlayback.h"
#include "wave/WaveImg.h"
#include "wave/WavePipe.h"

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

/// The update list and message boxes of a set without windows.
class TBenchHost final : public IPlayHost {
public:
    void AddUpdate(EUpdateEvent* event) override { Step = event; }
    void RemoveUpdate(EUpdateEvent*) override { Step = nullptr; }
    void ShowMessage(const std::string&, const std::string&) override {}
    void Watch(const std::vector<pollfd>&) override {}
    void Unwatch() override {}
    EUpdateEvent* Step = nullptr;
};

void BM_MarkerStep(benchmark::State& state)
{
    TRef<TMultiCh> set = New<TMultiCh>(TMultiChPorts{});
    TRef<TRecPipe> pipe = New<TRecPipe>();
    TRef<TWaveDescriptorC> descriptor = New<TWaveDescriptorC>();
    descriptor->SetCount(kScans);
    descriptor->SetSamplePeriod(1000.0 / 44100.0);
    pipe->SetDescriptor(descriptor.Get());
    IWaveObj* channel = set->GetReader()->BeginNew();
    channel->SetSource(pipe.Get(), 1, true);
    set->GetReader()->EndNew();
    std::vector<std::int16_t> samples(kScans, 100);
    set->GetChannel(1)->OwnImage()->Receive(samples.data(), kFormatRaw16, 1, kScans);
    channel->SetView(0, kScans - 1, 0, kScans - 1);

    auto log = std::make_shared<TFakePlaybackLog>();
    TBenchHost host;
    std::int64_t now = 0;
    TPlayMCh player(std::make_unique<TFakeAudioPlayback>(log), host, "fake", "", SteadyCounter(), nullptr,
                    nullptr);
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (!player.IsPlaying()) {
            state.PauseTiming();
            log->Frames.clear();
            log->PlayedFrames = 0;
            player.PlayMono(*set, 1, false);
            state.ResumeTiming();
        }
        log->Play(735); // a 60 Hz frame at 44.1 kHz
        player.Service();
        if (host.Step != nullptr)
            host.Step->Update(0);
        ++frames;
        benchmark::DoNotOptimize(now += channel->GetScrollPos());
    }
    state.SetItemsProcessed(frames);
}

BENCHMARK(BM_PlayInterleaveStereo);
BENCHMARK(BM_PlayCopyMono);
BENCHMARK(BM_MemcpyBuffers);
BENCHMARK(BM_MarkerStep);

} // namespace
} // namespace vk27
