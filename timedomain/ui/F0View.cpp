/*
 * Fills, edits and saves the F0 step trace of one bound channel. Compute is the way in for new
 * data: it chooses between the pitch file (LoadTrace) and the finder or module (ComputeTrace), and
 * each puts a new trace into the plot. The cursor commands take their span from CursorRange and
 * write through Edit, which replaces only that part. The flags Computed, Edited and Loaded record
 * how the trace came about; Edited and Loaded decide what the next Compute does on the same wave.
 */
#include "timedomain/ui/F0View.h"

#include "filters/HPF.h"
#include "text/PathName.h"
#include "timedomain/EpchFindFactory.h"
#include "timedomain/F0Pipes.h"
#include "timedomain/ui/EpchDlg.h"
#include "timedomain/ui/F0Dlg.h"
#include "ui/WaveSup.h"
#include "ui/framework/GenDef.h"
#include "wave/WaveObj.h"
#include "wave/WavePipe.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace vk27 {

namespace {

// The trace is drawn from its bottom: F0 is never below 0.
constexpr std::int32_t kBottomPosition = -32768;
constexpr const char* kCaption = "Pitch trace";
// The name of a recording not saved yet: nothing to save a pitch file beside.
constexpr const char* kUnsavedWave = "VK27";

// CursorRange needs the concrete class for ToOwnIndex; a null or foreign wave object gives null.
TWaveObj* OwnWave(IWaveObj* wave)
{
    return dynamic_cast<TWaveObj*>(wave);
}

} // namespace

TF0View::TF0View(IStrIn* settings) : TGenView(settings)
{
    // RunAction switches on the position in this list, so the three calls must stay in the order
    // of TAction.
    AddAction("Interp");
    AddAction("Replot");
    AddAction("Epoch");
}

TF0View::~TF0View() = default;

void TF0View::GetTitle(char* buffer, std::int32_t size)
{
    CopyTextOut(kCaption, buffer, size);
}

// A view with a module block equals no other view, not even one with the same block, because the
// lines of the blocks are not compared.
bool TF0View::SameAs(IWaveAnalyser* other)
{
    auto* view = dynamic_cast<TF0View*>(other);
    // The base call has to come before the comparison below: it reads the settings of both views,
    // and until then the fields may still hold their defaults.
    if (view == nullptr || !TGenView::SameAs(other))
        return false;
    // Both views' settings are in.
    return F0Range == view->F0Range && YTic == view->YTic && YMaj == view->YMaj &&
           EpochCursors == view->EpochCursors && !ModuleBlock && !view->ModuleBlock;
}

// True means the line was recognised, not that its value was taken: "F0_range=-5" returns true and
// leaves F0Range as it was. Lines unknown here go on to the base.
bool TF0View::ParseSetting(const char* line, std::int32_t context)
{
    if (std::strcmp(line, "epoch_cursors") == 0) {
        EpochCursors = true;
        return true;
    }
    float value = 0.0f;
    if (MatchSingle(line, "F0_range=", value)) {
        if (value > 0.0f)
            F0Range = value;
        return true;
    }
    if (MatchSingle(line, "ytic=", value)) {
        if (value > 0.0f)
            YTic = value;
        return true;
    }
    std::int32_t major = 0;
    if (MatchInt(line, "ymaj=", major)) {
        if (major >= 0)
            YMaj = major;
        return true;
    }
    if (std::strcmp(line, "module:filt") == 0) {
        // The block is only collected here, up to "end_module"; ComputeTrace has the filter made
        // from it.
        if (IStrIn* settings = SettingsReader())
            ModuleBlock = ReadSection(*settings, "end_module");
        return true;
    }
    return TGenView::ParseSetting(line, context);
}

void TF0View::Attach(IWaveObj* plotWave)
{
    // The base goes first because it reads the settings that give YTic and YMaj. With a source at
    // hand it also starts Compute, so a trace can be computed before the axis is set up below.
    TGenView::Attach(plotWave);
    if (plotWave == nullptr)
        return;
    plotWave->SetYShift(kBottomPosition);
    plotWave->SetYTic(YTic);
    if (auto* channel = dynamic_cast<TWaveObjSup*>(plotWave); channel != nullptr && channel->GetPlot())
        channel->GetPlot()->SetMajorEvery(YMaj);
}

bool TF0View::ShowDialog(IMultiCh* set, bool modal, bool bound)
{
    TRef<TF0Dlg> dialog(New<TF0Dlg>(*this, set, modal, bound));
    return dialog->Run() == IDOK;
}

std::string TF0View::SourceFileName()
{
    IWaveObj* source = GetSource();
    if (source == nullptr)
        return {};
    char name[kStrLineLength] = {};
    source->GetImage()->GetFileName(name, kStrLineLength);
    return name;
}

// For a new wave or channel the order matters: the old trace is offered for saving while PitchName
// still holds its name, then the name moves on, and only then is the new pitch file tried.
void TF0View::Compute(std::int32_t)
{
    if (GetPlotWave() == nullptr || GetSource() == nullptr)
        return;
    // The pitch file belongs to the wave; another channel of it is another trace all the same.
    const std::string wave = SourceFileName();
    // The line break keeps name and number apart: without it wave "a1" with channel 2 and wave "a"
    // with channel 12 would both give "a12".
    const std::string followed = wave + '\n' + std::to_string(GetBoundChannel());
    if (followed != FollowedWave) {
        // After Cancel FollowedWave still holds the old key, so the old trace stays and the next
        // Compute asks again.
        if (!LeaveEditedTrace(wave))
            return;
        FollowedWave = followed;
        PitchName.Follow(wave);
        Edited = false;
        if (!LoadTrace(PitchName.GetName()))
            ComputeTrace();
        return;
    }
    // The user's edits go only when the user says so (Open, Compute).
    if (Edited)
        return;
    // When the file of a loaded trace can no longer be read, the trace is computed instead.
    if (Loaded && LoadTrace(PitchName.GetName()))
        return;
    ComputeTrace();
}

bool TF0View::LeaveEditedTrace(const std::string& wave)
{
    if (!Edited || FileNameOf(wave) == kUnsavedWave)
        return true;
    const std::string name = PitchName.GetName();
    const std::int32_t answer = TaskMessage("Save " + name + "?", kCaption, MB_YESNOCANCEL);
    if (answer == IDCANCEL)
        return false;
    // No goes on without writing; Yes goes on only when the file was written.
    if (answer != IDYES || SaveTrace(name))
        return true;
    // After a failed write OK gives up the edits and Cancel stays with the old trace.
    return TaskMessage("Unable to write " + name, kCaption, MB_OKCANCEL) == IDOK;
}

// Each call builds a new source and a new filter, so no filter state carries over from one run to
// the next. A negative start counts as 0.
TRef<IWaveFilterC> TF0View::HighPassed(std::int32_t start)
{
    IWaveObj* source = GetSource();
    if (source == nullptr)
        return {};
    TRef<IWaveSourceC> channel;
    source->GetImage()->CreateSourceAt(std::max(start, 0), channel.Out());
    TRef<IWaveFilterC> highPass(New<THPF>(kHighPassHz));
    // The filter takes over the reference Connect gives it.
    IWaveSourceC* inputs[] = {channel.Detach()};
    highPass->Connect(inputs, 1);
    return highPass;
}

TRef<IEpochFinder> TF0View::MakeFinder()
{
    if (!EpochCursors)
        return CreateEpochFinder(F0Range, FinderLoader);
    // The mark link is set on the built-in finder, so with epoch cursors FinderLoader is not
    // consulted.
    TRef<TEpochACF> finder(New<TEpochACF>(F0Range));
    finder->SetMarkLink(&MarkSink);
    return TRef<IEpochFinder>(finder.Get());
}

// Connects a finder only to learn its descriptor; no trace is run. LoadTrace lays the file's
// values on this grid, the one a finder would use with the current F0Range.
TRef<IWaveDescriptorC> TF0View::FinderGrid()
{
    TRef<IWaveFilterC> highPass = HighPassed(0);
    if (!highPass)
        return {};
    TRef<IEpochFinder> finder = CreateEpochFinder(F0Range, FinderLoader);
    finder->Connect(highPass.Get());
    TRef<IWaveDescriptorC> grid;
    finder->GetDescriptor(grid.Out());
    // The copy is made while the finder is still connected, and it stays valid after the finder is
    // disconnected and released.
    TRef<IWaveDescriptorC> copy(CopyDescriptor(grid.Get()));
    finder->Connect(nullptr);
    return copy;
}

void TF0View::ComputeTrace()
{
    ReadSettings();
    TRef<IWaveFilterC> highPass = HighPassed(0);
    if (!highPass || GetPlotWave() == nullptr)
        return;
    TRef<IWaveDescriptorC> described;
    // Without a block, without a maker, or when the maker returns nil, the finder branch computes
    // the trace.
    TRef<IWaveFilterC> module = ModuleBlock && ModuleMaker ? ModuleMaker(*ModuleBlock) : TRef<IWaveFilterC>();
    if (module) {
        // The temporary TRef adds a reference and Detach hands that one to the module; highPass
        // keeps its own until the method ends.
        IWaveSourceC* inputs[] = {TRef<IWaveSourceC>(highPass.Get()).Detach()};
        module->Connect(inputs, 1);
        module->GetDescriptor(described.Out());
        RunSource(module.Get(), 0);
    } else {
        TRef<TEpochF0> pipe(New<TEpochF0>(MakeFinder().Get()));
        pipe->Connect(highPass.Get(), 0);
        pipe->GetDescriptor(described.Out());
        RunPipe(pipe.Get(), 0);
    }
    // A module may describe its trace with any range: only a usable one becomes the F0 range.
    double range = 0.0;
    if (described)
        described->GetRange(&range);
    // The upper bound keeps the cast within float: 1e39 is finite as a double but is refused. A
    // range of 500 becomes F0Range, and later finders are made with it. Without a descriptor range
    // is still 0 and F0Range stays.
    if (std::isfinite(range) && range > 0.0 && range <= FLT_MAX)
        F0Range = static_cast<float>(range);
    Computed = true;
    Edited = false;
    Loaded = false;
}

// The steps that can fail come before RunPipe, so a missing or unreadable file leaves trace, name
// and flags untouched.
bool TF0View::LoadTrace(const std::string& name)
{
    if (name.empty() || GetPlotWave() == nullptr)
        return false;
    TRef<IWaveDescriptorC> grid = FinderGrid();
    if (!grid)
        return false;
    TRef<TGetF0> pipe = TGetF0::Open(name, grid.Get());
    if (!pipe)
        return false;
    RunPipe(pipe.Get(), 0);
    PitchName.SetName(name);
    Computed = false;
    Edited = false;
    Loaded = true;
    return true;
}

bool TF0View::SaveTrace(const std::string& name)
{
    IWaveObj* plot = GetPlotWave();
    if (plot == nullptr || name.empty())
        return false;
    IWaveImg* image = plot->GetImage();
    // A computed trace is pulled to its end first; the finder moves on at every step.
    const std::int32_t count = image->GetCount();
    // Ends when the image is filled, when Fill reports failure, or after count + 16 steps, so a
    // Fill that succeeds without progress cannot loop for ever: 1000 samples allow at most 1016
    // calls.
    for (std::int64_t steps = 0; image->GetFilled() < count && steps < count + 16; ++steps)
        if (!image->Fill(count - image->GetFilled()))
            break;
    // A failed write returns before the flags change, so an edited trace still counts as edited.
    if (!WriteF0File(name, F0Runs(*image), image->GetSamplePeriod()))
        return false;
    // From here the trace counts as loaded from this file: the next Compute on the same wave reads
    // it back instead of running the finder.
    PitchName.SetName(name);
    Computed = false;
    Edited = false;
    Loaded = true;
    return true;
}

bool TF0View::Save(const char* fileName, std::int32_t format)
{
    if (format != kOwnTextFormat)
        return TGenView::Save(fileName, format);
    // The null test must come first, since SaveTrace takes a std::string, which cannot be built
    // from a null pointer.
    return fileName != nullptr && SaveTrace(fileName);
}

double TF0View::TracePeriodMs()
{
    IWaveObj* plot = GetPlotWave();
    return plot != nullptr ? plot->GetImage()->GetSamplePeriod() : 0.0;
}

void TF0View::CursorRange(std::int32_t& first, std::int32_t& last)
{
    // The range 0 to -1 stands for "nothing"; the callers test for last < first.
    first = 0;
    last = -1;
    TWaveObj* plot = OwnWave(GetPlotWave());
    if (plot == nullptr)
        return;
    const std::int32_t a = plot->ToOwnIndex(plot->GetCursor1());
    const std::int32_t b = plot->ToOwnIndex(plot->GetCursor2());
    const std::int32_t end = plot->GetImage()->GetCount() - 1;
    // The cursors may stand in either order and beyond the trace: 120 and 40 in a trace of 100
    // samples give 40 to 99.
    first = std::clamp(std::min(a, b), 0, std::max(end, 0));
    last = std::clamp(std::max(a, b), 0, end);
}

// The four cursor commands end here. Setting Edited makes Compute keep the trace while the wave
// and channel stay the same.
void TF0View::Edit(std::int32_t first, std::int32_t last, IWavePipe* pipe)
{
    RunRange(first, last, pipe);
    Edited = true;
}

void TF0View::Interpolate()
{
    std::int32_t first = 0, last = -1;
    CursorRange(first, last);
    IWaveObj* plot = GetPlotWave();
    // A line needs two points.
    if (plot == nullptr || last <= first)
        return;
    TRef<IWaveSourceC> values;
    plot->GetImage()->CreateSourceAt(first, values.Out());
    // Both end points belong to the line: cursors at 10 and 14 give 5 samples.
    TRef<TInterpPipe> line(New<TInterpPipe>(values.Get(), last - first + 1));
    Edit(first, last, line.Get());
}

void TF0View::Mark()
{
    std::int32_t first = 0, last = -1;
    CursorRange(first, last);
    // Without a plot this is 0, so the test below also covers the plot used at the end of the
    // method.
    const double dtMs = TracePeriodMs();
    // One period spanning the cursors: none when they coincide.
    if (last <= first || !(dtMs > 0.0))
        return;
    // With dt = 1 ms and cursors at 20 and 30 the period is 10 ms, which gives 100 Hz.
    TRef<TWavePipe> value(New<TWavePipe>(static_cast<float>(1000.0 / (dtMs * (last - first)))));
    Edit(first, last, value.Get());
    IWaveObj* plot = GetPlotWave();
    // The next period begins where this one ended, so only the second cursor has to move before
    // the next Mark.
    plot->SetCursor1(plot->GetCursor2());
}

void TF0View::Zero()
{
    std::int32_t first = 0, last = -1;
    CursorRange(first, last);
    // Unlike Mark and Interpolate, cursors that coincide are accepted: one sample is set to 0.
    if (last < first || GetPlotWave() == nullptr)
        return;
    TRef<TWavePipe> zero(New<TWavePipe>(0.0f));
    Edit(first, last, zero.Get());
}

void TF0View::Replot()
{
    std::int32_t first = 0, last = -1;
    CursorRange(first, last);
    IWaveObj* source = GetSource();
    const double traceDtMs = TracePeriodMs();
    const double inputDtMs = SourcePeriodMs();
    if (source == nullptr || last < first || !(traceDtMs > 0.0) || !(inputDtMs > 0.0))
        return;
    // Input samples per trace sample; 0 lets the finder choose.
    const auto decimation =
        static_cast<std::int32_t>(std::clamp(std::nearbyint(traceDtMs / inputDtMs), 0.0, 64.0));
    // A ratio that rounds to 0 would put every start at input sample 0, so the position is then
    // counted with a step of 1.
    const std::int32_t step = std::max(decimation, 1);
    const std::int32_t lead = static_cast<std::int32_t>(std::nearbyint(kReplotLeadMs / traceDtMs));
    // With a trace interval of 2 ms the lead is 50 samples: first = 200 starts the finder at 150,
    // while first = 30 can only start it at 0.
    const std::int32_t startTrace = std::max(first - lead, 0);
    TRef<TEpochACF> finder(New<TEpochACF>(F0Range));
    finder->SetDecimation(decimation);
    TRef<TEpochF0> pipe(New<TEpochF0>(finder.Get()));
    // The start is converted to input samples (150 * 32 = 4800 for a step of 32). The second
    // argument tells how many trace samples lie between that start and the first one wanted, here
    // 50.
    pipe->Connect(HighPassed(startTrace * step).Get(), first - startTrace);
    Edit(first, last, pipe.Get());
}

void TF0View::ShowEpochs()
{
    IWaveObj* source = GetSource();
    if (source == nullptr)
        return;
    std::int32_t first = 0, last = -1;
    CursorRange(first, last);
    const double inputDtMs = SourcePeriodMs();
    if (!(inputDtMs > 0.0))
        return;
    // The finder's frames start at input samples: the cursor in the channel's own samples.
    const double cursor = std::nearbyint(first * TracePeriodMs() / inputDtMs);
    // Trace sample 50 at 2 ms is 100 ms, or input sample 1600 at 0.0625 ms. The clamp keeps the
    // cast within int32.
    TRef<TEpochDlg> dialog(
        New<TEpochDlg>(*this, source, static_cast<std::int32_t>(std::clamp(cursor, 0.0, double{INT32_MAX}))));
    dialog->Run();
}

void TF0View::RunAction(std::int32_t index)
{
    switch (index) {
    case kInterp:
        Interpolate();
        return;
    case kReplot:
        Replot();
        return;
    case kEpoch:
        ShowEpochs();
        return;
    default:
        return;
    }
}

// The times arrive in ms and are stored as sample numbers of the source: 12.5 ms at 0.0625 ms per
// sample is mark 200.
void TF0View::TMarkSink::MarksReady(const double* timesMs, std::int32_t count)
{
    IWaveObj* source = Owner.GetSource();
    const double dtMs = Owner.SourcePeriodMs();
    if (source == nullptr || !(dtMs > 0.0) || timesMs == nullptr)
        return;
    // Each call makes a new list, so marks of an earlier frame are not mixed in.
    TRef<TCurList> marks(New<TCurList>());
    for (std::int32_t i = 0; i < count; ++i)
        marks->Add(static_cast<std::int32_t>(std::nearbyint(timesMs[i] / dtMs)));
    source->SetAttachment(marks.Get());
}

} // namespace vk27
