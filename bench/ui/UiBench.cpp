// Paced steps, the latency of input while steps run, palette-bitmap column writes and the CPU a
// frame wait costs. Run on the fake adapter: the figures are the framework's own, not the toolkit's.
#include "acquisition/VSync.h"
#include "bench/ui/InputWnd.h"
#include "tests/support/FakeWindowAdapter.h"
#include "ui/framework/GenClss.h"
#include "ui/framework/GenDraw.h"
#include "ui/framework/UpdThread.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace vk27 {
namespace {

class TCountEntry final : public TListedUpdate {
public:
    void Update(std::int32_t) override
    {
        ++Steps;
        // A plot step scans up to 32768 samples; WorkSamples stands in for it.
        float sum = 0.0f;
        for (std::int32_t i = 0; i < WorkSamples; ++i)
            sum += static_cast<float>(i & 7);
        benchmark::DoNotOptimize(sum);
    }
    std::int64_t Steps = 0;
    std::int32_t WorkSamples = 0;
};

class TList final : public TUpdList {};

struct TPacedRig {
    TFakeWindowAdapter Fake;
    TRef<TInputWnd> Wnd;
    TList List;
    TCountEntry Entry;

    TPacedRig()
    {
        InstallPlatform(&Fake, nullptr, nullptr);
        Wnd = New<TInputWnd>();
        Wnd->Create("bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, {});
        while (Fake.DispatchOnePaint()) {
        }
        List.SetCallback(MakePostInvokeCallback(Wnd->GetHandle()));
    }
    ~TPacedRig()
    {
        Entry.RemoveFrom(0);
        List.Stop();
        Wnd->DestroyPlatformWindow();
        Wnd = TRef<TInputWnd>();
        InstallPlatform(nullptr, nullptr, nullptr);
    }
    /// Delivers one posted message, waiting for the worker's post when none is queued yet.
    void DeliverOne()
    {
        while (Fake.DeliverPosted() == 0) {
        }
    }
};

// A full round trip per step: signal, the worker's post, delivery, Invoke, an empty step.
void BM_EmptyPacedSteps(benchmark::State& state)
{
    TPacedRig rig;
    rig.Entry.AddTo(rig.List, 0);
    for (auto _ : state)
        rig.DeliverOne();
    state.SetItemsProcessed(rig.Entry.Steps);
}
BENCHMARK(BM_EmptyPacedSteps)->UseRealTime();

// Input arrives from another thread about every 0.3 ms while the list runs steps of 32768
// samples: the time from its post to its handling, mean and worst.
void BM_InputLatencyWhileBusy(benchmark::State& state)
{
    TPacedRig rig;
    rig.Entry.WorkSamples = 32768;
    rig.Entry.AddTo(rig.List, 0);
    std::atomic<bool> stop{false};
    std::thread input([&] {
        while (!stop.load()) {
            rig.Fake.PostMessage(rig.Wnd->GetHandle(), WM_NULL, 0, NowNs());
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    for (auto _ : state)
        rig.DeliverOne();
    stop.store(true);
    input.join();
    rig.Fake.DeliverPosted();
    const TInputWnd& wnd = *rig.Wnd;
    state.counters["latency_us"] =
        wnd.Inputs > 0 ? wnd.TotalNs / 1000.0 / static_cast<double>(wnd.Inputs) : 0.0;
    state.counters["worst_us"] = wnd.WorstNs / 1000.0;
    state.counters["steps"] = static_cast<double>(rig.Entry.Steps);
    state.counters["backoff_ms"] = rig.List.GetBackoff();
}
BENCHMARK(BM_InputLatencyWhileBusy)->UseRealTime()->Iterations(20000);

constexpr std::int32_t kBitmapWidth = 2048, kBitmapRows = 512;

void BM_FillArea(benchmark::State& state)
{
    TDIBitmap dib;
    dib.Allocate(kBitmapWidth, kBitmapRows);
    std::int32_t column = 0;
    for (auto _ : state) {
        // Sixteen columns across the ring's end, as a scrolled spectrogram clears them.
        dib.FillArea(column, column + 16, 0, kBitmapRows, 128);
        column = (column + 16) % kBitmapWidth + kBitmapWidth / 2;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 16 * kBitmapRows);
}
BENCHMARK(BM_FillArea);

void BM_WriteColumn(benchmark::State& state)
{
    TDIBitmap dib;
    dib.Allocate(kBitmapWidth, kBitmapRows);
    std::vector<TByteNode> nodes(kBitmapRows);
    for (std::int32_t i = 0; i < kBitmapRows; ++i)
        nodes[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(64 + i % 128),
                                              i + 1 < kBitmapRows ? &nodes[static_cast<std::size_t>(i) + 1]
                                                                  : nullptr};
    std::int32_t column = 0;
    for (auto _ : state) {
        dib.WriteColumn(column, nodes.data(), kBitmapRows - 1);
        column = (column + 1) % (2 * kBitmapWidth);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBitmapRows);
}
BENCHMARK(BM_WriteColumn);

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1.0e-9 * static_cast<double>(t.tv_nsec);
}

// Sixty predicted 60 Hz frames a round (one second): the share of a core the wait occupies.
void BM_FrameWaitCpuAt60Hz(benchmark::State& state)
{
    auto frames = TPredictedFrames::Make(SteadyCounter(), 60.0);
    if (frames == nullptr) {
        state.SkipWithError("no frame source");
        return;
    }
    VerticalSync sync(SteadyCounter(), frames.get());
    for (int i = 0; i < 81; ++i) // past the measuring frames, into prediction
        sync.WaitFrame();
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state) {
        const double cpuStart = ThreadCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        for (int i = 0; i < 60; ++i)
            sync.WaitFrame();
        cpu += ThreadCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    }
    state.counters["cpu_pct"] = wall > 0.0 ? 100.0 * cpu / wall : 0.0;
}
BENCHMARK(BM_FrameWaitCpuAt60Hz)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vk27
