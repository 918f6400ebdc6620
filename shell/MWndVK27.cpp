#include "shell/MWndVK27.h"

#include "acquisition/FiltPreset.h"
#include "acquisition/Presets.h"
#include "acquisition/ui/NewDlg.h"
#include "acquisition/ui/PlayWnd.h"
#include "filters/FiltPlt.h"
#include "filters/ui/DelayDlg.h"
#include "filters/ui/FiltDlgs.h"
#include "platform/alsa/AlsaPlayback.h"
#include "shell/AboutDlg.h"
#include "text/PathName.h"
#include "text/StrDef.h"
#include "timedomain/ui/JitDlg.h"
#include "ui/WaveFileDlg.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/GenMenu.h"
#include "wavefile/WaveFileReader.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace vk27 {
namespace {

constexpr std::int32_t kButtonHeight = 22;

// Linux names are case-sensitive: both spellings of each extension are offered.
constexpr const char* kOpenFilter =
    "Wave; wave list (.wav, .acc, .voc, .nsp, .adf; .lst) (*.wav *.WAV *.acc *.ACC *.voc *.VOC *.nsp *.NSP "
    "*.adf *.ADF *.lst *.LST);;Wave list (.lst) (*.lst *.LST);;Wave header (.hdr) (*.hdr *.HDR);;"
    "Preset list (.pre) (*.pre *.PRE);;All files (*.*) (*)";

/// An item of a menu; id 0 is a separator.
struct TMenuEntry {
    std::int32_t Id;
    const char* Text;
};

constexpr TMenuEntry kFilesMenu[] = {
    {cmd::kOpen, "&Open"},
    {cmd::kAddPlot, "A&dd plot"},
    {cmd::kNewPlot, "&New plot"},
    {0, nullptr},
    {cmd::kNewSession, "New sess&ion"},
    {cmd::kSaveRecorded, "&Save recorded"},
    {cmd::kExportWave, "Export &wave"},
    {cmd::kExportHeader, "Export &hdr"},
    {0, nullptr},
    {cmd::kPrev, "&Prev"},
    {cmd::kNext, "N&ext"},
    {cmd::kSelectWave, "Se&lect wave"},
    {cmd::kAutoFilt, "A&uto filt"},
    {0, nullptr},
    {cmd::kExit, "E&xit"},
};

constexpr TMenuEntry kEditMenu[] = {
    {cmd::kCopyImage, "&Copy image to clipboard"},
    {cmd::kCopyReadouts, "Copy &readouts to clipboard"},
    {cmd::kPrintImage, "Copy image to &printer"},
    {0, nullptr},
    {cmd::kAnnotateLog, "A&nnotate session log"},
    {cmd::kLogReadouts, "Lo&g readouts"},
    {cmd::kViewLog, "&View session log"},
    {cmd::kCal, "&Cal"},
    {0, nullptr},
    {cmd::kMeasureSequence, "Measure se&quence"},
    {0, nullptr},
    {cmd::kAddIndex, "&Add index to wave list"},
};

constexpr TMenuEntry kPlayMenu[] = {
    {cmd::kPlayStop, "&Stop"},
    {cmd::kPlayInterval, "&Interval"},
    {cmd::kPlayToEnd, "To &end"},
    {cmd::kPlaySequence, "Se&quence"},
    {0, nullptr},
    {cmd::kMonoOnly, "&Mono only"},
    {cmd::kBinaural, "&Binaural"},
    {0, nullptr},
    {cmd::kDelay, "&Delay"},
};

/// An entry of the bar: a submenu, or (Id set) a command on the bar itself.
struct TBarEntry {
    const char* Text;
    std::span<const TMenuEntry> Items;
    std::int32_t Id = 0;
};

const TBarEntry kMenuBar[] = {
    {"&Files", kFilesMenu},        {"&Edit", kEditMenu}, {"&View", {}},
    {"&Record", {}, cmd::kRecord}, {"&Play", kPlayMenu}, {"F&ilter", {}},
    {"&About", {}, cmd::kAbout},
};

// The button bar mirroring the View menu: at x 320, 106 wide.
constexpr std::int32_t kMenuButtonsX = 320;
constexpr std::int32_t kMenuButtonsWidth = 106;

// Names come back from the set through fixed buffers; a path is never longer than this.
constexpr std::int32_t kNameLength = 4096;

// Returns an empty string when the set has no list name: the buffer starts as all NULs and is cut
// at the first one, so untouched memory has length 0. IsWaveListOpen relies on this.
std::string ListNameOf(TMultiCh& set)
{
    std::string name(kNameLength, '\0');
    set.GetListName(name.data(), kNameLength);
    name.resize(std::char_traits<char>::length(name.c_str()));
    return name;
}

std::string WaveNameOf(TMultiCh& set)
{
    std::string name(kNameLength, '\0');
    set.GetWaveName(name.data(), kNameLength);
    name.resize(std::char_traits<char>::length(name.c_str()));
    return name;
}

} // namespace

/// The dispatch's view of the window. The wave steps go to the channel set; the wave-list step
/// declines while the set has no wave list, the task-list step until the prompt window exists.
class TMWndVK27::THost final : public EOpenHost {
public:
    // Runs while the window is still being constructed, so it stores the reference and calls
    // nothing on it.
    explicit THost(TMWndVK27& window) : Window(window) {}

    bool OpenWave(const std::string& name) override
    {
        // The set reports the opened wave before OpenWave returns; the event needs the name.
        Window.OpeningName = name;
        const bool opened = Window.GetMultiCh().OpenWave(name.c_str());
        // Cleared on failure as well, so that a later WaveOpened not caused by this call cannot
        // pick up a stale name.
        Window.OpeningName.clear();
        return opened;
    }
    bool OpenWaveList(const std::string& name) override
    {
        return Window.GetMultiCh().OpenWaveList(name.c_str());
    }
    bool AddWave(const std::string& name) override
    {
        if (!Window.GetMultiCh().AddWave(name.c_str()))
            return false;
        // The drawing presets need the names of the new channels, which are there only once
        // AddWave has returned.
        Window.AddedChannelsRead();
        Window.UpdateWaveCommands();
        return true;
    }
    bool OpenHeader(const std::string& name) override { return Window.GetMultiCh().OpenHeader(name.c_str()); }
    TRef<IStrIn> LoadPresetList(const std::string& name) override
    {
        return OpenStrIn(name, kPresetListSignature);
    }
    void PresetListApplied() override
    {
        // Must come before the menu rebuilds: it sets the filter section that decides whether
        // "&Preset" appears, and may lay out a new plot against which the view presets are
        // matched.
        Window.ApplyPresetList();
        Window.RebuildViewMenu();
        Window.RebuildFilterMenu();
        Window.RefreshCaption();
    }
    bool OpenTaskList(const std::string&) override { return false; }
    // The adapter has no maximised state yet; the window keeps its size.
    void ShowMaximized() override { Window.Show(true); }
    // Posted instead of called, so the command is handled from the message loop after the current
    // open has unwound.
    void PostNewSession() override { Window.PostCommand(cmd::kNewSession); }
    void Message(const std::string& text, const std::string& caption, TMessageButtons buttons) override
    {
        // The user's answer is dropped; the OK/Cancel form changes the buttons shown but not what
        // happens next.
        TaskMessage(text, caption, buttons == TMessageButtons::OkCancel ? MB_OKCANCEL : MB_OK);
    }

private:
    TMWndVK27& Window;
};

TMWndVK27::TMWndVK27(const std::string& startDir)
    : Host(std::make_unique<THost>(*this)), Dispatch(std::make_unique<TOpenDispatch>(State, *Host)),
      ShortReport([this](TInvokeTimer&) {
          std::string text = "Not enough memory for the samples of channel";
          text += ShortChannels.size() > 1 ? "s" : "";
          for (std::size_t i = 0; i < ShortChannels.size(); ++i)
              text += (i == 0 ? " " : ", ") + std::to_string(ShortChannels[i]);
          text += ": shown empty, not read";
          ShortChannels.clear();
          TaskMessage(text, "Open", MB_OK);
      })
{
    InitShellState(State, startDir);
    CalPreset.Reset(New<TCalPreset>());
    RecPreset.Reset(New<TRecPreset>());
    RecPreset->SetCalPreset(CalPreset.Get());
    FileReader.Reset(New<TWaveFileReader>());
    TRef<TFiltPlot> filtPlot(New<TFiltPlot>());
    TMultiChPorts ports;
    ports.Reader = FileReader.Get();
    ports.FiltPlot = filtPlot.Get();
    ports.MakeDescriptor = [](IRecPreset* preset, std::int32_t c) { return MakeDescriptor(preset, c); };
    WaveList.Reset(New<TWaveFileList>(FileReader.Get()));
    ports.WaveList = WaveList.Get();
    TRef<IRecPreset> setPreset(New<TRecPreset>());
    setPreset->SetCalPreset(CalPreset.Get());
    MakeMultiCh(ports, setPreset.Get());
    FiltPreset = std::make_unique<TFiltPreset>(GetMultiCh().GetReader());
    TPlayWindowLinks links;
    links.HasNextWave = [this] { return GetMultiCh().HasNext(); };
    links.PostNextWave = [this] { PostCommand(cmd::kNext); };
    links.IsWaveListOpen = [this] { return IsWaveListOpen(); };
    links.IsBusy = [this] { return Measuring; }; // no recording runs in the window yet
    links.PlayingChanged = [this](bool playing) { PlayingChanged(playing); };
    Playback = std::make_unique<TPlayWnd>(*this, GetMultiCh(), GetPlots().GetUpdList(), std::move(links),
                                          MakeAlsaPlayback(), &GetMultiCh().PlayNotify());
}

// Playback ends while the window's parts it reports to are all there.
TMWndVK27::~TMWndVK27()
{
    Playback->Commands().Stop();
}

// The menu bar is built first because BuildMenuBar stores the handles that OnCreate fills. If
// Create fails there is no window to take the bar over, so it is destroyed here.
bool TMWndVK27::CreateMainWindow()
{
    const TMenuHandle bar = BuildMenuBar();
    if (Create(CurrentCaption(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, kMainWidth, kMainHeight,
               {}, bar))
        return true;
    DestroyMenu(bar);
    return false;
}

TMenuHandle TMWndVK27::BuildMenuBar()
{
    const TMenuHandle bar = NewMenuBar();
    for (const TBarEntry& entry : kMenuBar) {
        if (entry.Id != 0) {
            AppendItem(bar, entry.Id, entry.Text);
            continue;
        }
        TMenuHandle menu = NewSubMenu();
        for (const TMenuEntry& item : entry.Items) {
            if (item.Id == 0)
                AppendSeparator(menu);
            else
                AppendItem(menu, item.Id, item.Text);
        }
        // The View and Filter menus are filled when they are rebuilt.
        if (entry.Text == std::string_view("&View"))
            ViewMenu = menu;
        if (entry.Text == std::string_view("F&ilter"))
            FilterMenu = menu;
        AppendSubMenu(bar, menu, entry.Text);
    }
    return bar;
}

bool TMWndVK27::OnCreate()
{
    PlayButton = CreateButton("Play", 0, 0, 40, kButtonHeight, Handle, cmd::kPlayInterval);
    // In the second row of the bar, between the scale panel (ending at 188) and the scroll bar
    // (from 240 at the least): in the first the cursor panel would cover it.
    StatusLabel = CreateLabel("Auto filt", 192, 27, 44, kButtonHeight - 3, Handle);
    PrevButton = CreateButton("Prev", 232, 0, 36, kButtonHeight, Handle, cmd::kPrev);
    NextButton = CreateButton("Next", 268, 0, 36, kButtonHeight, Handle, cmd::kNext);
    EnableControl(PrevButton, false);
    EnableControl(NextButton, false);
    MenuButtons.Place(kMenuButtonsX, 0, kMenuButtonsWidth, kButtonHeight, Handle, cmd::kMenuButtons);

    static constexpr std::int32_t kGrayedAtStart[] = {
        cmd::kAddPlot,    cmd::kSaveRecorded, cmd::kExportWave,  cmd::kExportHeader, cmd::kPrev,
        cmd::kNext,       cmd::kSelectWave,   cmd::kAutoFilt,    cmd::kCopyImage,    cmd::kCopyReadouts,
        cmd::kPrintImage, cmd::kAnnotateLog,  cmd::kLogReadouts, cmd::kViewLog,      cmd::kMeasureSequence,
        cmd::kAddIndex,   cmd::kPlayStop,
    };
    for (std::int32_t id : kGrayedAtStart)
        EnableMenuItem(id, false);
    RebuildViewMenu();
    RebuildFilterMenu();
    return TMWndPlot::OnCreate();
}

void TMWndVK27::ChannelsAdded()
{
    TMWndPlot::ChannelsAdded();
    // The channel count decides the wording of the wave plot item and which view presets match, so
    // both are worked out again.
    RebuildViewMenu();
}

// The set was laid out anew without a file (an empty plot).
void TMWndVK27::SetRebuilt()
{
    TMWndPlot::SetRebuilt();
    // The empty name clears ShownWave and with it the wave part of the caption, while
    // State.WaveDir keeps the last directory for the next open dialog.
    WaveChanged({});
}

void TMWndVK27::WaveOpened()
{
    // The base's SetRebuilt is named explicitly. Going through TMWndPlot::WaveOpened would
    // dispatch to this class's SetRebuilt, which would report an empty wave name first.
    TMWndPlot::SetRebuilt();
    // A wave list names the file; without one it is the file being opened.
    std::string name = WaveNameOf(GetMultiCh());
    WaveChanged(name.empty() ? OpeningName : name);
}

void TMWndVK27::OpenFailed(const char* fileName)
{
    // A hidden window asks no one; a sequence that reached the file ends there.
    if (IsOnScreen())
        ShowOpenFailure(fileName != nullptr ? fileName : "");
}

void TMWndVK27::OutOfMemory(std::int32_t channel)
{
    // Arrives inside a plot's step: the box waits for the message loop, one for all channels.
    if (ShortChannels.empty())
        PostInvoke(ShortReport);
    ShortChannels.push_back(channel);
}

void TMWndVK27::RebuildViewMenu()
{
    if (ViewMenu.IsNone())
        return;
    // Clearing the View menu destroys its "&Open" submenu: it is made again.
    ClearMenu(ViewMenu);
    ViewOpenMenu = NewSubMenu();
    FillViewOpenMenu();
    AppendSubMenu(ViewMenu, ViewOpenMenu, "&Open");
    AppendSeparator(ViewMenu);
    AppendItem(ViewMenu, cmd::kWavePlots, GetMultiCh().GetChannelCount() >= 2 ? "&Wave plots" : "&Wave plot");
    if (GetAnalysisCount() > 0)
        AppendSeparator(ViewMenu);
    for (std::int32_t i = 1; i <= GetAnalysisCount(); ++i)
        AppendItem(ViewMenu, cmd::kAnalysisWindow1 + i - 1, AnalysisMenuText(i));
    if (GetLabels() != nullptr) {
        AppendItem(ViewMenu, cmd::kLabel, "&Label");
        AppendItem(ViewMenu, cmd::kMarkLabel, "&Mark label");
    }

    // The button bar offers the analysis windows.
    MenuButtons.Clear();
    for (std::int32_t i = 1; i <= GetAnalysisCount(); ++i)
        MenuButtons.AddCommand(cmd::kAnalysisWindow1 + i - 1, AnalysisMenuText(i));
    MenuButtons.Refresh();
    ShowMenuButtons();
}

void TMWndVK27::ShowMenuButtons()
{
    // A narrow window puts the zoom panel over the bar; a covered bar is not shown, since a
    // window that is never painted would hold up the paced steps, which wait for painting.
    MenuButtons.SetShown(CurrentLayout().ZoomX >= kMenuButtonsX + kMenuButtonsWidth);
}

void TMWndVK27::OnSize(std::int32_t kind)
{
    TMWndPlot::OnSize(kind);
    ShowMenuButtons();
}

void TMWndVK27::FillViewOpenMenu()
{
    // The framework grays items, not submenus: with no wave shown nothing in "&Open" can be
    // chosen, which is what a grayed submenu means.
    const bool canOpen = IsWaveShown();
    if (GetAnalysisCount() < kMaxAnalyses) {
        AppendItem(ViewOpenMenu, cmd::kPitchTrace, "&Pitch trace");
        AppendItem(ViewOpenMenu, cmd::kRmsTrace, "&RMS trace");
        AppendItem(ViewOpenMenu, cmd::kUglotTrace, "&Uglot trace");
    }
    AppendSeparator(ViewOpenMenu);
    AppendItem(ViewOpenMenu, cmd::kTimeFreqA, "&TimeFreq");
    if (GetLabels() == nullptr)
        AppendItem(ViewOpenMenu, cmd::kLabel, "&Label");
    AppendItem(ViewOpenMenu, cmd::kXY, "&XY");
    AppendItem(ViewOpenMenu, cmd::kSpec, "&Spec");
    AppendSeparator(ViewOpenMenu);
    AppendItem(ViewOpenMenu, cmd::kJitter, "&Jitter");
    for (std::int32_t id : {cmd::kPitchTrace, cmd::kRmsTrace, cmd::kUglotTrace, cmd::kTimeFreqA, cmd::kLabel,
                            cmd::kXY, cmd::kSpec, cmd::kJitter})
        EnableItem(ViewOpenMenu, id, canOpen);
    const std::int32_t presetCount = State.ViewPresets ? State.ViewPresets->Count() : 0;
    for (std::int32_t i = 1; i <= presetCount && i <= kMaxViewPresetItems; ++i) {
        AppendItem(ViewOpenMenu, cmd::kViewPreset1 + i - 1, State.ViewPresets->GetName(i));
        // A view preset is offered only where it can apply to the channels shown.
        EnableItem(ViewOpenMenu, cmd::kViewPreset1 + i - 1, canOpen && ViewMatches(*State.ViewPresets, i));
    }
}

void TMWndVK27::LayoutHook()
{
    // The windows changed: the View menu and the button bar follow, once the command that
    // changed them (maybe one of the View menu's own items) has returned.
    if (ViewMenuDue || !HasWindow())
        return;
    ViewMenuDue = true;
    PostCommand(cmd::kRebuildViewMenu);
}

void TMWndVK27::RebuildFilterMenu()
{
    if (FilterMenu.IsNone())
        return;
    // Unlike the View menu this one holds no submenu, so it can be cleared as a whole.
    ClearMenu(FilterMenu);
    AppendItem(FilterMenu, cmd::kHipass, "&Hipass");
    AppendItem(FilterMenu, cmd::kSine, "&Sine");
    AppendSeparator(FilterMenu);
    // The preset item and its separator exist only while a filter section is set; whether it can
    // be chosen is a separate question, answered by the channels.
    if (FiltPreset->FilterSection() != nullptr) {
        AppendItem(FilterMenu, cmd::kFilterPreset, "&Preset");
        // A filter preset applies only to a plot that has the channels it names.
        EnableItem(FilterMenu, cmd::kFilterPreset, FiltPreset->CanApplyFilters());
        AppendSeparator(FilterMenu);
    }
    AppendItem(FilterMenu, cmd::kCopyFilter, "&Copy");
}

void TMWndVK27::UpdateWaveCommands()
{
    const bool shown = IsWaveShown();
    const bool listOpen = IsWaveListOpen();
    const bool hasPrev = GetMultiCh().HasPrev();
    const bool hasNext = GetMultiCh().HasNext();
    EnableMenuItem(cmd::kSaveRecorded, false);
    EnableMenuItem(cmd::kExportWave, true);
    EnableMenuItem(cmd::kExportHeader, true);
    EnableMenuItem(cmd::kPrev, hasPrev);
    EnableControl(PrevButton, hasPrev);
    EnableMenuItem(cmd::kNext, hasNext);
    EnableControl(NextButton, hasNext);
    const bool sequence = Playback && Playback->Commands().IsSequenceRunning();
    EnableMenuItem(cmd::kPlaySequence, hasNext && !Measuring && !sequence);
    EnableMenuItem(cmd::kMeasureSequence, shown && !sequence);
    // Auto filt decides whether Prev, Next, Select wave and the sequences keep the filters of
    // the wave shown: a choice only while a wave is.
    EnableMenuItem(cmd::kAutoFilt, shown);
    // The copies of the display: a shown wave is what they copy.
    for (std::int32_t id : {cmd::kCopyImage, cmd::kCopyReadouts, cmd::kPrintImage})
        EnableMenuItem(id, shown);
    EnableMenuItem(cmd::kAddPlot, shown);
    EnableMenuItem(cmd::kAddIndex, shown);
    EnableMenuItem(cmd::kSelectWave, shown && !listOpen);
    EnableMenuItem(cmd::kPlayToEnd, !listOpen && !Measuring && !sequence);
    // A session's log takes the readouts of any wave shown, not only of its takes.
    const bool inSession = !State.SessionLog.empty();
    SetMenuItemText(cmd::kLogReadouts, "Lo&g readouts");
    EnableMenuItem(cmd::kLogReadouts, inSession && shown);
    EnableMenuItem(cmd::kAnnotateLog, inSession);
    EnableMenuItem(cmd::kViewLog, inSession);
}

// Common end of SetRebuilt and WaveOpened. ShownWave is stored first because the caption is made
// from it. An empty name means a plot without a file.
void TMWndVK27::WaveChanged(const std::string& waveName)
{
    ShownWave = waveName;
    if (!waveName.empty()) {
        const std::string dir = DirectoryOf(FullPathOf(waveName));
        // CommandOpen starts in this directory when no wave is shown.
        if (!dir.empty())
            State.WaveDir = dir;
    }
    UpdateWaveCommands();
    RebuildViewMenu();
    RebuildFilterMenu();
    RefreshCaption();
}

// Brings the sections of a newly read preset list into effect. With plot presets in the list, the
// first one replaces the plot; otherwise the present channels stay and only view 1 is applied to
// them.
void TMWndVK27::ApplyPresetList()
{
    IRecPreset* setPreset = GetMultiCh().GetRecPreset();
    // The calibration and the save format are taken once: a later list without them must not
    // undo a calibration or a format chosen since.
    if (State.CalSection) {
        // Rewound because the section is a stream whose position may not be at its start.
        State.CalSection->SetPos(0);
        CalPreset->ReadPreset(State.CalSection.Get());
        State.CalSection.Reset();
    }
    if (!State.SaveFormat.empty()) {
        SetSaveFormatByName(setPreset, State.SaveFormat.c_str());
        State.SaveFormat.clear();
    }
    setPreset->SetDefaultPrompt(State.DefaultPrompt.c_str());
    // Not taken once like the two above: the section stays in State and is handed over on every
    // call.
    FiltPreset->SetFilterSection(State.FiltSection.Get());
    // Has to come before the views below, which set how channels are drawn; afterwards it would
    // wipe out what they had just set.
    ResetWavePresets();

    if (State.PlotPresets && State.PlotPresets->Count() > 0) {
        TRef<IStrIn> body;
        if (State.PlotPresets->GetItem(1, body.Out()))
            setPreset->ReadPreset(body.Get(), State.PlotPresets->GetName(1));
        GetMultiCh().NewPlotFromPreset();
        // View 1 is the base and resets the windows; the plot's default view is then laid over it
        // without a reset. With default view 3, views 1 and 3 are applied in turn; with default
        // view 1 the second step is skipped.
        ApplyViewNumber(1, true);
        State.CurrentView = setPreset->DefaultView();
        if (State.CurrentView != 1)
            ApplyViewNumber(State.CurrentView, false);
        return;
    }
    // Makes the default layout agree with what is on display: with two channels shown it is set
    // for 2. Without a wave the layout is left alone.
    if (IsWaveShown())
        setPreset->SetDefaultLayout(GetMultiCh().GetChannelCount());
    ApplyViewNumber(1, true);
}

// Takes a 1-based number. Without a list, or with a number outside it, nothing happens, so callers
// may pass a default view or a menu number unchecked.
void TMWndVK27::ApplyViewNumber(std::int32_t index, bool resetWindows)
{
    if (State.ViewPresets && index >= 1 && index <= State.ViewPresets->Count())
        ApplyViewPreset(*State.ViewPresets, index, true, resetWindows);
}

// Asks the set each time instead of keeping a flag, so the answer cannot lag behind the set.
bool TMWndVK27::IsWaveListOpen()
{
    return !ListNameOf(GetMultiCh()).empty();
}

bool TMWndVK27::NewPlotFromPreset()
{
    return GetMultiCh().NewPlotFromPreset();
}

void TMWndVK27::ShowOpenFailure(const std::string& name)
{
    TaskMessage(name, OpenFailureCaption(name), MB_OKCANCEL);
}

// Depends on State and ShownWave alone, not on a window, so CreateMainWindow can use it for the
// initial title.
std::string TMWndVK27::CurrentCaption() const
{
    return MainWindowCaption(State.PresetListName, ShownWave);
}

void TMWndVK27::RefreshCaption()
{
    SetCaption(CurrentCaption());
}

// Dispatch decides what kind of file it is and comes back through THost, so the menus and caption
// may already have changed when this returns.
bool TMWndVK27::OpenFile(const std::string& name, bool append, bool interactive)
{
    return Dispatch->OpenFile(name, append, interactive);
}

void TMWndVK27::OnCommand(std::int32_t id, std::int32_t notifyCode, TWndHandle control)
{
    switch (id) {
    case cmd::kOpen:
        CommandOpen();
        return;
    case cmd::kAddPlot:
        CommandAddPlot();
        return;
    case cmd::kNewPlot:
        CommandNewPlot();
        return;
    case cmd::kPrev:
        GetMultiCh().Prev(AutoFilt);
        return;
    case cmd::kNext: {
        if (Measuring) {
            SequenceNext();
            return;
        }
        const bool stepped = GetMultiCh().Next(AutoFilt);
        if (Playback->Commands().IsSequenceRunning()) {
            if (stepped)
                Playback->Commands().WaveStepped();
            else
                Playback->Commands().NextFailed();
        }
        return;
    }
    case cmd::kPlayInterval:
        // The Play button is the measurement sequence's Stop while one runs.
        if (Measuring)
            CommandMeasureSequence();
        else
            Playback->Commands().Play(TPlayKind::Interval);
        return;
    case cmd::kPlayToEnd:
        Playback->Commands().Play(TPlayKind::ToEnd);
        return;
    case cmd::kPlaySequence:
        Playback->Commands().Play(TPlayKind::Sequence);
        return;
    case cmd::kPlayStop:
        Playback->Commands().Stop();
        return;
    case cmd::kLogReadouts:
        Log();
        return;
    case cmd::kViewLog:
        CommandViewLog();
        return;
    case cmd::kMeasureSequence:
        CommandMeasureSequence();
        return;
    case cmd::kMeasureStep:
        MeasureStep();
        return;
    case cmd::kCopyFilter:
        CommandCopyChannel();
        return;
    case cmd::kSelectWave:
        CommandSelectWave();
        return;
    case cmd::kAddIndex:
        if (IsWaveShown())
            RunAddIndexDialog(GetMultiCh().GetReader(), WaveList.Get());
        return;
    case cmd::kDelay:
        RunDelayDialog(PlayDelayMs, NextDelayMs);
        Playback->Commands().SetDelays(PlayDelayMs, NextDelayMs);
        return;
    case cmd::kHipass:
        RunHighPassDialog(GetMultiCh());
        return;
    case cmd::kSine:
        RunSineDialog(GetMultiCh());
        return;
    case cmd::kFilterPreset:
        CommandFilterPreset();
        return;
    case cmd::kAutoFilt:
        ToggleAutoFilt();
        return;
    case cmd::kExit:
        Close();
        return;
    case cmd::kMonoOnly:
        TogglePlayMode(1);
        return;
    case cmd::kBinaural:
        TogglePlayMode(2);
        return;
    case cmd::kAbout:
        CommandAbout();
        return;
    case cmd::kExportWave:
        CommandExportWave();
        return;
    case cmd::kExportHeader:
        CommandExportHeader();
        return;
    case cmd::kCopyImage:
        CopyImage();
        return;
    case cmd::kCopyReadouts:
        CopyReadouts();
        return;
    case cmd::kPrintImage:
        PrintImage();
        return;
    case cmd::kMenuButtons:
        MenuButtons.ShowChoices();
        return;
    case cmd::kRmsTrace:
        if (IsWaveShown())
            OpenRmsTrace(nullptr, true);
        return;
    case cmd::kPitchTrace:
        // The settings of the last F0Wnd section of a preset list.
        if (IsWaveShown())
            OpenPitchTrace(State.F0Section.Get(), true);
        return;
    case cmd::kLabel:
        if (TLabelSupDlg* labels = IsWaveShown() ? ShowLabels() : nullptr)
            labels->ChooseFile(true);
        return;
    case cmd::kMarkLabel:
        if (TLabelSupDlg* labels = IsWaveShown() ? ShowLabels() : nullptr)
            labels->MarkLabel();
        return;
    case cmd::kJitter:
        if (IsWaveShown()) {
            char logName[1024] = {};
            GetMultiCh().GetAnalysisName("jitter", logName, sizeof logName);
            RunJitterDialog(&GetMultiCh(), GetMultiCh().GetSelected(), logName);
        }
        return;
    case cmd::kRebuildViewMenu:
        ViewMenuDue = false;
        RebuildViewMenu();
        return;

    default:
        if (id >= cmd::kViewPreset1 && id < cmd::kViewPreset1 + kMaxViewPresetItems) {
            ApplyViewNumber(id - cmd::kViewPreset1 + 1, true);
            return;
        }
        if (id >= cmd::kAnalysisWindow1 && id < cmd::kAnalysisWindow1 + kMaxAnalyses) {
            BringAnalysisForward(id - cmd::kAnalysisWindow1 + 1);
            return;
        }
        // The plot window's own; the other commands arrive with the windows and dialogs they open.
        TMWndPlot::OnCommand(id, notifyCode, control);
        return;
    }
}

void TMWndVK27::CommandOpen()
{
    IPrompter* prompter = Prompter();
    if (prompter == nullptr)
        return;
    // Serves as the dialog's starting point and then receives the chosen name.
    std::string name = IsWaveShown() ? ShownWave : State.WaveDir;
    if (!prompter->OpenFileName(Handle, "Open", kOpenFilter, name))
        return;
    // Asked after a file has been chosen, so cancelling the file dialog never raises the question
    // about unsaved data.
    if (!GetMultiCh().CanDiscard(true))
        return;
    OpenFile(name, false, true);
}

void TMWndVK27::CommandAddPlot()
{
    IPrompter* prompter = Prompter();
    // Grayed without a wave; a posted command may still arrive.
    if (prompter == nullptr || !IsWaveShown())
        return;
    // Offers files that share the shown wave's stem first. For the stem take1 the filter reads
    // "take1.* (take1.*);;All files (*.*) (*)".
    const std::string pattern = StemOf(ShownWave) + ".*";
    const std::string filter = pattern + " (" + pattern + ");;All files (*.*) (*)";
    std::string name = ShownWave;
    if (!prompter->OpenFileName(Handle, "Add plot", filter, name))
        return;
    if (GetMultiCh().AddWave(name.c_str()))
        AddedChannelsRead();
    else
        ShowOpenFailure(name);
    // Done after a failure too, so that commands and menu follow whatever the set now holds. The
    // View menu was already rebuilt by ChannelsAdded, but before the new channels had their names.
    UpdateWaveCommands();
    RebuildViewMenu();
}

// Goes on only if the dialog is accepted, and applies a view only if the set was really rebuilt.
void TMWndVK27::CommandNewPlot()
{
    IRecPreset* setPreset = GetMultiCh().GetRecPreset();
    if (setPreset == nullptr || !ExecuteNewPlot(&GetMultiCh(), setPreset, State.PlotPresets.Get()))
        return;
    // The rebuilt set refreshes the menus and the caption through SetRebuilt; a set that kept
    // its data keeps its views too.
    if (!NewPlotFromPreset())
        return;
    State.CurrentView = setPreset->DefaultView();
    // Applies the default view directly with a window reset, without laying view 1 underneath as
    // ApplyPresetList does.
    ApplyViewNumber(State.CurrentView, true);
}

void TMWndVK27::CommandSelectWave()
{
    IPrompter* prompter = Prompter();
    if (prompter == nullptr || !IsWaveShown() || IsWaveListOpen())
        return;
    // Limits the choice to the shown wave's type: the extension .wav gives the filter "*.wav
    // (*.wav)".
    std::string pattern = "*";
    pattern += ExtensionOf(ShownWave);
    std::string filter = pattern;
    filter += " (";
    filter += pattern;
    filter += ')';
    std::string name = ShownWave;
    if (!prompter->OpenFileName(Handle, "Select waveform record", filter, name))
        return;
    // Held for the duration of the call, as in THost::OpenWave, because WaveOpened may need it
    // before Open returns.
    OpeningName = name;
    const bool opened = GetMultiCh().Open(name.c_str(), true, AutoFilt);
    OpeningName.clear();
    if (!opened)
        ShowOpenFailure(name);
}

void TMWndVK27::CommandFilterPreset()
{
    // The menu item reflects the channels at the last rebuild, so the test is repeated before the
    // user is asked.
    if (!FiltPreset->CanApplyFilters())
        return;
    if (!AskOkCancel("Applies " + State.PresetListName + " filter preset", "Filter preset"))
        return;
    FiltPreset->ApplyFilters();
}

void TMWndVK27::CommandAbout()
{
    TAboutDlg::Run();
}

// Affects the next Prev, Next or Select wave, which pass the flag to the set; the wave on display
// is not touched here.
void TMWndVK27::ToggleAutoFilt()
{
    // The window keeps the state: a menu item of the platform may toggle its own check mark.
    AutoFilt = !AutoFilt;
    CheckMenuItem(cmd::kAutoFilt, AutoFilt);
    SetControlText(StatusLabel, AutoFilt ? "Filtered" : "Auto filt");
}

void TMWndVK27::PlaybackFinished()
{
    Playback->Commands().PlaybackFinished();
}

void TMWndVK27::PlayingChanged(bool playing)
{
    if (!HasWindow())
        return;
    SetControlText(PlayButton, playing ? "Stop" : "Play");
    EnableMenuItem(cmd::kPlayInterval, !playing);
    EnableMenuItem(cmd::kPlayToEnd, !playing && !IsWaveListOpen());
    EnableMenuItem(cmd::kPlaySequence, !playing && GetMultiCh().HasNext());
    EnableMenuItem(cmd::kMeasureSequence, !playing && IsWaveShown());
    EnableMenuItem(cmd::kPlayStop, playing);
}

void TMWndVK27::TogglePlayMode(std::int32_t mode)
{
    PlayMode = PlayMode == mode ? 0 : mode;
    Playback->Commands().SetMode(PlayMode);
    CheckMenuItem(cmd::kMonoOnly, PlayMode == 1);
    CheckMenuItem(cmd::kBinaural, PlayMode == 2);
}

// Answers an empty reference if the window cannot be created. The root directory stands in when
// the current directory cannot be found.
TRef<TMWndVK27> StartMainWindow(bool show, const std::vector<std::string>& files)
{
    const std::string startDir = CurrentDirectory();
    TRef<TMWndVK27> window(New<TMWndVK27>(startDir.empty() ? std::string("/") : startDir));
    if (!window->CreateMainWindow())
        return {};
    window->NewPlotFromPreset();
    // Whether to append is decided afresh for each name: the first file that opens replaces the
    // empty plot and later ones are added to it. If the first fails, the second is opened as if it
    // were first.
    for (const std::string& name : files)
        window->OpenFile(name, window->IsWaveShown(), false);
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->SetActiveWindow(window->GetHandle());
    if (show)
        window->Show(true);
    return window;
}

// In stand-alone mode the window is shown and activated here, even if StartMainWindow was told not
// to show it; in other modes its visibility is left as it was. Returns the message loop's result
// once the loop ends.
std::int32_t RunMessageLoop(TMWndVK27& window, TStartMode mode)
{
    if (mode == TStartMode::StandAlone) {
        window.Show(true);
        if (IWindowAdapter* adapter = WindowAdapter())
            adapter->SetActiveWindow(window.GetHandle());
    }
    SetMainWindow(window.GetHandle(), 0);
    return MessageLoop();
}

} // namespace vk27
