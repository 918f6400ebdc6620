/*
 * Keeps an analysis tied to one channel of a set and shows its result in a plot wave. Bind chooses
 * the channel and Attach the plot, in either order; FollowSource then watches the channel and
 * calls Refresh, which runs Compute once both are there. Compute hands its result back through
 * RunPipe, RunSource, RunFilter or RunRange. TSourceLink reports changes of the channel and leads
 * to a new computation, or to DropSource when the channel's name no longer matches. The settings
 * are read once, on first need.
 */
#include "timedomain/ui/GenView.h"

#include "text/PathName.h"
#include "timedomain/ui/ViewDlg.h"
#include "ui/FileDlg.h"
#include "ui/WaveSup.h"
#include "ui/framework/GenDef.h"
#include "wave/WaveDescriptor.h"
#include "wave/WavePipe.h"
#include "wavefile/SaveWave.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vk27 {

namespace {

// The plot attribute of a trace's wave object: 3 while an analysis shows in it, 2 once let go.
constexpr std::int32_t kAnalysisMode = 3;
constexpr std::int32_t kReleasedMode = 2;
constexpr const char* kDefaultReadout = "endpoints";

// Null for a null wave and for one without a plot, so callers test the result.
TWaveSup* PlotOf(IWaveObj* wave)
{
    auto* channel = dynamic_cast<TWaveObjSup*>(wave);
    return channel != nullptr ? channel->GetPlot() : nullptr;
}

} // namespace

std::string ImageChannelName(IWaveImg* image)
{
    if (image == nullptr)
        return {};
    char name[kStrLineLength] = {};
    image->GetChannelName(name, kStrLineLength);
    return name;
}

// The settings are only stored here: ParseSetting is virtual, and a call during construction would
// not reach the derived class.
TGenView::TGenView(IStrIn* settings) : Settings(settings), SourceLink(*this) {}

TGenView::~TGenView()
{
    // The link calls back into this view, so watching ends before the members are destroyed.
    SourceLink.Watch(nullptr);
}

void TGenView::ReadSettings()
{
    if (SettingsRead)
        return;
    // Set before the parsing, so that a getter called from ParseSetting does not start the reading
    // again.
    SettingsRead = true;
    if (!Settings)
        return;
    Settings->SetPos(0);
    char line[kStrLineLength];
    for (;;) {
        Settings->ReadLine(line, kStrLineLength);
        // An empty line ends the settings, so lines after a blank one are not read.
        if (line[0] == '\0')
            break;
        // The result is dropped: a line that no class recognises is passed over.
        ParseSetting(line, 0);
    }
    // The values are in the fields now and the reader is not needed again.
    Settings.Reset();
}

// As in the derived classes, a recognised key returns true even when its value is refused: "CH=0"
// is consumed and leaves SettingsChannel unchanged.
bool TGenView::ParseSetting(const char* line, std::int32_t)
{
    std::int32_t value = 0;
    const char* rest = nullptr;
    if (MatchInt(line, "scale=", value)) {
        if (value >= kLowestScale && value <= kHighestScale)
            SettingsScale = value;
        return true;
    }
    if (MatchInt(line, "CH=", value)) {
        if (value > 0)
            SettingsChannel = value;
        return true;
    }
    if (MatchKey(line, "readout=", rest)) {
        SettingsReadout = rest;
        return true;
    }
    return false;
}

void TGenView::Attach(IWaveObj* plotWave)
{
    // The old plot is let go first: no more source changes, no readout, and the released draw
    // mode. A null plotWave stops after this part.
    if (PlotWave) {
        SourceLink.Watch(nullptr);
        if (TWaveSup* plot = PlotOf(PlotWave.Get()))
            plot->SetReadoutKind("", 0);
        PlotWave->SetDrawMode(kReleasedMode);
    }
    PlotWave.Reset(plotWave);
    if (!PlotWave)
        return;
    PlotWave->SetDrawMode(kAnalysisMode);
    ReadSettings();
    if (SettingsScale != 0)
        PlotWave->SetYExp(SettingsScale);
    SetReadout(SettingsReadout.empty() ? kDefaultReadout : SettingsReadout);
    // Comes last because it can start Compute, which needs the new plot and the settings read
    // above.
    FollowSource();
}

void TGenView::Open(IMultiCh* set, TGenWnd*)
{
    ReadSettings();
    // A channel bound earlier is kept. Otherwise the settings' channel goes before the selected
    // one, and a number beyond the set leaves the view unbound: CH=3 with two channels binds 0.
    if (set != nullptr && Bound == 0) {
        IMultiWaveObj* channels = set->GetReader();
        const std::int32_t count = channels != nullptr ? channels->GetChannelCount() : 0;
        const std::int32_t wanted = SettingsChannel > 0 ? SettingsChannel : set->GetSelected();
        Bind(set, wanted <= count ? wanted : 0);
    }
    OpenAccepted = ShowDialog(set, true, SettingsChannel > 0);
}

void TGenView::GetTitle(char* buffer, std::int32_t size)
{
    CopyTextOut("", buffer, size);
}

std::string TGenView::Title()
{
    char title[kStrLineLength] = {};
    GetTitle(title, kStrLineLength);
    return title;
}

// Both views are read before comparing, otherwise one might still show its defaults. Derived
// classes rely on this for their own fields.
bool TGenView::SameAs(IWaveAnalyser* other)
{
    auto* view = dynamic_cast<TGenView*>(other);
    if (view == nullptr)
        return false;
    ReadSettings();
    view->ReadSettings();
    return SettingsChannel == view->SettingsChannel && SettingsScale == view->SettingsScale &&
           SettingsReadout == view->SettingsReadout;
}

// Unlike Open, this does not fall back on the selected channel: without a valid CH in the settings
// the binding stays as it was.
void TGenView::BindFromSet(IMultiCh* set)
{
    ReadSettings();
    IMultiWaveObj* channels = set != nullptr ? set->GetReader() : nullptr;
    if (channels == nullptr || SettingsChannel < 1 || SettingsChannel > channels->GetChannelCount())
        return;
    Bind(set, SettingsChannel);
}

void TGenView::ApplyReadout()
{
    ReadSettings();
    if (!SettingsReadout.empty())
        SetReadout(SettingsReadout);
}

bool TGenView::Save(const char* fileName, std::int32_t format)
{
    // The base has no text format of its own.
    if (fileName == nullptr || !PlotWave || format == kOwnTextFormat)
        return false;
    IWaveImg* image = PlotWave->GetImage();
    const std::int32_t count = image->GetCount();
    // Declared before the writer and so destroyed after it, since the writer works in this memory.
    // The size is halved because the elements have two bytes.
    std::vector<std::int16_t> buffer(kWriterBufferBytes / 2);
    TWaveWriter writer;
    if (!writer.OpenWriter(fileName, buffer.data(), kWriterBufferBytes))
        return false;
    // A format number outside 0 to 4 is written as format 0.
    const auto kind = static_cast<TWaveFileFormat>(format >= 0 && format <= 4 ? format : 0);
    if (!WriteGroup(writer, &image, 1, kind, {}, 0, count - 1)) {
        writer.Abandon();
        return false;
    }
    // The result of closing is the result of the save, so an error at that point is reported too.
    return writer.CloseWriter();
}

bool TGenView::SaveWithDialog()
{
    if (!PlotWave)
        return false;
    std::string filter = kWaveFormatFilter;
    const std::string own = OwnTextFilter();
    // The view's own format is added after the wave formats, which gives it the index
    // kWaveFormatCount in choice.
    if (!own.empty())
        filter += ";;" + own;
    const std::string title = Title();
    std::string name;
    if (IMultiCh* set = Set) {
        char analysisName[kStrLineLength] = {};
        set->GetAnalysisName("trace", analysisName, kStrLineLength);
        name = analysisName;
    }
    std::int32_t choice = 0;
    if (!SaveFileDialog(name, "Save " + (title.empty() ? std::string("trace") : title), filter, choice,
                        "wav"))
        return false;
    // Without an own format the clamp turns any index outside the list into the nearest wave
    // format.
    const std::int32_t format = choice == kWaveFormatCount && !own.empty()
                                    ? kOwnTextFormat
                                    : std::clamp(choice, 0, kWaveFormatCount - 1);
    name = WithExtension(name, format == kOwnTextFormat ? OwnTextExtension() : FormatExtension(format));
    // Checked after the extension is set, because that can turn the chosen name into another file.
    // A refusal here ends the save without the message below.
    if (!CheckWritable(name, {}, "Save"))
        return false;
    if (Save(name.c_str(), format))
        return true;
    TaskMessage("Unable to write " + name, "Save", MB_OK);
    return false;
}

void TGenView::SourceChanged(std::int32_t, std::int32_t)
{
    Refresh(0);
}

void TGenView::Recompute()
{
    Refresh(0);
}

bool TGenView::ShowDialog(IMultiCh* set, bool modal, bool bound)
{
    TRef<TViewDlg> dialog(New<TViewDlg>(*this, set, modal, bound));
    return dialog->Run() == IDOK;
}

// This test lets Bind and Attach come in either order: the first of them computes nothing, the
// second finds both plot and source.
void TGenView::Refresh(std::int32_t mode)
{
    if (PlotWave && GetSource() != nullptr)
        Compute(mode);
}

void TGenView::SetReadout(const std::string& name)
{
    // An analysis window shows the level of a trace, not of a channel: no "RMS_dB" here.
    const bool known = name == "endpoints" || name == "stats";
    // An unknown name clears the readout instead of keeping the former one. The choice is stored
    // even without a plot.
    ReadoutInUse = known ? name : std::string();
    if (TWaveSup* plot = PlotOf(PlotWave.Get()))
        plot->SetReadoutKind(ReadoutInUse, 0);
}

void TGenView::RunSource(IWaveSourceC* source, std::int32_t mode)
{
    if (source == nullptr)
        return;
    TRef<TSourcePipe> pipe(New<TSourcePipe>(source));
    RunPipe(pipe.Get(), mode);
}

void TGenView::RunPipe(IWavePipe* pipe, std::int32_t)
{
    if (!PlotWave || !IsReady())
        return;
    PlotWave->SetSource(pipe, 0, true);
}

void TGenView::RunFilter(IWaveFilterC* filter, std::int32_t)
{
    IWaveObj* source = GetSource();
    if (!PlotWave || source == nullptr || !IsReady())
        return;
    PlotWave->ApplyFilter(filter, source, true);
}

void TGenView::RunRange(std::int32_t first, std::int32_t last, IWavePipe* pipe)
{
    auto* plotWave = dynamic_cast<IWaveObjRd*>(PlotWave.Get());
    // An empty range such as 0 to -1 changes nothing and sets no marks.
    if (plotWave == nullptr || !IsReady() || first > last)
        return;
    plotWave->ReadSlice(first, last, pipe);
    SetMarks(first, last);
}

// A number outside 1 to the channel count is stored as 0, meaning unbound. Without a plot the
// channel is only noted, and Attach follows it later.
void TGenView::Bind(IMultiCh* set, std::int32_t channel)
{
    Set = set;
    IMultiWaveObj* channels = set != nullptr ? set->GetReader() : nullptr;
    Bound = channels != nullptr && channel >= 1 && channel <= channels->GetChannelCount() ? channel : 0;
    SourceChannelName.clear();
    // The name at binding time is kept; Rebind and ImageChanged compare with it to notice that the
    // number now belongs to another channel.
    if (Bound != 0)
        SourceChannelName = ImageChannelName(channels->GetChannel(Bound)->GetImage());
    if (PlotWave)
        FollowSource();
}

// For a set whose channel objects may have been replaced. When the set has fewer channels than
// Bound, nothing is done and the trace stays.
void TGenView::Rebind()
{
    IMultiWaveObj* channels = Set != nullptr ? Set->GetReader() : nullptr;
    if (channels == nullptr || Bound == 0)
        return;
    IWaveObj* channel = Bound <= channels->GetChannelCount() ? channels->GetChannel(Bound) : nullptr;
    // The same object tells of its changes itself; a new one is followed while it keeps the name.
    if (channel == nullptr || channel == GetSource())
        return;
    // If channel 2 was "Left" at binding and the new channel 2 is "Right", the trace is emptied
    // instead of being computed from the wrong channel.
    if (ImageChannelName(channel->GetImage()) != SourceChannelName) {
        DropSource();
        return;
    }
    FollowSource();
}

void TGenView::FollowSource()
{
    IMultiWaveObj* channels = Set != nullptr ? Set->GetReader() : nullptr;
    IWaveObj* channel = channels != nullptr && Bound >= 1 && Bound <= channels->GetChannelCount()
                            ? channels->GetChannel(Bound)
                            : nullptr;
    // Must come before Refresh, which computes only when there is a source. An unbound view passes
    // null and so ends an earlier watch.
    SourceLink.Watch(channel);
    // The trace follows the set's time axis and cursors.
    if (auto* plotWave = dynamic_cast<IWaveObjRd*>(PlotWave.Get());
        plotWave != nullptr && channels != nullptr)
        plotWave->Link(channels->GetChannel(1));
    Refresh(1);
}

// Empties the trace but keeps Bound and SourceChannelName, so a later Rebind can pick the channel
// up again when its name returns.
void TGenView::DropSource()
{
    SourceLink.Watch(nullptr);
    if (PlotWave)
        PlotWave->SetSource(nullptr, 0, true);
}

// The index of an action is its place in the order of these calls. Names beyond kMaxActions are
// dropped without a sign.
void TGenView::AddAction(const std::string& name)
{
    if (static_cast<std::int32_t>(Actions.size()) < kMaxActions)
        Actions.push_back(name);
}

void TGenView::SelectAction(std::int32_t index)
{
    if (index >= 0 && index < static_cast<std::int32_t>(Actions.size()))
        SelectedAction = index;
}

std::int32_t TGenView::GetScale()
{
    return PlotWave ? PlotWave->GetYExp() : 12;
}

void TGenView::SetScale(std::int32_t exponent)
{
    if (PlotWave && exponent >= kLowestScale && exponent <= kHighestScale)
        PlotWave->SetYExp(exponent);
}

// Reads the name the channel has now, while SourceChannelName holds the one it had when bound.
std::string TGenView::SourceName()
{
    IWaveObj* source = GetSource();
    return source != nullptr ? ImageChannelName(source->GetImage()) : std::string();
}

// Callers that divide by this have to test for the 0 returned without a source.
double TGenView::SourcePeriodMs()
{
    IWaveObj* source = GetSource();
    return source != nullptr ? source->GetImage()->GetSamplePeriod() : 0.0;
}

// ---- The link to the bound channel

void TGenView::TSourceLink::ImageChanged(bool)
{
    // Another channel under the same number (a new wave whose channels differ) is not the
    // channel this analysis was made for.
    if (Owner.SourceName() != Owner.SourceChannelName) {
        // This ends the watch from within its own callback, so the method returns at once.
        Owner.DropSource();
        return;
    }
    Owner.SourceChanged(0, -1);
}

// Both cursor callbacks pass on only the position; SourceCursor is not told which cursor moved.
void TGenView::TSourceLink::Cursor1Changed()
{
    if (IWaveObj* source = Watched())
        Owner.SourceCursor(source->GetCursor1());
}

void TGenView::TSourceLink::Cursor2Changed()
{
    if (IWaveObj* source = Watched())
        Owner.SourceCursor(source->GetCursor2());
}

void TGenView::TSourceLink::Detach()
{
    // Neither the trace nor the binding is touched here, so Bound and the stored name are still
    // there for Rebind.
    TWaveView::Detach();
    // The channel object went: a rebuilt set gives the number to another one (Rebind).
}

} // namespace vk27
