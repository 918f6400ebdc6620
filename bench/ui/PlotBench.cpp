// Wave plots over real files: own-format waves of 10 minutes at 16 kHz (1 and 32 channels), 32
// channels of 10 minutes at 20 kHz and, when VK27_BENCH_HOUR is set, of an hour (4.6 GB),
// written with the project's writer to a temporary folder, opened through the set and its file
// reader, shown in the panes of the main window's plot stack on the fake adapter (no toolkit:
// the figures are the plots' own; the fake records the drawing calls instead of rasterising).
// The files stay in the page cache after they are written, so the loads are warm.
// bench/ui/plot_peers.sh runs the first-screen figures beside cat and sox reading the same files.
#include "bench/ui/InputWnd.h"
#include "tests/support/FakeWindowAdapter.h"
#include "ui/VK27Link.h"
#include "ui/WaveSup.h"
#include "ui/framework/GenDef.h"
#include "wave/MultiCh.h"
#include "wavefile/WFileOut.h"
#include "wavefile/WaveFileReader.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace vk27 {
namespace {

constexpr double kRateHz = 16000.0;
constexpr std::int32_t kFrames = 10 * 60 * 16000;

/// What a benchmark file holds.
struct TFileShape {
    std::int32_t Channels = 1;
    std::int32_t Minutes = 10;
    std::int32_t RateHz = 16000;

    std::int32_t Frames() const { return Minutes * 60 * RateHz; }
    std::int64_t SampleBytes() const { return std::int64_t{Frames()} * 2 * Channels; }
};
constexpr std::int32_t kStripWidth = 2048;
constexpr std::int32_t kStackHeight = 960;

std::filesystem::path BenchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "vk27_plot_bench";
}

/// The own-format file of that shape, written once per run (kept when it has the size of a
/// previous run's). Empty when it could not be written.
const std::string& WaveFile(const TFileShape& shape)
{
    static std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::string> names;
    const auto key = std::make_tuple(shape.Channels, shape.Minutes, shape.RateHz);
    auto found = names.find(key);
    if (found != names.end())
        return found->second;
    std::string& name = names[key];
    const std::filesystem::path dir = BenchDir();
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    // The first shapes keep the names earlier runs gave them.
    std::string base = "plot" + std::to_string(shape.Channels);
    if (shape.Minutes != 10 || shape.RateHz != 16000)
        base += "_" + std::to_string(shape.Minutes) + "min_" + std::to_string(shape.RateHz / 1000) + "k";
    const std::string path = (dir / (base + ".wav")).string();
    const auto samplesBytes = static_cast<std::uintmax_t>(shape.SampleBytes());
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > samplesBytes && size <= samplesBytes + 4096) {
        name = path;
        return name;
    }
    const std::int32_t channels = shape.Channels;
    const double rateHz = shape.RateHz;
    THeaderWriteGroup group;
    group.SampleCount = shape.Frames();
    group.SamplePeriodMs = 1000.0 / rateHz;
    for (std::int32_t c = 0; c < channels; ++c)
        group.Channels.push_back({"ch" + std::to_string(c + 1), "Pa", 20.0, 0.0});
    std::vector<std::int16_t> buffer(kWriterBufferBytes / 2);
    TWaveWriter writer;
    if (!writer.OpenWriter(path, buffer.data(), kWriterBufferBytes) || !writer.WriteOwnHeader(group, ""))
        return name;
    // A vowel-like wobble per channel, one second of frames at a time.
    const std::int32_t block = shape.RateHz;
    std::vector<std::int16_t> frames(static_cast<std::size_t>(block) * static_cast<std::size_t>(channels));
    for (std::int32_t first = 0; first < shape.Frames(); first += block) {
        for (std::int32_t i = 0; i < block; ++i) {
            const double t = static_cast<double>(first + i) / rateHz;
            for (std::int32_t c = 0; c < channels; ++c)
                frames[static_cast<std::size_t>(i) * static_cast<std::size_t>(channels) +
                       static_cast<std::size_t>(c)] =
                    static_cast<std::int16_t>(12000.0 * std::sin(6.2831853 * (120.0 + 7.0 * c) * t) *
                                              (0.6 + 0.4 * std::sin(6.2831853 * 0.5 * t)));
        }
        writer.WriteFrames(frames.data(), block);
    }
    if (writer.CloseWriter())
        name = path;
    return name;
}

const std::string& WaveFile(std::int32_t channels)
{
    return WaveFile(TFileShape{channels, 10, 16000});
}

/// Resident bytes of this process.
std::int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4096;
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
    const TFileShape shape{static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(1)),
                           static_cast<std::int32_t>(state.range(2))};
    const std::int32_t channels = shape.Channels;
    // The hour of 32 channels is 4.6 GB on disk and as much in memory: only when asked for.
    if (shape.Minutes > 10 && std::getenv("VK27_BENCH_HOUR") == nullptr) {
        state.SkipWithError("set VK27_BENCH_HOUR=1 to write and open the hour-long file");
        return;
    }
    const std::string& name = WaveFile(shape);
    if (name.empty()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    double firstStepMs = 0.0, loadedMs = 0.0, steps = 0.0;
    // The resident memory once the screen is complete, the largest over the iterations. Freed
    // blocks stay with the allocator for the next case, so a case is measured alone (filter).
    std::int64_t residentMost = 0;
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
            residentMost = std::max(residentMost, ResidentBytes());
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
    state.counters["resident_mb"] = static_cast<double>(residentMost) / 1e6;
    state.counters["samples_mb"] = static_cast<double>(shape.SampleBytes()) / 1e6;
}
BENCHMARK(BM_FirstCompleteScreen)
    ->ArgNames({"channels", "minutes", "rate_hz"})
    ->Args({1, 10, 16000})
    ->Args({32, 10, 16000})
    ->Args({32, 10, 20000})
    ->Args({32, 60, 20000})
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
