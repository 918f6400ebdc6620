// Log readouts, View session log and the measurement sequence of the main window: the readouts
// appended to the session log, and one line of numbers a wave appended to a data file.
#include "filters/SISOFilt.h"
#include "shell/MWndVK27.h"
#include "ui/FileDlg.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/MsgLoop.h"
#include "wave/WaveDef.h"

#include <utility>
#include <vector>

namespace vk27 {
namespace {

constexpr const char* kSequenceCaption = "Measure sequence";
// Names come back from the set through fixed buffers; a path is never longer than this.
constexpr std::int32_t kNameLength = 4096;

/// What a measurement line's columns depend on: each channel's name and units.
std::vector<std::pair<std::string, std::string>> ChannelKinds(TMultiCh& set)
{
    std::vector<std::pair<std::string, std::string>> kinds;
    for (std::int32_t i = 1; i <= set.GetChannelCount(); ++i) {
        std::string units;
        if (TWaveObj* channel = set.GetChannel(i); channel != nullptr && channel->GetImage() != nullptr) {
            char text[kStrLineLength] = {};
            channel->GetImage()->GetUnits(text, kStrLineLength);
            units = text;
        }
        kinds.emplace_back(ChannelNameOf(set, i), std::move(units));
    }
    return kinds;
}

/// The identity: the channel's samples as they are, in a channel of their own.
class TCopyFilter : public SISOInPlace {
public:
    void Process(float*, std::int32_t) override {}
};

} // namespace

bool TMWndVK27::IsOnScreen()
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr && HasWindow() && adapter->IsWindowVisible(Handle);
}

std::int32_t TMWndVK27::Ask(const std::string& text, const std::string& caption, std::uint32_t flags)
{
    if (!IsOnScreen())
        return IDCANCEL;
    return TaskMessage(text, caption, flags);
}

bool TMWndVK27::Log()
{
    if (State.SessionLog.empty())
        return false;
    if (!LogReadouts(State.SessionLog)) {
        // The readouts are still to be logged: nothing is shown as logged that is not.
        Ask("Unable to write " + State.SessionLog, "Log readouts", MB_OK | MB_ICONERROR);
        return false;
    }
    if (!State.SessionDir.empty())
        GetMultiCh().AddIndex((State.SessionDir + "measure.lst").c_str());
    State.LogPending = false;
    SetMenuItemText(cmd::kLogReadouts, "Append readouts to lo&g");
    SetMenuItemText(cmd::kViewLog, "&View log");
    return true;
}

bool TMWndVK27::MayDiscard()
{
    if (State.LogPending)
        Log();
    return true;
}

void TMWndVK27::CommandViewLog()
{
    if (State.SessionLog.empty())
        return;
    if (State.LogPending)
        Log();
    // The editor gets the name as one argument of its own; no shell reads it.
    ViewTextFile(Handle, State.SessionLog);
}

void TMWndVK27::CommandMeasureSequence()
{
    if (Measuring) {
        EndMeasureSequence();
        Ask("processing interrupted", kSequenceCaption, MB_OK);
        return;
    }
    if (!IsWaveShown())
        return;
    std::string name(kNameLength, '\0');
    GetMultiCh().GetAnalysisName("VK27", name.data(), static_cast<std::int32_t>(name.size()));
    name.resize(std::char_traits<char>::length(name.c_str()));
    if (!ChooseMeasureFile(name))
        return;
    StartMeasureSequence(name);
}

bool TMWndVK27::StartMeasureSequence(const std::string& file)
{
    if (Measuring || !IsWaveShown() || file.empty())
        return false;
    SequenceFile = file;
    for (std::int32_t id : {cmd::kPlayInterval, cmd::kPlayToEnd, cmd::kPlaySequence})
        EnableMenuItem(id, false);
    // The Play button stops the sequence while it runs.
    SetControlText(PlayButton, "Stop");
    Measuring = true;
    StepPending = true;
    PostCommand(cmd::kMeasureStep);
    return true;
}

void TMWndVK27::EndMeasureSequence()
{
    const bool wasMeasuring = Measuring;
    Measuring = false;
    StepPending = false;
    if (wasMeasuring) {
        SetControlText(PlayButton, "Play");
        EnableMenuItem(cmd::kPlayInterval, true);
        UpdateWaveCommands();
    }
    MarkDone();
}

void TMWndVK27::MeasureStep()
{
    if (!Measuring || !StepPending)
        return;
    StepPending = false;
    // The readouts are finished before they are read (the plots' pending steps run first).
    if (!AppendMeasurement(SequenceFile)) {
        const std::string name = SequenceFile;
        EndMeasureSequence();
        Ask("Unable to write " + name, kSequenceCaption, MB_OK | MB_ICONERROR);
        return;
    }
    if (!GetMultiCh().HasNext()) {
        EndMeasureSequence();
        return;
    }
    PostCommand(cmd::kNext);
}

void TMWndVK27::SequenceNext()
{
    const auto before = ChannelKinds(GetMultiCh());
    if (!GetMultiCh().Next(AutoFilt)) {
        EndMeasureSequence();
        return;
    }
    if (ChannelKinds(GetMultiCh()) != before &&
        Ask("Wave plots have changed -- proceed with sequence?", kSequenceCaption, MB_OKCANCEL) != IDOK) {
        EndMeasureSequence();
        return;
    }
    StepPending = true;
    PostCommand(cmd::kMeasureStep);
}

void TMWndVK27::CommandCopyChannel()
{
    TMultiCh& set = GetMultiCh();
    TWaveObj* channel = set.GetChannel(set.GetSelected());
    if (!IsWaveShown() || channel == nullptr)
        return;
    TRef<IWaveFilterC> filter(New<TCopyFilter>());
    set.ApplyFilter(filter.Get(), channel, 1);
}

} // namespace vk27
