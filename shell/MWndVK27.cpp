#include "shell/MWndVK27.h"

#include "shell/AboutDlg.h"
#include "text/StrDef.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/GenMenu.h"

#include <filesystem>
#include <system_error>

namespace vk27 {
namespace {

constexpr std::int32_t kButtonHeight = 22;

// Linux names are case-sensitive: both spellings of each extension are offered.
constexpr const char* kOpenFilter =
    "Wave; wave list (.wav, .acc, .voc, .nsp, .adf; .lst) (*.wav *.WAV *.acc *.ACC *.voc *.VOC *.nsp *.NSP "
    "*.adf *.ADF *.lst *.LST);;Wave list (.lst) (*.lst *.LST);;Wave header (.hdr) (*.hdr *.HDR);;"
    "Preset list (.pre) (*.pre *.PRE);;All files (*.*) (*)";

std::string CurrentDirectory()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::string("/") : path.string();
}

} // namespace

/// The dispatch's view of the window. The wave, wave-list, header and task-list steps decline
/// until the channel set, the reader and the prompt window exist.
class TMWndVK27::THost final : public EOpenHost {
public:
    explicit THost(TMWndVK27& window) : Window(window) {}

    bool OpenWave(const std::string&) override { return false; }
    bool OpenWaveList(const std::string&) override { return false; }
    bool AddWave(const std::string&) override { return false; }
    bool OpenHeader(const std::string&) override { return false; }
    TRef<IStrIn> LoadPresetList(const std::string& name) override
    {
        return OpenStrIn(name, kPresetListSignature);
    }
    void PresetListApplied() override
    {
        Window.RebuildViewMenu();
        Window.RebuildFilterMenu();
        Window.RefreshCaption();
    }
    bool OpenTaskList(const std::string&) override { return false; }
    // The adapter has no maximised state yet; the window keeps its size.
    void ShowMaximized() override { Window.Show(true); }
    void PostNewSession() override { Window.PostCommand(cmd::kNewSession); }
    void Message(const std::string& text, const std::string& caption, TMessageButtons buttons) override
    {
        TaskMessage(text, caption, buttons == TMessageButtons::OkCancel ? MB_OKCANCEL : MB_OK);
    }

private:
    TMWndVK27& Window;
};

TMWndVK27::TMWndVK27(const std::string& startDir)
    : Host(std::make_unique<THost>(*this)), Dispatch(std::make_unique<TOpenDispatch>(State, *Host))
{
    InitShellState(State, startDir);
}

TMWndVK27::~TMWndVK27() = default;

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

    const TMenuHandle files = NewSubMenu();
    AppendItem(files, cmd::kOpen, "&Open");
    AppendItem(files, cmd::kAddPlot, "A&dd plot");
    AppendItem(files, cmd::kNewPlot, "&New plot");
    AppendSeparator(files);
    AppendItem(files, cmd::kNewSession, "New sess&ion");
    AppendItem(files, cmd::kSaveRecorded, "&Save recorded");
    AppendItem(files, cmd::kExportWave, "Export &wave");
    AppendItem(files, cmd::kExportHeader, "Export &hdr");
    AppendSeparator(files);
    AppendItem(files, cmd::kPrev, "&Prev");
    AppendItem(files, cmd::kNext, "N&ext");
    AppendItem(files, cmd::kSelectWave, "Se&lect wave");
    AppendItem(files, cmd::kAutoFilt, "A&uto filt");
    AppendSeparator(files);
    AppendItem(files, cmd::kExit, "E&xit");
    AppendSubMenu(bar, files, "&Files");

    const TMenuHandle edit = NewSubMenu();
    AppendItem(edit, cmd::kCopyImage, "&Copy image to clipboard");
    AppendItem(edit, cmd::kCopyReadouts, "Copy &readouts to clipboard");
    AppendItem(edit, cmd::kPrintImage, "Copy image to &printer");
    AppendSeparator(edit);
    AppendItem(edit, cmd::kAnnotateLog, "A&nnotate session log");
    AppendItem(edit, cmd::kLogReadouts, "Lo&g readouts");
    AppendItem(edit, cmd::kViewLog, "&View session log");
    AppendItem(edit, cmd::kCal, "&Cal");
    AppendSeparator(edit);
    AppendItem(edit, cmd::kMeasureSequence, "Measure se&quence");
    AppendSeparator(edit);
    AppendItem(edit, cmd::kAddIndex, "&Add index to wave list");
    AppendSubMenu(bar, edit, "&Edit");

    ViewMenu = NewSubMenu();
    ViewOpenMenu = NewSubMenu();
    AppendSubMenu(ViewMenu, ViewOpenMenu, "&Open");
    AppendSeparator(ViewMenu);
    AppendItem(ViewMenu, cmd::kWavePlots, "&Wave plot");
    AppendSubMenu(bar, ViewMenu, "&View");

    AppendItem(bar, cmd::kRecord, "&Record");

    const TMenuHandle play = NewSubMenu();
    AppendItem(play, cmd::kPlayStop, "&Stop");
    AppendItem(play, cmd::kPlayInterval, "&Interval");
    AppendItem(play, cmd::kPlayToEnd, "To &end");
    AppendItem(play, cmd::kPlaySequence, "Se&quence");
    AppendSeparator(play);
    AppendItem(play, cmd::kMonoOnly, "&Mono only");
    AppendItem(play, cmd::kBinaural, "&Binaural");
    AppendSeparator(play);
    AppendItem(play, cmd::kDelay, "&Delay");
    AppendSubMenu(bar, play, "&Play");

    FilterMenu = NewSubMenu();
    AppendSubMenu(bar, FilterMenu, "F&ilter");

    AppendItem(bar, cmd::kAbout, "&About");
    return bar;
}

bool TMWndVK27::OnCreate()
{
    PlayButton = CreateButton("Play", 0, 0, 40, kButtonHeight, Handle, cmd::kPlayInterval);
    StatusLabel = CreateLabel("Auto filt", 192, 3, 40, kButtonHeight - 3, Handle);
    PrevButton = CreateButton("Prev", 232, 0, 36, kButtonHeight, Handle, cmd::kPrev);
    NextButton = CreateButton("Next", 268, 0, 36, kButtonHeight, Handle, cmd::kNext);
    EnableControl(PrevButton, false);
    EnableControl(NextButton, false);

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
    return true;
}

void TMWndVK27::RebuildViewMenu()
{
    if (ViewOpenMenu.IsNone())
        return;
    // Only the "&Open" submenu is refilled: the View menu's other items follow windows that do
    // not exist yet, and clearing a menu that holds a submenu is not safe on the adapter.
    ClearMenu(ViewOpenMenu);
    AppendItem(ViewOpenMenu, cmd::kPitchTrace, "&Pitch trace");
    AppendItem(ViewOpenMenu, cmd::kRmsTrace, "&RMS trace");
    AppendItem(ViewOpenMenu, cmd::kUglotTrace, "&Uglot trace");
    AppendSeparator(ViewOpenMenu);
    AppendItem(ViewOpenMenu, cmd::kTimeFreqA, "&TimeFreq");
    AppendItem(ViewOpenMenu, cmd::kLabel, "&Label");
    AppendItem(ViewOpenMenu, cmd::kXY, "&XY");
    AppendItem(ViewOpenMenu, cmd::kSpec, "&Spec");
    AppendSeparator(ViewOpenMenu);
    AppendItem(ViewOpenMenu, cmd::kJitter, "&Jitter");
    const std::int32_t presetCount = State.ViewPresets ? State.ViewPresets->Count() : 0;
    for (std::int32_t i = 1; i <= presetCount && i <= kMaxViewPresetItems; ++i)
        AppendItem(ViewOpenMenu, cmd::kViewPreset1 + i - 1, State.ViewPresets->GetName(i));
    // The empty plot has one channel until the channel set lays out the recording preset's.
    SetItemText(ViewMenu, cmd::kWavePlots, "&Wave plot");

    // The framework grays items, not submenus: with no wave shown nothing in "&Open" can be
    // chosen, which is what a grayed submenu means.
    const bool canOpen = IsWaveShown();
    for (std::int32_t id : {cmd::kPitchTrace, cmd::kRmsTrace, cmd::kUglotTrace, cmd::kTimeFreqA, cmd::kLabel,
                            cmd::kXY, cmd::kSpec, cmd::kJitter})
        EnableItem(ViewOpenMenu, id, canOpen);
    for (std::int32_t i = 1; i <= presetCount && i <= kMaxViewPresetItems; ++i)
        EnableItem(ViewOpenMenu, cmd::kViewPreset1 + i - 1, canOpen);
}

void TMWndVK27::RebuildFilterMenu()
{
    if (FilterMenu.IsNone())
        return;
    ClearMenu(FilterMenu);
    AppendItem(FilterMenu, cmd::kHipass, "&Hipass");
    AppendItem(FilterMenu, cmd::kSine, "&Sine");
    AppendSeparator(FilterMenu);
    if (State.FiltSection) {
        AppendItem(FilterMenu, cmd::kFilterPreset, "&Preset");
        // A filter preset applies only to a plot it was made for; there is none yet.
        EnableItem(FilterMenu, cmd::kFilterPreset, IsWaveShown());
        AppendSeparator(FilterMenu);
    }
    AppendItem(FilterMenu, cmd::kCopyFilter, "&Copy");
}

std::string TMWndVK27::CurrentCaption() const
{
    return MainWindowCaption(State.PresetListName, {});
}

void TMWndVK27::RefreshCaption()
{
    SetCaption(CurrentCaption());
}

bool TMWndVK27::OpenFile(const std::string& name, bool append, bool interactive)
{
    return Dispatch->OpenFile(name, append, interactive);
}

void TMWndVK27::OnCommand(std::int32_t id, std::int32_t, TWndHandle)
{
    switch (id) {
    case cmd::kOpen:
        CommandOpen();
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
    default:
        // The other commands arrive with the windows and dialogs they open.
        return;
    }
}

void TMWndVK27::CommandOpen()
{
    IPrompter* prompter = Prompter();
    if (prompter == nullptr)
        return;
    std::string name = State.WaveDir;
    if (!prompter->OpenFileName(Handle, "Open", kOpenFilter, name))
        return;
    OpenFile(name, false, true);
}

void TMWndVK27::CommandAbout()
{
    TAboutDlg::Run();
}

void TMWndVK27::ToggleAutoFilt()
{
    // The window keeps the state: a menu item of the platform may toggle its own check mark.
    AutoFilt = !AutoFilt;
    CheckMenuItem(cmd::kAutoFilt, AutoFilt);
    SetControlText(StatusLabel, AutoFilt ? "Filtered" : "Auto filt");
}

void TMWndVK27::TogglePlayMode(std::int32_t mode)
{
    PlayMode = PlayMode == mode ? 0 : mode;
    CheckMenuItem(cmd::kMonoOnly, PlayMode == 1);
    CheckMenuItem(cmd::kBinaural, PlayMode == 2);
}

TRef<TMWndVK27> StartMainWindow(bool show, const std::vector<std::string>& files)
{
    TRef<TMWndVK27> window(New<TMWndVK27>(CurrentDirectory()));
    if (!window->CreateMainWindow())
        return {};
    // The empty plot of the recording preset is laid out by the channel set when it exists.
    for (const std::string& name : files)
        window->OpenFile(name, window->IsWaveShown(), false);
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->SetActiveWindow(window->GetHandle());
    if (show)
        window->Show(true);
    return window;
}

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
