// Wave plots over real files: own-format waves of 10 minutes at 16 kHz (1 and 32 channels)
// written with the project's writer to a temporary folder, opened through the set and its file
// reader, shown in the panes of the main window's plot stack on the fake adapter (no toolkit:
// the figures are the plots' own; the fake records the drawing calls instead of rasterising).
// The files stay in the page cache after they are written, so the loads are warm.
#include "bench/ui/InputWnd.h"
#include "tests/support/FakeWindowAdapter.h"
#include "ui/VK27Link.h"
#include "ui/WaveSup.h"
#include "ui/framework/GenDef.h"
#include "wave/MultiCh.h"
#include "wavefile/WFileOut.h"
#include "wavefile/WaveFileReader.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vk27 {
namespace {

constexpr double kRateHz = 16000.0;
constexpr std::int32_t kFrames = 10 * 60 * 16000;
constexpr std::int32_t kStripWidth = 2048;
constexpr std::int32_t kStackHeight = 960;

std::filesystem::path BenchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "vk27_plot_bench";
}

/// The own-format file of that many channels, written once per run (kept when it has the size
/// of a previous run's). Empty when it could not be written.
const std::string& WaveFile(std::int32_t channels)
{
    static std::map<std::int32_t, std::string> names;
    auto found = names.find(channels);
    if (found != names.end())
        return found->second;
    std::string& name = names[channels];
    const std::filesystem::path dir = BenchDir();
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const std::string path = (dir / ("plot" + std::to_string(channels) + ".wav")).string();
    const std::uintmax_t samplesBytes =
        static_cast<std::uintmax_t>(kFrames) * 2u * static_cast<std::uintmax_t>(channels);
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > samplesBytes && size <= samplesBytes + 4096) {
        name = path;
        return name;
    }
    THeaderWriteGroup group;
    group.SampleCount = kFrames;
    group.SamplePeriodMs = 1000.0 / kRateHz;
    for (std::int32_t c = 0; c < channels; ++c)
        group.Channels.push_back({"ch" + std::to_string(c + 1), "Pa", 20.0, 0.0});
    std::vector<std::int16_t> buffer(kWriterBufferBytes / 2);
    TWaveWriter writer;
    if (!writer.OpenWriter(path, buffer.data(), kWriterBufferBytes) || !writer.WriteOwnHeader(group, ""))
        return name;
    // A vowel-like wobble per channel, one second of frames at a time.
    constexpr std::int32_t kBlock = 16000;
    std::vector<std::int16_t> frames(static_cast<std::size_t>(kBlock) * static_cast<std::size_t>(channels));
    for (std::int32_t first = 0; first < kFrames; first += kBlock) {
        for (std::int32_t i = 0; i < kBlock; ++i) {
            const double t = static_cast<double>(first + i) / kRateHz;
            for (std::int32_t c = 0; c < channels; ++c)
                frames[static_cast<std::size_t>(i) * static_cast<std::size_t>(channels) +
                       static_cast<std::size_t>(c)] =
                    static_cast<std::int16_t>(12000.0 * std::sin(6.2831853 * (120.0 + 7.0 * c) * t) *
                                              (0.6 + 0.4 * std::sin(6.2831853 * 0.5 * t)));
        }
        writer.WriteFrames(frames.data(), kBlock);
    }
    if (writer.CloseWriter())
        name = path;
    return name;
}

/// The main window's plot stack over a set with the real file reader.
struct TPlotRig {
    TFakeWindowAdapter Fake;
    TRef<TInputWnd> Parent;
    TRef<TMultiChLink> Link;
    TRef<TWaveFileReader> Reader;
    TRef<TMultiCh> Set;

    TPlotRig()
    {
        InstallPlatform(&Fake, nullptr, nullptr);
        Parent = New<TInputWnd>();
        Parent->Create("plots", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kStripWidth, kStackHeight, {});
        Link = New<TMultiChLink>();
        Reader = New<TWaveFileReader>();
        TMultiChPorts ports;
        ports.Reader = Reader.Get();
        ports.Layer = Link.Get();
        Set = New<TMultiCh>(ports);
        Link->SetMultiCh(Set.Get());
        Link->Create(0, 0, kStripWidth, kStackHeight, Parent->GetHandle());
        while (Fake.DispatchOnePaint()) {
        }
    }
    ~TPlotRig()
    {
        Link->Close();
        Set = TRef<TMultiCh>();
        Link = TRef<TMultiChLink>();
        Parent->DestroyPlatformWindow();
        Parent = TRef<TInputWnd>();
        InstallPlatform(nullptr, nullptr, nullptr);
    }

    TUpdList& List() { return Link->GetUpdList(); }

    /// Every pane shows all of its columns.
    bool Complete() const
    {
        for (std::int32_t i = 1; i <= Link->GetCreatedCount(); ++i) {
            const TWaveSup* pane = Link->GetPane(i);
            if (pane->GetWidth() <= 0 || pane->GetComputedColumns() < pane->GetWidth())
                return false;
        }
        return Link->GetCreatedCount() > 0;
    }

    /// A pane still computes columns or reads its file on.
    bool Computing() const
    {
        for (std::int32_t i = 1; i <= Link->GetCreatedCount(); ++i) {
            if (Link->GetPane(i)->IsComputing())
                return true;
        }
        return false;
    }

    /// One turn of a message loop: waiting paints, then the worker's post (a paced step);
    /// false once nothing is listed. A step finds a paint waiting skips itself, as it should.
    bool Pace()
    {
        while (Fake.DispatchOnePaint()) {
        }
        while (Fake.DeliverPosted() == 0) {
            if (!List().IsActive())
                return false;
            // Leaves the queue's lock to the worker, whose post is what this waits for.
            std::this_thread::yield();
        }
        Fake.DrawCalls.clear();
        return true;
    }
};

// From the Open command to the first screen whose columns are all computed (the whole file is
// in view, so every sample is read), paced by the set's worker as in the program; "open_ms"
// is the Open call itself (its first step included). "loaded_ms" is when no pane computes or
// reads any more (the time in between is not part of the figure).
void BM_FirstCompleteScreen(benchmark::State& state)
{
    const auto channels = static_cast<std::int32_t>(state.range(0));
    const std::string& name = WaveFile(channels);
    if (name.empty()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    double firstStepMs = 0.0, loadedMs = 0.0, steps = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TPlotRig rig;
            state.ResumeTiming();
            const std::int64_t start = NowNs();
            if (!rig.Set->OpenWave(name.c_str()) || rig.Set->GetChannelCount() != channels) {
                state.SkipWithError("the file did not open");
                return;
            }
            firstStepMs += static_cast<double>(NowNs() - start) / 1e6;
            while (!rig.Complete() && rig.Pace())
                steps += 1.0;
            state.PauseTiming();
            if (!rig.Complete())
                state.SkipWithError("the screen was not completed");
            state.ResumeTiming();
            while (rig.Computing() && rig.Pace()) {
            }
            loadedMs += static_cast<double>(NowNs() - start) / 1e6;
            state.PauseTiming();
            rig.List().FinishUpdates();
        }
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = firstStepMs / n;
    state.counters["loaded_ms"] = loadedMs / n;
    state.counters["steps"] = steps / n;
}
BENCHMARK(BM_FirstCompleteScreen)
    ->Arg(1)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The column scan alone: a 1-channel file already in memory, all 2048 columns of the whole
// file again, step by step (each step at most 32768 samples).
void BM_ColumnComputation(benchmark::State& state)
{
    const std::string& name = WaveFile(1);
    TPlotRig rig;
    if (name.empty() || !rig.Set->OpenWave(name.c_str())) {
        state.SkipWithError("the file did not open");
        return;
    }
    rig.List().FinishUpdates();
    TWaveSup& pane = *rig.Link->GetPane(1);
    std::int64_t steps = 0;
    for (auto _ : state) {
        pane.RestartColumns();
        ++steps;
        while (pane.IsComputing()) {
            pane.ComputeColumns();
            ++steps;
        }
        rig.Fake.DrawCalls.clear();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames));
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ColumnComputation)->Unit(benchmark::kMillisecond)->UseRealTime();

struct TLoaded32 {
    TPlotRig Rig;
    bool Ok = false;
    TLoaded32()
    {
        const std::string& name = WaveFile(32);
        Ok = !name.empty() && Rig.Set->OpenWave(name.c_str());
        if (Ok)
            Rig.List().FinishUpdates();
        Ok = Ok && Rig.Complete();
        Rig.Fake.DrawCalls.clear();
    }
};

// 32 strips of 2048 computed columns drawn again into their bitmaps: background, grid and
// columns (what a scale change costs), and the same strips stacked for a printout at scale 1
// (one column shape per strip).
void BM_Redraw32Strips(benchmark::State& state)
{
    TLoaded32 loaded;
    if (!loaded.Ok) {
        state.SkipWithError("the file did not open");
        return;
    }
    TPlotRig& rig = loaded.Rig;
    const bool print = state.range(0) != 0;
    const TWndHandle page = rig.Fake.CreateRecording(kStripWidth, kStackHeight + 15);
    TWndDraw draw;
    draw.AttachDC(TDC{page});
    for (auto _ : state) {
        if (print) {
            rig.Link->DrawTimeAxis(draw, rig.Link->DrawStrips(draw, 0, 1), 1);
        } else {
            for (std::int32_t i = 1; i <= rig.Link->GetCreatedCount(); ++i) {
                TWaveSup& pane = *rig.Link->GetPane(i);
                pane.DrawBackground(0, pane.GetWidth());
                pane.DrawColumns(0, pane.GetWidth());
            }
        }
        state.PauseTiming();
        rig.Fake.DrawCalls.clear();
        state.ResumeTiming();
    }
    draw.Detach();
    rig.Fake.DestroyRecording(page);
    state.SetItemsProcessed(state.iterations() * 32 * kStripWidth);
}
BENCHMARK(BM_Redraw32Strips)->ArgName("print")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Input while the 32-channel file is opened and its columns computed: another thread posts an
// input message about every 0.3 ms; the time from its post to its handling (mean, worst). Each
// round also drags the initial cursor of pane 1 by a column ("drag_us": the handling of that
// move, readout restart and repaint requests included). When the list runs empty the columns
// are restarted, so that it stays busy.
void BM_InputWhileComputing(benchmark::State& state)
{
    const std::string& name = WaveFile(32);
    TPlotRig rig;
    if (name.empty() || !rig.Set->OpenWave(name.c_str())) {
        state.SkipWithError("the file did not open");
        return;
    }
    std::atomic<bool> stop{false};
    const TWndHandle target = rig.Parent->GetHandle();
    std::thread input([&] {
        while (!stop.load()) {
            rig.Fake.PostMessage(target, WM_NULL, 0, NowNs());
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    TWaveSup& pane = *rig.Link->GetPane(1);
    TWaveObjSup& wave = *pane.GetChannel();
    wave.SetCursor1(wave.GetViewFirst() + (wave.GetViewLast() - wave.GetViewFirst()) / 4);
    double dragNs = 0.0;
    std::int64_t drags = 0;
    std::int64_t restarts = 0;
    for (auto _ : state) {
        if (!rig.Pace()) {
            for (std::int32_t i = 1; i <= rig.Link->GetCreatedCount(); ++i)
                rig.Link->GetPane(i)->RestartColumns();
            ++restarts;
            continue;
        }
        const std::int32_t column = pane.GetInitialColumn();
        const std::int64_t t0 = NowNs();
        pane.MouseButton(column, 10, 1);
        pane.MouseDrag(column + (drags % 2 == 0 ? 1 : -1), 10);
        pane.MouseReleased();
        dragNs += static_cast<double>(NowNs() - t0);
        ++drags;
    }
    stop.store(true);
    input.join();
    rig.Fake.DeliverPosted();
    const TInputWnd& wnd = *rig.Parent;
    state.counters["latency_us"] =
        wnd.Inputs > 0 ? wnd.TotalNs / 1000.0 / static_cast<double>(wnd.Inputs) : 0.0;
    state.counters["worst_us"] = wnd.WorstNs / 1000.0;
    state.counters["drag_us"] = drags > 0 ? dragNs / 1000.0 / static_cast<double>(drags) : 0.0;
    state.counters["restarts"] = static_cast<double>(restarts);
    state.counters["backoff_ms"] = rig.List().GetBackoff();
}
BENCHMARK(BM_InputWhileComputing)->UseRealTime()->Iterations(20000);

} // namespace
} // namespace vk27
