// Throughput of the wave model's per-sample paths, in samples per second.
#include "wave/SampleKernels.h"
#include "wave/WaveImg.h"
#include "wave/WavePipe.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace vk27 {
namespace {

// Only the sample count is set on the descriptor; whatever else it holds stays as its constructor
// left it.
TRef<TWavePipe> DescribedPipe(std::int32_t count)
{
    TRef<TWaveDescriptorC> d = New<TWaveDescriptorC>();
    d->SetCount(count);
    TRef<TWavePipe> pipe = New<TWavePipe>(0.0f);
    pipe->SetDescriptor(d.Get());
    return pipe;
}

// An image of count samples filled with a ramp through Receive.
TRef<TWaveImg> FilledImage(std::int32_t count)
{
    // The pipe gives the image its length, count; the samples come from Receive below.
    TRef<TWavePipe> pipe = DescribedPipe(count);
    TRef<TWaveImg> image = TWaveImg::Create(pipe.Get(), nullptr, 0);
    std::vector<float> block(65536);
    // Values climb from -10.0 to 10.0 in steps of 0.01 over 2001 samples, then start again. A
    // block holds 32 full ramps and 1504 samples of another, so the ramp also restarts early at
    // each block edge.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>((i % 2001) * 0.01) - 10.0f;
    // A full block is offered each time, even when fewer samples are wanted: for 100,000,000
    // samples the 1526th block runs 7,936 past the count. The loop ends only because GetFilled
    // reaches count.
    while (image->GetFilled() < count)
        image->Receive(block.data(), kFormatFloat32, 1, static_cast<std::int32_t>(block.size()));
    return image;
}

void BM_ReceiveFloat(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::vector<float> values(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        values[static_cast<std::size_t>(i)] = static_cast<float>(i % 4000) * 0.005f - 10.0f;
    TRef<TWavePipe> pipe = DescribedPipe(n);
    // The image is made inside the timed loop so that each pass fills an empty one; its creation
    // and release are therefore part of the figure.
    for (auto _ : state) {
        TRef<TWaveImg> image = TWaveImg::Create(pipe.Get(), nullptr, 0);
        image->Receive(values.data(), kFormatFloat32, 1, n);
        benchmark::DoNotOptimize(image->GetFilled());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReceiveFloat)->Arg(1 << 16)->Arg(1 << 20);

void BM_FloatsToRawKernel(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<float> values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = static_cast<float>(i % 4000) * 0.005f - 10.0f;
    std::vector<std::int16_t> raw(n);
    for (auto _ : state) {
        FloatsToRaw(values.data(), n, 1638.4f, 0.0f, raw.data());
        // Makes the compiler treat raw as read here, so the kernel's stores cannot be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_FloatsToRawKernel)->Arg(1 << 16);

void BM_SourceRead(benchmark::State& state)
{
    constexpr std::int32_t kCount = 1 << 20;
    TRef<TWaveImg> image = FilledImage(kCount);
    std::vector<float> buffer(kPipeStep);
    for (auto _ : state) {
        // The loop below drains the source, so each pass needs a new one. The end is seen as a
        // read that yields 0, which costs one extra call per pass.
        TRef<IWaveSourceC> source;
        image->CreateSource(source.Out());
        std::int32_t got = 0;
        do {
            source->Read(buffer.data(), kPipeStep, &got);
        } while (got > 0);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SourceRead);

void BM_MinMax(benchmark::State& state)
{
    const auto count = static_cast<std::int32_t>(state.range(0));
    TRef<TWaveImg> image = FilledImage(count);
    for (auto _ : state) {
        // Seeded inverted, as an empty range, and again in each pass so that no result carries
        // over from the last one.
        std::int16_t lo = 32767, hi = -32768;
        benchmark::DoNotOptimize(image->MinMax(lo, hi, 0, count - 1));
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MinMax)->Arg(100000000)->Unit(benchmark::kMillisecond);

void BM_Decimate(benchmark::State& state)
{
    constexpr std::int32_t kCount = 1 << 20;
    const auto factor = static_cast<std::int32_t>(state.range(0));
    TRef<TWaveImg> image = FilledImage(kCount);
    for (auto _ : state) {
        TRef<IWaveSourceC> source;
        image->CreateSource(source.Out());
        TRef<TSourcePipe> pipe = New<TSourcePipe>(source.Get());
        TRef<IWaveDescriptorC> wanted;
        pipe->GetDescriptor(wanted.Out());
        double periodMs = 0.0;
        // The period is stretched and handed back before the image is created on the pipe. With
        // factor 7, the 1,048,576 input samples come to about 149,797 output samples.
        wanted->GetSamplePeriod(&periodMs);
        wanted->SetSamplePeriod(periodMs * factor);
        pipe->SetDescriptor(wanted.Get());
        TRef<TWaveImg> decimated = TWaveImg::Create(pipe.Get(), nullptr, 0);
        while (decimated->Fill(kPipeStep)) {
        }
        benchmark::DoNotOptimize(decimated->GetFilled());
    }
    // Input samples consumed per second.
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Decimate)->Arg(2)->Arg(7);

} // namespace
} // namespace vk27
