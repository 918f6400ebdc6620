// The main-window base and the VK27 main window on the Qt adapter (offscreen): message routing,
// accelerators, the menu tree and its grayed items, the commands built so far, opening files.
#include "platform/ScriptedPrompter.h"
#include "platform/WindowAdapter.h"
#include "platform/qt/QtPlatform.h"
#include "shell/AboutDlg.h"
#include "shell/BaseWnd.h"
#include "shell/MWndVK27.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/GenMenu.h"
#include "ui/framework/Invoke.h"
#include "ui/framework/MsgLoop.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

namespace fs = std::filesystem;

class TWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() { Platform = new TQtPlatform(); }
    static void TearDownTestSuite()
    {
        delete Platform;
        Platform = nullptr;
    }
    void SetUp() override
    {
        OldPrompter = SetPrompter(&Prompter);
        char pattern[] = "/tmp/vk27-window-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Dir = pattern;
    }
    void TearDown() override
    {
        SetPrompter(OldPrompter);
        std::error_code error;
        fs::remove_all(Dir, error);
    }

    static IWindowAdapter& Adapter() { return *WindowAdapter(); }

    std::string WriteFile(const std::string& name, const std::string& text)
    {
        const std::string path = Dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static TQtPlatform* Platform;
    TScriptedPrompter Prompter;
    IPrompter* OldPrompter = nullptr;
    std::string Dir;
};

TQtPlatform* TWindowTest::Platform = nullptr;

/// Runs a function once from the message queue: what a modal loop sees while it runs.
class TPosted final : public EInvoke {
public:
    explicit TPosted(std::function<void()> action) : Action(std::move(action)) {}
    void Invoke() override { Action(); }

private:
    std::function<void()> Action;
};

class TProbeWnd : public TMainWnd {
public:
    bool CreateAnswer = true;
    bool CloseAnswer = true;
    std::vector<std::int32_t> Commands;
    int Destroyed = 0;

    std::unique_ptr<TAccelTable> CreateAccelerators() override
    {
        return std::make_unique<TAccelTable>(TAccelTable{{'O', kKeyControl, 42}});
    }
    bool OnCreate() override { return CreateAnswer; }
    bool CanClose() override { return CloseAnswer; }
    void OnDestroy() override { ++Destroyed; }
    void OnCommand(std::int32_t id, std::int32_t, TWndHandle) override { Commands.push_back(id); }
};

using MainWndBase = TWindowTest;

TEST_F(MainWndBase, CloseAsksCanCloseAndDestroyEndsItsLoop)
{
    TRef<TProbeWnd> window(New<TProbeWnd>());
    ASSERT_TRUE(window->Create("probe", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, {}));
    window->CloseAnswer = false;
    window->Close();
    EXPECT_TRUE(window->HasWindow());
    EXPECT_EQ(window->Destroyed, 0);

    window->CloseAnswer = true;
    window->Close();
    EXPECT_FALSE(window->HasWindow());
    EXPECT_EQ(window->Destroyed, 1);
    // The destroyed window posted the end of the loop it ran under.
    EXPECT_EQ(MessageLoop(), 0);
}

TEST_F(MainWndBase, FailedOnCreateFailsCreation)
{
    TRef<TProbeWnd> window(New<TProbeWnd>());
    window->CreateAnswer = false;
    window->SetEndsMessageLoop(false);
    EXPECT_FALSE(window->Create("probe", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, {}));
    EXPECT_FALSE(window->HasWindow());
}

TEST_F(MainWndBase, AcceleratorsRouteWhileActive)
{
    TRef<TProbeWnd> window(New<TProbeWnd>());
    window->SetEndsMessageLoop(false);
    ASSERT_TRUE(window->Create("probe", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, {}));
    Adapter().SendMessage(window->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(TranslateKey(window->GetHandle(), 'O', kKeyControl));
    EXPECT_EQ(window->Commands, std::vector<std::int32_t>{42});

    Adapter().SendMessage(window->GetHandle(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(TranslateKey(window->GetHandle(), 'O', kKeyControl));

    // A posted command runs after what is being handled, from the queue.
    window->PostCommand(7);
    EXPECT_EQ(window->Commands.size(), 1u);
    Adapter().ProcessPending();
    EXPECT_EQ(window->Commands, (std::vector<std::int32_t>{42, 7}));

    Adapter().SendMessage(window->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    window->DestroyPlatformWindow();
    // The route no longer leads to the table that went with the window.
    EXPECT_FALSE(TranslateKey(window->GetHandle(), 'O', kKeyControl));
}

class MainWindow : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        Window = TRef<TMWndVK27>(New<TMWndVK27>(Dir));
        Window->SetEndsMessageLoop(false);
        ASSERT_TRUE(Window->CreateMainWindow());
    }
    void TearDown() override
    {
        if (Window && Window->HasWindow())
            Window->DestroyPlatformWindow();
        Window.Reset();
        TWindowTest::TearDown();
    }

    TMenuHandle Bar() { return GetWindowMenu(Window->GetHandle()); }

    TRef<TMWndVK27> Window;
};

TEST_F(MainWindow, HasItsCaptionSizeAndControls)
{
    EXPECT_EQ(Window->GetCaption(), "VK27 -- Time-frequency analysis");
    EXPECT_FALSE(Window->IsVisible());
    const TRect client = Window->GetClientRect();
    EXPECT_LE(client.Width(), kMainWidth);
    EXPECT_GT(client.Width(), kMainWidth - 40);
    EXPECT_LE(client.Height(), kMainHeight);
    EXPECT_EQ(GetControlText(Window->GetPlayButton()), "Play");
    EXPECT_EQ(GetControlText(Window->GetPrevButton()), "Prev");
    EXPECT_EQ(GetControlText(Window->GetNextButton()), "Next");
    EXPECT_FALSE(Adapter().IsWindowEnabled(Window->GetPrevButton()));
    EXPECT_FALSE(Adapter().IsWindowEnabled(Window->GetNextButton()));
    EXPECT_TRUE(Adapter().IsWindowEnabled(Window->GetPlayButton()));
    EXPECT_EQ(GetControlText(Window->GetStatusLabel()), "Auto filt");
}

struct TMenuCase {
    std::int32_t Id;
    const char* Text;
    bool Grayed;
};

const TMenuCase kMenuAtStart[] = {
    {101, "&Open", false},
    {102, "A&dd plot", true},
    {103, "&New plot", false},
    {104, "New sess&ion", false},
    {105, "&Save recorded", true},
    {106, "Export &wave", true},
    {107, "Export &hdr", true},
    {108, "&Prev", true},
    {109, "N&ext", true},
    {110, "Se&lect wave", true},
    {111, "A&uto filt", true},
    {199, "E&xit", false},
    {201, "&Copy image to clipboard", true},
    {202, "Copy &readouts to clipboard", true},
    {203, "Copy image to &printer", true},
    {205, "A&nnotate session log", true},
    {204, "Lo&g readouts", true},
    {206, "&View session log", true},
    {291, "&Cal", false},
    {207, "Measure se&quence", true},
    {208, "&Add index to wave list", true},
    {501, "&Record", false},
    {604, "&Stop", true},
    {601, "&Interval", false},
    {602, "To &end", false},
    {603, "Se&quence", false},
    {605, "&Mono only", false},
    {606, "&Binaural", false},
    {611, "&Delay", false},
    {901, "&About", false},
    // View menu.
    {302, "&Wave plot", false},
    {303, "&Pitch trace", true},
    {304, "&RMS trace", true},
    {305, "&Uglot trace", true},
    {321, "&TimeFreq", true},
    {331, "&Label", true},
    {343, "&XY", true},
    {341, "&Spec", true},
    {344, "&Jitter", true},
    // Filter menu.
    {701, "&Hipass", false},
    {702, "&Sine", false},
    {705, "&Copy", false},
};

TEST_F(MainWindow, MenuTreeAtStart)
{
    for (const TMenuCase& item : kMenuAtStart) {
        SCOPED_TRACE(item.Id);
        EXPECT_EQ(GetItemText(Bar(), item.Id), item.Text);
        EXPECT_EQ(IsItemGrayed(Bar(), item.Id), item.Grayed);
    }
    // Items that only exist with what they show: no filter preset, no second time-frequency
    // window, no readouts, no view presets.
    for (std::int32_t id : {704, 322, 332, 342, 311, 401, 801})
        EXPECT_EQ(GetItemText(Bar(), id), "") << id;
}

TEST_F(MainWindow, MenuCommandsReachTheWindow)
{
    // A grayed item is not chosen; enable it as the channel set will once a wave is shown.
    Window->EnableMenuItem(cmd::kAutoFilt, true);
    ASSERT_TRUE(Adapter().TriggerMenuItem(Bar(), cmd::kAutoFilt));
    EXPECT_TRUE(IsItemChecked(Bar(), cmd::kAutoFilt));
    EXPECT_EQ(GetControlText(Window->GetStatusLabel()), "Filtered");
    ASSERT_TRUE(Adapter().TriggerMenuItem(Bar(), cmd::kAutoFilt));
    EXPECT_FALSE(IsItemChecked(Bar(), cmd::kAutoFilt));
    EXPECT_EQ(GetControlText(Window->GetStatusLabel()), "Auto filt");
}

TEST_F(MainWindow, PlayModesExcludeEachOther)
{
    struct TStep {
        std::int32_t Id;
        std::int32_t Mode;
    };
    for (const TStep step : {TStep{cmd::kMonoOnly, 1}, TStep{cmd::kBinaural, 2}, TStep{cmd::kBinaural, 0},
                             TStep{cmd::kBinaural, 2}, TStep{cmd::kMonoOnly, 1}, TStep{cmd::kMonoOnly, 0}}) {
        Window->OnCommand(step.Id, 0, {});
        EXPECT_EQ(Window->GetPlayMode(), step.Mode);
        EXPECT_EQ(IsItemChecked(Bar(), cmd::kMonoOnly), step.Mode == 1);
        EXPECT_EQ(IsItemChecked(Bar(), cmd::kBinaural), step.Mode == 2);
    }
}

TEST_F(MainWindow, ExitClosesTheWindow)
{
    Window->OnCommand(cmd::kExit, 0, {});
    EXPECT_FALSE(Window->HasWindow());
}

TEST_F(MainWindow, AboutShowsItsLinesAndEndsWithOk)
{
    std::string caption, text, revision;
    TPosted clickOk([&] {
        const TWndHandle dialog = CurrentDialog();
        caption = Adapter().GetWindowText(dialog);
        auto* about = static_cast<TAboutDlg*>(Adapter().GetWindowObject(dialog));
        text = GetControlText(about->GetTextLabel());
        revision = GetControlText(about->GetRevisionLabel());
        Adapter().ClickButton(GetControl(dialog, IDOK));
    });
    PostInvoke(Window->GetHandle(), clickOk);
    Window->OnCommand(cmd::kAbout, 0, {});
    EXPECT_EQ(caption, "About VK27");
    EXPECT_EQ(text, "Time-frequency analysis for Linux");
    EXPECT_EQ(revision, kRevisionText);
    EXPECT_TRUE(CurrentDialog().IsNone());
}

TEST_F(MainWindow, OpenReportsWhatNoStepTakes)
{
    const std::string existing = WriteFile("noise.bin", "not a wave");
    const std::string missing = Dir + "/gone.wav";
    Prompter.FileAnswers = {existing, missing, ""};
    for (int i = 0; i < 3; ++i)
        Window->OnCommand(cmd::kOpen, 0, {});
    ASSERT_EQ(Prompter.Boxes.size(), 2u);
    EXPECT_EQ(Prompter.Boxes[0].Text, existing);
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Not a sound file");
    EXPECT_EQ(Prompter.Boxes[0].Flags & MB_TYPEMASK, MB_OKCANCEL);
    EXPECT_EQ(Prompter.Boxes[1].Text, missing);
    EXPECT_EQ(Prompter.Boxes[1].Caption, "File not found");
    EXPECT_EQ(Prompter.FileTitles.size(), 3u);
}

TEST_F(MainWindow, OpenedPresetListNamesTheCaptionAndMenus)
{
    const std::string list =
        WriteFile("lab.pre", "VK27PresetList\r\npreset:view=Speech\r\nv\r\nend_preset\r\n"
                             "preset:filt\r\nhp=50\r\nend_preset\r\n");
    Prompter.FileAnswers = {list};
    Window->OnCommand(cmd::kOpen, 0, {});
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, list + " opened as preset list");
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Open");
    EXPECT_EQ(Window->GetCaption(), "VK27 -- lab");
    EXPECT_EQ(GetItemText(Bar(), cmd::kViewPreset1), "Speech");
    EXPECT_TRUE(IsItemGrayed(Bar(), cmd::kViewPreset1));
    // The filter preset's item appears, grayed while there is no plot it applies to.
    EXPECT_EQ(GetItemText(Bar(), cmd::kFilterPreset), "&Preset");
    EXPECT_TRUE(IsItemGrayed(Bar(), cmd::kFilterPreset));
}

TEST_F(MainWindow, CommandLineFilesOpenQuietly)
{
    Window->DestroyPlatformWindow();
    const std::string list = WriteFile("quiet.pre", "VK27PresetList\r\nprompt=x.wav\r\n");
    const fs::path startDir = fs::current_path();
    fs::current_path(Dir);
    TRef<TMWndVK27> started = StartMainWindow(false, {Dir + "/missing.wav", list});
    fs::current_path(startDir);
    ASSERT_TRUE(started);
    started->SetEndsMessageLoop(false);
    EXPECT_TRUE(Prompter.Boxes.empty());
    EXPECT_EQ(started->GetCaption(), "VK27 -- quiet");
    EXPECT_EQ(started->GetState().DefaultPrompt, "x.wav");
    EXPECT_EQ(started->GetState().WaveDir, fs::canonical(Dir).string() + "/");
    started->DestroyPlatformWindow();
}

TEST_F(MainWindow, LoopShowsTheWindowAndEndsWithExit)
{
    bool visibleInLoop = false;
    TPosted exit([&] {
        visibleInLoop = Window->IsVisible();
        Window->OnCommand(cmd::kExit, 0, {});
    });
    PostInvoke(Window->GetHandle(), exit);
    EXPECT_EQ(RunMessageLoop(*Window, TStartMode::StandAlone), 0);
    EXPECT_TRUE(visibleInLoop);
    EXPECT_FALSE(Window->HasWindow());
}

TEST_F(MainWindow, AutomationLoopKeepsTheWindowHidden)
{
    bool visibleInLoop = true;
    TPosted exit([&] {
        visibleInLoop = Window->IsVisible();
        Window->OnCommand(cmd::kExit, 0, {});
    });
    PostInvoke(Window->GetHandle(), exit);
    EXPECT_EQ(RunMessageLoop(*Window, TStartMode::Automation), 0);
    EXPECT_FALSE(visibleInLoop);
}

} // namespace
} // namespace vk27
