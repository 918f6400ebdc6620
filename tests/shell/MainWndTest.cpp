// The main-window base and the VK27 main window on the Qt adapter (offscreen): message routing,
// accelerators, the menu tree and its grayed items, the commands built so far, opening files
// through the real channel set and wave reader.
#include "platform/WindowAdapter.h"
#include "shell/AboutDlg.h"
#include "shell/BaseWnd.h"
#include "shell/MWndVK27.h"
#include "tests/shell/QtSuite.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/wavefile/WaveBytes.h"
#include "timedomain/ui/JitDlg.h"
#include "timedomain/ui/ViewDlg.h"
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

// Gives a test two things of its own: a scripted prompter in place of the installed one, and a
// fresh directory for its files. The fixtures below build on it, so their SetUp must call this one
// before they create a window, and their TearDown must call this one last, while no window is left
// that could ask the prompter or use the directory.
class TWindowTest : public TQtSuite {
protected:
    void SetUp() override
    {
        // SetPrompter hands back the one it replaces. It is kept for TearDown because Prompter is
        // a member and dies with the fixture, so its address must not stay installed.
        OldPrompter = SetPrompter(&Prompter);
        char pattern[] = "/tmp/vk27-window-XXXXXX";
        // mkdtemp writes the chosen letters over the X's in place, which is why the pattern is a
        // writable array and not a pointer to a literal. Dir takes the finished name from the same
        // array afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Dir = pattern;
    }
    void TearDown() override
    {
        SetPrompter(OldPrompter);
        std::error_code error;
        // The overload with an error code does not throw for a file that cannot be removed, so a
        // leftover directory does not turn into a failed test.
        fs::remove_all(Dir, error);
    }

    static IWindowAdapter& Adapter() { return *WindowAdapter(); }

    std::string WriteFile(const std::string& name, const std::string& text)
    {
        const std::string path = Dir + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is returned. Binary mode keeps the "\r\n" of the list files
        // exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TScriptedPrompter Prompter;
    IPrompter* OldPrompter = nullptr;
    std::string Dir;
};

/// Runs a function once from the message queue: what a modal loop sees while it runs.
class TPosted final : public EInvoke {
public:
    // The tests keep this object and the variables its action captures by reference as locals.
    // PostInvoke must therefore be followed, in the same scope, by the call that runs the queue; a
    // run after the scope has ended would reach dead variables.
    explicit TPosted(std::function<void()> action) : Action(std::move(action)) {}
    void Invoke() override { Action(); }

private:
    std::function<void()> Action;
};

// A main window whose answers the test sets from outside. CreateAnswer and CloseAnswer are handed
// to the base when it asks, and Destroyed and Commands record what the base calls, so each test
// can check the order of events without a real menu or controls.
class TProbeWnd : public TMainWnd {
public:
    bool CreateAnswer = true;
    bool CloseAnswer = true;
    std::vector<std::int32_t> Commands;
    int Destroyed = 0;

    std::unique_ptr<TAccelTable> CreateAccelerators() override
    {
        // Ctrl+O leads to command 42, a number that nothing else in these tests sends, so a 42 in
        // Commands can only have come through the accelerator table.
        return std::make_unique<TAccelTable>(TAccelTable{{'O', kKeyControl, 42}});
    }
    bool OnCreate() override { return CreateAnswer; }
    bool CanClose() override { return CloseAnswer; }
    void OnDestroy() override { ++Destroyed; }
    void OnCommand(std::int32_t id, std::int32_t, TWndHandle) override { Commands.push_back(id); }
};

using MainWndBase = TWindowTest;

// Close is tried with both answers. Refused, the window stays and OnDestroy is not called;
// allowed, the window goes and OnDestroy is called once. The probe keeps the default of ending its
// message loop, so the MessageLoop call at the end finds that end already posted and returns 0
// instead of waiting for more messages.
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

// OnCreate answering false must make Create itself report false and leave no window behind, so a
// caller needs only the result of Create and has nothing to destroy.
TEST_F(MainWndBase, FailedOnCreateFailsCreation)
{
    TRef<TProbeWnd> window(New<TProbeWnd>());
    window->CreateAnswer = false;
    // Keeps a window that goes during the failed creation from posting the end of a loop. No loop
    // runs in this test, so such a message would be left for whatever loop comes next.
    window->SetEndsMessageLoop(false);
    EXPECT_FALSE(window->Create("probe", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, {}));
    EXPECT_FALSE(window->HasWindow());
}

// Follows one key through the window's life: active, inactive, and destroyed. TranslateKey must
// report true only in the first state, and then the command has already reached OnCommand when it
// returns, unlike a posted one.
TEST_F(MainWndBase, AcceleratorsRouteWhileActive)
{
    TRef<TProbeWnd> window(New<TProbeWnd>());
    window->SetEndsMessageLoop(false);
    ASSERT_TRUE(window->Create("probe", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, {}));
    // The window is never shown here, so the activation message is sent by hand rather than left
    // to the platform.
    Adapter().SendMessage(window->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(TranslateKey(window->GetHandle(), 'O', kKeyControl));
    EXPECT_EQ(window->Commands, std::vector<std::int32_t>{42});

    Adapter().SendMessage(window->GetHandle(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(TranslateKey(window->GetHandle(), 'O', kKeyControl));

    // A posted command runs after what is being handled, from the queue.
    window->PostCommand(7);
    // Still only the 42 from the key: PostCommand has put 7 in the queue, and it reaches OnCommand
    // when ProcessPending runs.
    EXPECT_EQ(window->Commands.size(), 1u);
    Adapter().ProcessPending();
    EXPECT_EQ(window->Commands, (std::vector<std::int32_t>{42, 7}));

    // Activated again on purpose. The window was made inactive above, and without this step the
    // last check would pass for that reason alone and say nothing about the destroyed window's
    // table.
    Adapter().SendMessage(window->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    window->DestroyPlatformWindow();
    // The route no longer leads to the table that went with the window.
    EXPECT_FALSE(TranslateKey(window->GetHandle(), 'O', kKeyControl));
}

// Adds the real main window, created but not shown, with Dir as its folder. Commands go in through
// OnCommand or through the menu, and answers to its boxes and file questions come from Prompter.
class MainWindow : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        Window = TRef<TMWndVK27>(New<TMWndVK27>(Dir));
        // The tests destroy this window while no loop of theirs is running, so it must not post
        // the end of one.
        Window->SetEndsMessageLoop(false);
        ASSERT_TRUE(Window->CreateMainWindow());
    }
    void TearDown() override
    {
        // Some tests close the window themselves, by Exit for instance, and others destroy it to
        // start a second one; only a window that is still there is destroyed here.
        if (Window && Window->HasWindow())
            Window->DestroyPlatformWindow();
        // The reference is dropped before the base part runs, so the window object is released
        // while its prompter is still installed and its folder still exists.
        Window.Reset();
        TWindowTest::TearDown();
    }

    TMenuHandle Bar() { return GetWindowMenu(Window->GetHandle()); }

    TRef<TMWndVK27> Window;
};

// The client area is what is left inside the window's frame, so its size is checked as a range: at
// most kMainWidth, and less than 40 pixels below it. Prev and Next start disabled because there is
// no wave to step from, while Play is enabled.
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

// One expected menu item: its command number, its text with the & that marks the shortcut letter,
// and whether it is grayed before a wave is opened.
struct TMenuCase {
    std::int32_t Id;
    const char* Text;
    bool Grayed;
};

// Items are looked up by number, so the order of the rows is free. A row must change together with
// the menu: a new text or a different starting state of an item fails here under its number.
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

// GetItemText searches the whole tree from the menu bar, submenus included, and gives an empty
// text for a number that is not there. The second loop relies on that to show that these items are
// absent and not merely grayed.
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
    // Goes through the menu rather than calling OnCommand directly, so the path from the item to
    // the window is tested too. The item is a toggle: the first choice sets the check mark and the
    // label "Filtered", the second takes both back.
    ASSERT_TRUE(Adapter().TriggerMenuItem(Bar(), cmd::kAutoFilt));
    EXPECT_TRUE(IsItemChecked(Bar(), cmd::kAutoFilt));
    EXPECT_EQ(GetControlText(Window->GetStatusLabel()), "Filtered");
    ASSERT_TRUE(Adapter().TriggerMenuItem(Bar(), cmd::kAutoFilt));
    EXPECT_FALSE(IsItemChecked(Bar(), cmd::kAutoFilt));
    EXPECT_EQ(GetControlText(Window->GetStatusLabel()), "Auto filt");
}

// Mode 0 is neither, 1 is mono only and 2 is binaural. Choosing the mode that is already on turns
// it off, and choosing the other one switches straight over, so the two check marks are never on
// together.
TEST_F(MainWindow, PlayModesExcludeEachOther)
{
    struct TStep {
        std::int32_t Id;
        std::int32_t Mode;
    };
    // The steps cover both kinds of change in both directions: 0 to 1, across to 2, off to 0, on
    // to 2, across to 1, and off to 0. The check marks are compared after every step, since one
    // left behind would show only there.
    for (const TStep step : {TStep{cmd::kMonoOnly, 1}, TStep{cmd::kBinaural, 2}, TStep{cmd::kBinaural, 0},
                             TStep{cmd::kBinaural, 2}, TStep{cmd::kMonoOnly, 1}, TStep{cmd::kMonoOnly, 0}}) {
        Window->OnCommand(step.Id, 0, {});
        EXPECT_EQ(Window->GetPlayMode(), step.Mode);
        EXPECT_EQ(IsItemChecked(Bar(), cmd::kMonoOnly), step.Mode == 1);
        EXPECT_EQ(IsItemChecked(Bar(), cmd::kBinaural), step.Mode == 2);
    }
}

// The window is gone as soon as OnCommand returns; nothing has to be taken from the queue first.
TEST_F(MainWindow, ExitClosesTheWindow)
{
    Window->OnCommand(cmd::kExit, 0, {});
    EXPECT_FALSE(Window->HasWindow());
}

// The About command does not return until its dialog ends, so the test's part is posted beforehand
// and runs inside the dialog's own loop. It copies the texts out and then clicks OK; without that
// click the command would never come back.
TEST_F(MainWindow, AboutShowsItsLinesAndEndsWithOk)
{
    std::string caption, text, revision;
    TPosted clickOk([&] {
        const TWndHandle dialog = CurrentDialog();
        caption = Adapter().GetWindowText(dialog);
        // Taken from the dialog's handle while it is open. The pointer is used only inside this
        // function, because the dialog has ended by the time the command returns.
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

// Three Open commands use the three file answers in turn. The existing file that is no wave and
// the missing one each give a box with a caption of its own; the empty answer stands for a
// cancelled question and gives none. So there are three questions but only two boxes.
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

// Reports that arrive before the loop runs are gathered: channels 2 and 5 give one box that lists
// both, and nothing is shown until ProcessPending.
TEST_F(MainWindow, ChannelsWithoutMemoryAreToldInOneBoxAfterTheStep)
{
    // The set reports each channel from inside a plot's step; the box comes from the loop.
    Window->OutOfMemory(2);
    Window->OutOfMemory(5);
    EXPECT_TRUE(Prompter.Boxes.empty());
    Adapter().ProcessPending();
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text,
              "Not enough memory for the samples of channels 2, 5: shown empty, not read");
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Open");
    // A report after the box has been shown starts a new list. The text names channel 1 alone, in
    // the singular, without the 2 and 5 already told.
    Window->OutOfMemory(1);
    Adapter().ProcessPending();
    ASSERT_EQ(Prompter.Boxes.size(), 2u);
    EXPECT_EQ(Prompter.Boxes[1].Text,
              "Not enough memory for the samples of channel 1: shown empty, not read");
}

// Read failures are gathered like the memory reports, but each keeps a line of its own in the
// order reported, since file, channel and sample can differ from one to the next.
TEST_F(MainWindow, DataThatFailsWhileReadIsToldInOneBoxAfterTheStep)
{
    // The reader tells the program's sink from inside a plot's step; the box comes from the loop.
    EReadFailure* failures = DefaultWaveReadEnv().Failures;
    ASSERT_NE(failures, nullptr) << "the window listens while it lives";
    failures->ReadFailed("cut.flac", 1, 4096);
    failures->ReadFailed("cut.flac", 2, 4000);
    EXPECT_TRUE(Prompter.Boxes.empty());
    Adapter().ProcessPending();
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text,
              "Unable to read cut.flac past sample 4096 of channel 1: the rest is shown as zeros\n"
              "Unable to read cut.flac past sample 4000 of channel 2: the rest is shown as zeros");
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Open");
}

// The caption takes the list's file name without folder and ending, so lab.pre gives "lab". The
// view preset appears in the menu under its own name, "Speech", but stays grayed because no wave
// is shown.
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

// Files given at the start open without boxes: the missing wave is passed over silently, and the
// preset list after it is still opened and applied.
TEST_F(MainWindow, CommandLineFilesOpenQuietly)
{
    // The fixture's own window goes first, so that the one StartMainWindow makes is the only main
    // window in the test.
    Window->DestroyPlatformWindow();
    const std::string list = WriteFile("quiet.pre", "VK27PresetList\r\nprompt=x.wav\r\n");
    const fs::path startDir = fs::current_path();
    // The new window takes its wave folder from the current one, so that is set to Dir for the
    // start. It is put back right after, before any check that could leave the test early and
    // before TearDown removes Dir.
    fs::current_path(Dir);
    TRef<TMWndVK27> started = StartMainWindow(false, {Dir + "/missing.wav", list});
    fs::current_path(startDir);
    ASSERT_TRUE(started);
    started->SetEndsMessageLoop(false);
    EXPECT_TRUE(Prompter.Boxes.empty());
    EXPECT_EQ(started->GetCaption(), "VK27 -- quiet");
    EXPECT_EQ(started->GetState().DefaultPrompt, "x.wav");
    // Compared with the canonical path because the current folder is reported with symbolic links
    // resolved, and the temporary folder may be reached through one.
    EXPECT_EQ(started->GetState().WaveDir, fs::canonical(Dir).string() + "/");
    started->DestroyPlatformWindow();
}

// Own-format waves for the window: NCHAN channels at 10 kHz, interleaved samples counting from first.
std::string OwnWave(std::int32_t channels, std::int32_t frames, std::int32_t first)
{
    // A step of 0.1 ms is the 10 kHz rate. The ramp runs across the channels: with two channels
    // from 0, the first holds 0, 2, 4 and so on, and the second 1, 3, 5. That lets a test tell
    // from a sample's value which channel it came from.
    return test::WaveBlock({"NCHAN=" + std::to_string(channels), "sample_ms=0.1"}) +
           test::Words(test::Ramp(channels * frames, first));
}

class MainWindowWaves : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        WaveA = WriteFile("a.wav", OwnWave(2, 100, 0));
        WaveB = WriteFile("b.wav", OwnWave(1, 50, 1000));
    }

    // Reads all the samples of a channel, counted from 1. Fill is called for the whole count
    // first, and the buffer is sized by what the image then reports as filled, so an image that
    // could not be filled completely gives a shorter vector and fails a check on size.
    static std::vector<std::int16_t> Raw(TMWndVK27& window, std::int32_t channel)
    {
        IWaveImg* image = window.GetMultiCh().GetChannel(channel)->GetImage();
        image->Fill(image->GetCount());
        std::vector<std::int16_t> raw(static_cast<std::size_t>(image->GetFilled()));
        image->ReadRaw(raw.data(), 1, 0, image->GetFilled());
        return raw;
    }
    std::int32_t Channels() { return Window->GetMultiCh().GetChannelCount(); }
    // Sets the whole list of file answers, not just the next one. A test that needs several
    // answers must set them after its last call of this method.
    void Open(const std::string& name)
    {
        Prompter.FileAnswers = {name};
        Window->OnCommand(cmd::kOpen, 0, {});
    }

    std::string WaveA;
    std::string WaveB;
};

// The first wave replaces the empty plot the window starts with, and the second is added behind
// it, which makes 2 + 1 = 3 channels. The shown wave, the caption and the folder stay those of the
// first, and the menu text turns to the plural.
TEST_F(MainWindowWaves, CommandLineWavesReplaceTheEmptyPlotThenAppend)
{
    Window->DestroyPlatformWindow();
    TRef<TMWndVK27> started = StartMainWindow(false, {WaveA, WaveB});
    ASSERT_TRUE(started);
    started->SetEndsMessageLoop(false);
    EXPECT_TRUE(Prompter.Boxes.empty());
    ASSERT_EQ(started->GetMultiCh().GetChannelCount(), 3);
    // Channel 1 of a.wav holds the even samples of the ramp, b.wav's one channel comes last.
    const std::vector<std::int16_t> first = Raw(*started, 1);
    ASSERT_EQ(first.size(), 100u);
    EXPECT_EQ(first[1], 2);
    const std::vector<std::int16_t> appended = Raw(*started, 3);
    ASSERT_EQ(appended.size(), 50u);
    EXPECT_EQ(appended[0], 1000);
    EXPECT_EQ(started->GetShownWave(), WaveA);
    EXPECT_EQ(started->GetCaption(), "a: VK27");
    EXPECT_EQ(started->GetState().WaveDir, Dir + "/");
    EXPECT_EQ(GetItemText(GetWindowMenu(started->GetHandle()), cmd::kWavePlots), "&Wave plots");
    started->DestroyPlatformWindow();
}

// The list names b.wav before a.wav, the reverse of the folder's order, so stepping by folder
// instead of by list would show the wrong wave.
TEST_F(MainWindowWaves, WaveListOpensItsFirstEntryAndNextAndPrevStepThroughIt)
{
    const std::string list = WriteFile("take.lst", "VK27WaveList\r\n"
                                                   "     0.000\t     0.000\t" +
                                                       WaveB +
                                                       "\r\n"
                                                       "     0.000\t     0.000\t" +
                                                       WaveA + "\r\n");
    Open(list);
    EXPECT_TRUE(Prompter.Boxes.empty());
    EXPECT_EQ(Window->GetShownWave(), WaveB);
    EXPECT_EQ(Channels(), 1);
    // At the first entry there is nothing before it, so Prev is grayed and Next is not; after one
    // step to the second and last entry the two are reversed.
    EXPECT_TRUE(IsItemGrayed(Bar(), cmd::kPrev));
    EXPECT_FALSE(IsItemGrayed(Bar(), cmd::kNext));
    EXPECT_TRUE(IsItemGrayed(Bar(), cmd::kSelectWave)); // a list is open

    Window->OnCommand(cmd::kNext, 0, {});
    EXPECT_EQ(Window->GetShownWave(), WaveA);
    EXPECT_EQ(Channels(), 2);
    EXPECT_FALSE(IsItemGrayed(Bar(), cmd::kPrev));
    EXPECT_TRUE(IsItemGrayed(Bar(), cmd::kNext));

    Window->OnCommand(cmd::kPrev, 0, {});
    EXPECT_EQ(Window->GetShownWave(), WaveB);
}

// With no list open, the neighbours come from the folder, where the fixture has put only a.wav and
// b.wav. Prev is grayed at the first and Next at the last, so stepping does not wrap around.
TEST_F(MainWindowWaves, WithoutAListNextStepsThroughTheFolder)
{
    Open(WaveA);
    EXPECT_TRUE(IsItemGrayed(Bar(), cmd::kPrev));
    ASSERT_FALSE(IsItemGrayed(Bar(), cmd::kNext));
    Window->OnCommand(cmd::kNext, 0, {});
    EXPECT_EQ(Window->GetShownWave(), WaveB);
    EXPECT_TRUE(IsItemGrayed(Bar(), cmd::kNext));
}

// The two halves of the caption change independently: "a: VK27" becomes "a: lab" when the list is
// opened, and then "b: lab" when another wave is, since a new wave does not close the preset list.
TEST_F(MainWindowWaves, CaptionNamesTheWaveAndThePresetList)
{
    const std::string list = WriteFile("lab.pre", "VK27PresetList\r\nViewMode\r\n");
    Open(WaveA);
    EXPECT_EQ(Window->GetCaption(), "a: VK27");
    EXPECT_EQ(Channels(), 2);
    Open(list);
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, list + " opened as preset list");
    EXPECT_EQ(Window->GetCaption(), "a: lab");
    Open(WaveB);
    EXPECT_EQ(Window->GetCaption(), "b: lab");
    // Open replaces: b.wav's one channel is all that is shown.
    EXPECT_EQ(Channels(), 1);
    EXPECT_EQ(GetItemText(Bar(), cmd::kWavePlots), "&Wave plot");
}

TEST_F(MainWindowWaves, OpenedWaveGetsOnePanePerChannelUnderTheButtons)
{
    TMultiChLink& plots = Window->GetPlots();
    // Before a wave is opened there is already one pane, that of the empty plot.
    EXPECT_EQ(plots.GetCreatedCount(), 1);
    Open(WaveA);
    ASSERT_EQ(plots.GetCreatedCount(), 2);
    const TRect client = Window->GetClientRect();
    // Between the control bar and the status bar.
    const std::int32_t height =
        client.Bottom - client.Top - TMWndPlot::kControlBarHeight - TMWndPlot::kStatusHeight;
    for (std::int32_t i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        TWaveSup* pane = plots.GetPane(i);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(static_cast<TWaveObj*>(pane->GetChannel()), Window->GetMultiCh().GetChannel(i));
        const TRect r = pane->GetClientRect();
        // Taking the difference of two rounded edges gives the panes exactly the full height
        // between them. With 101 pixels, for example, the first gets 50 and the second 101 - 50 =
        // 51, where 101 / 2 for each would leave a row uncovered.
        EXPECT_EQ(r.Bottom - r.Top, height * i / 2 - height * (i - 1) / 2);
        EXPECT_EQ(r.Right - r.Left, client.Right - client.Left);
        // 100 frames over the strip: every column holds the min/max of its samples.
        EXPECT_GT(pane->GetComputedColumns(), 0);
    }
    // Going from two channels to one must remove the second pane and tie the first to the new
    // wave's channel, not leave it on the one replaced.
    Open(WaveB);
    EXPECT_EQ(plots.GetCreatedCount(), 1);
    EXPECT_EQ(static_cast<TWaveObj*>(plots.GetPane(1)->GetChannel()), Window->GetMultiCh().GetChannel(1));
}

// The command stays inside the dialog until it ends, so the posted function reads what is needed
// there and clicks Cancel. The channel is compared with the selected one, which the dialog is to
// start on.
TEST_F(MainWindowWaves, JitterOpensTheDialogOnTheSelectedChannel)
{
    Open(WaveA);
    std::string caption, logName;
    std::int32_t channel = 0;
    TPosted exit([&] {
        const TWndHandle dialog = CurrentDialog();
        caption = Adapter().GetWindowText(dialog);
        auto* jitter = static_cast<TJitDlg*>(Adapter().GetWindowObject(dialog));
        channel = jitter->GetSession().GetChannel();
        logName = jitter->GetLogName();
        Adapter().ClickButton(GetControl(dialog, IDCANCEL));
    });
    PostInvoke(Window->GetHandle(), exit);
    Window->OnCommand(cmd::kJitter, 0, {});
    EXPECT_EQ(caption, "Jitter/shimmer/SNR analysis");
    EXPECT_EQ(channel, Window->GetMultiCh().GetSelected());
    EXPECT_NE(logName.find("jitter"), std::string::npos) << logName;
    EXPECT_TRUE(CurrentDialog().IsNone());
}

TEST_F(MainWindowWaves, CopiesReachTheClipboardAndThePrinter)
{
    // Plots of a hidden window are no part of the picture.
    Window->Show(true);
    Open(WaveA);
    // At 0.1 ms a sample, the cursors at 10 and 60 stand at 1.000 and 6.000 ms, the two times
    // expected at the start of the text below.
    Window->GetMultiCh().GetChannel(1)->SetCursor1(10);
    Window->GetMultiCh().GetChannel(1)->SetCursor2(60);
    Window->OnCommand(cmd::kCopyReadouts, 0, {});
    const std::string text = Adapter().GetClipboardText();
    // Searching backwards from position 0 finds the line only at the very start, so this checks
    // the beginning of the text; the readouts that follow are compared as a whole with
    // ReadoutsText.
    EXPECT_EQ(text.rfind("\r\nInitl\t1.000\tFinal\t6.000\tms\r\n", 0), 0u) << text;
    EXPECT_EQ(text, Window->ReadoutsText());

    // The page goes to a PDF file here: the image and the text on one page.
    const std::string pdf = Dir + "/page.pdf";
    Adapter().SetPrintFile(pdf);
    // Answers the box that the print command shows before it prints.
    Prompter.BoxAnswers = {IDOK};
    Window->OnCommand(cmd::kPrintImage, 0, {});
    Adapter().SetPrintFile("");
    std::ifstream in(pdf, std::ios::binary);
    // A PDF file starts with these five characters, so they are enough to show that a page was
    // written. If the file is missing, the string keeps its zeros and the comparison fails.
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
}

TEST_F(MainWindowWaves, EnablingFollowsTheWaveChange)
{
    // Each item starts in the state the rules must change, so an item left alone shows.
    struct TRule {
        std::int32_t Id;
        bool GrayedAfter;
    };
    // The state of each item after a.wav is opened from the folder. Saving a recording and logging
    // readouts stay grayed, since nothing was recorded and no log is open, and Prev is grayed
    // because a.wav comes first.
    const TRule kRules[] = {
        {cmd::kAddPlot, false},      {cmd::kSaveRecorded, true},
        {cmd::kExportWave, false},   {cmd::kExportHeader, false},
        {cmd::kPrev, true},          {cmd::kNext, false},
        {cmd::kSelectWave, false},   {cmd::kMeasureSequence, false},
        {cmd::kAddIndex, false},     {cmd::kPlayToEnd, false},
        {cmd::kPlaySequence, false}, {cmd::kLogReadouts, true},
    };
    // EnableMenuItem takes "enabled" while the table holds "grayed", so passing the value
    // unchanged starts each item in the opposite state. Add plot, for example, has false and so
    // starts grayed, and must be enabled by the opening.
    for (const TRule& rule : kRules)
        Window->EnableMenuItem(rule.Id, rule.GrayedAfter);
    Window->SetMenuItemText(cmd::kLogReadouts, "Append readouts to lo&g");
    // The buttons start reversed in the same way, Prev enabled and Next disabled, and the log item
    // has been given another text that the opening must set back.
    EnableControl(Window->GetPrevButton(), true);
    EnableControl(Window->GetNextButton(), false);

    Open(WaveA);
    for (const TRule& rule : kRules)
        EXPECT_EQ(IsItemGrayed(Bar(), rule.Id), rule.GrayedAfter) << rule.Id;
    EXPECT_EQ(GetItemText(Bar(), cmd::kLogReadouts), "Lo&g readouts");
    // No wave list: the neighbours are those of the folder, where b.wav follows a.wav.
    EXPECT_FALSE(Adapter().IsWindowEnabled(Window->GetPrevButton()));
    EXPECT_TRUE(Adapter().IsWindowEnabled(Window->GetNextButton()));
    // With a wave shown the analyses can be opened.
    EXPECT_FALSE(IsItemGrayed(Bar(), cmd::kPitchTrace));
}

// One file that Open answers with a box but no wave. Text is the file's path followed by
// TextAfterName, which is empty when the box shows the path alone.
struct TNoWaveCase {
    const char* Name;
    const char* Contents; ///< nullptr: the file is not there
    const char* TextAfterName;
    const char* Caption;
    std::uint32_t Buttons;
};

// A header that was taken is only reported, with a single OK. The two files that could not be
// opened give OK and Cancel.
const TNoWaveCase kNoWaveCases[] = {
    {"header", "QMRA92Hdr\r\nrange=4\r\nsample_ms=0.25\r\n", " opened as header", "Open", MB_OK},
    {"not_sound", "plain words, no header", "", "Not a sound file", MB_OKCANCEL},
    {"missing", nullptr, "", "File not found", MB_OKCANCEL},
};

class MainWindowNoWave : public MainWindowWaves, public testing::WithParamInterface<TNoWaveCase> {};

TEST_P(MainWindowNoWave, OpenTellsAndLeavesTheShownWave)
{
    const TNoWaveCase& row = GetParam();
    Open(WaveA);
    // Kept to be compared by address at the end: an equal channel count alone would not show that
    // the image had been replaced by another one.
    IWaveImg* shownImage = Window->GetMultiCh().GetChannel(2)->GetImage();
    // Each case has the ending .hdr, so what decides the outcome is the contents, or that the file
    // is not there, and not the name.
    const std::string name = Dir + "/" + row.Name + ".hdr";
    if (row.Contents != nullptr)
        WriteFile(std::string(row.Name) + ".hdr", row.Contents);

    Open(name);
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, name + row.TextAfterName);
    EXPECT_EQ(Prompter.Boxes[0].Caption, row.Caption);
    EXPECT_EQ(Prompter.Boxes[0].Flags & MB_TYPEMASK, row.Buttons);
    EXPECT_EQ(Channels(), 2);
    EXPECT_EQ(Window->GetMultiCh().GetChannel(2)->GetImage(), shownImage);
    EXPECT_EQ(Window->GetShownWave(), WaveA);
    EXPECT_EQ(Window->GetCaption(), "a: VK27");
}

// The row's name becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores; a new row needs a unique name that keeps to this.
INSTANTIATE_TEST_SUITE_P(Files, MainWindowNoWave, testing::ValuesIn(kNoWaveCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(MainWindowWaves, AddPlotAppendsOrReportsTheFile)
{
    const std::string missing = Dir + "/gone.wav";
    Open(WaveA);
    // Set after Open, which replaces the answers. The first Add plot takes b.wav and the second
    // the missing file, which gives a box and leaves the three channels as they are.
    Prompter.FileAnswers = {WaveB, missing};
    Window->OnCommand(cmd::kAddPlot, 0, {});
    Window->OnCommand(cmd::kAddPlot, 0, {});
    // Three questions, because the Open at the start asked one too; the title of the first Add
    // plot is therefore at index 1.
    ASSERT_EQ(Prompter.FileTitles.size(), 3u);
    EXPECT_EQ(Prompter.FileTitles[1], "Add plot");
    EXPECT_EQ(Channels(), 3);
    EXPECT_EQ(Raw(*Window, 3)[0], 1000);
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, missing);
    EXPECT_EQ(Prompter.Boxes[0].Caption, "File not found");
    // Appending keeps the main wave's name.
    EXPECT_EQ(Window->GetCaption(), "a: VK27");
    EXPECT_EQ(GetItemText(Bar(), cmd::kWavePlots), "&Wave plots");
}

// Unlike Add plot, this replaces what is shown, so one channel is left and the caption changes to
// b. A chosen file that is no wave gives the same box as Open and leaves b.wav shown.
TEST_F(MainWindowWaves, SelectWaveOpensTheChosenRecord)
{
    const std::string noise = WriteFile("noise.wav", "not a wave");
    Open(WaveA);
    Prompter.FileAnswers = {WaveB, noise};
    Window->OnCommand(cmd::kSelectWave, 0, {});
    ASSERT_EQ(Prompter.FileTitles.size(), 2u);
    EXPECT_EQ(Prompter.FileTitles[1], "Select waveform record");
    EXPECT_EQ(Channels(), 1);
    EXPECT_EQ(Window->GetCaption(), "b: VK27");

    Window->OnCommand(cmd::kSelectWave, 0, {});
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, noise);
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Not a sound file");
    EXPECT_EQ(Window->GetCaption(), "b: VK27");
}

// A preset list with every section the main window's presets take.
constexpr const char* kLabList = "VK27PresetList\r\n"
                                 "save_format=cmprs\r\n"
                                 "prompt=go.wav\r\n"
                                 "preset:cal\r\nCHname=mic\r\nrange=5\r\nunits_name=Pa\r\nend_preset\r\n"
                                 "preset:plot=voc\r\nNCHAN=3\r\nsample_ms=0.1\r\nbufsec=0.5\r\n"
                                 "CH=1\r\nCHname=mic\r\nend_preset\r\n"
                                 "preset:filt\r\nfilter=HPF\r\nCH=3\r\nbw=50\r\nend_filter\r\nend_preset\r\n";

// The preset's getters write into a buffer the caller provides. Passing the getter as a member
// pointer lets one helper serve them all, and the zeroed buffer reads as an empty text if a getter
// writes nothing.
std::string TextOf(void (IRecPreset::*getter)(char*, std::int32_t), IRecPreset& preset)
{
    char buffer[256] = {};
    (preset.*getter)(buffer, sizeof buffer);
    return buffer;
}

// The plot preset gives three channels, and its channel 1 carries the name "mic" that the
// calibration also has. So channel 1 gets range 5 and unit Pa, while channel 2, which has no
// calibration, keeps range 20.
TEST_F(MainWindowWaves, PresetListLaysOutItsFirstPlotWithItsCalibration)
{
    Open(WaveA);
    Open(WriteFile("lab.pre", kLabList));
    // The empty plot replaced the wave: three channels of 0.5 s at 10 kHz, channel 1 calibrated.
    EXPECT_FALSE(Window->IsWaveShown());
    EXPECT_EQ(Window->GetCaption(), "VK27 -- lab");
    ASSERT_EQ(Channels(), 3);
    IWaveImg* first = Window->GetMultiCh().GetChannel(1)->GetImage();
    // 0.5 s at 0.1 ms a sample is 5000 samples.
    EXPECT_EQ(first->GetCount(), 5000);
    EXPECT_DOUBLE_EQ(first->GetRange(), 5.0);
    char units[32] = {};
    first->GetUnits(units, sizeof units);
    EXPECT_STREQ(units, "Pa");
    EXPECT_DOUBLE_EQ(Window->GetMultiCh().GetChannel(2)->GetImage()->GetRange(), 20.0);
    IRecPreset& setPreset = *Window->GetMultiCh().GetRecPreset();
    EXPECT_EQ(setPreset.SaveFormat(), 1);
    EXPECT_EQ(TextOf(&IRecPreset::DefaultPrompt, setPreset), "go.wav");
    EXPECT_EQ(TextOf(&IRecPreset::PromptFile, setPreset), "go.wav");
    EXPECT_EQ(Window->GetRecPreset().GetCalPreset(), &Window->GetCalPreset());
    // The empty plot is no file: the rules after a wave change gray what needs one.
    EXPECT_TRUE(IsItemGrayed(Bar(), cmd::kAddPlot));
    EXPECT_TRUE(IsItemGrayed(Bar(), cmd::kSelectWave));
    // The filter preset names channel 3, which the plot has.
    EXPECT_EQ(GetItemText(Bar(), cmd::kFilterPreset), "&Preset");
    EXPECT_FALSE(IsItemGrayed(Bar(), cmd::kFilterPreset));

    // A calibration and a save format changed since are not undone by a list that gives none.
    Window->GetCalPreset().SetEntryRange(7.0, 1);
    setPreset.SetSaveFormat(2);
    Open(WriteFile("mono.pre", "VK27PresetList\r\npreset:plot=mono\r\nCH=1\r\nCHname=mic\r\nend_preset\r\n"));
    ASSERT_EQ(Channels(), 1);
    EXPECT_DOUBLE_EQ(Window->GetMultiCh().GetChannel(1)->GetImage()->GetRange(), 7.0);
    EXPECT_EQ(setPreset.SaveFormat(), 2);
    // The filter preset is not carried over as the calibration is: the second list has none, so
    // the item is gone from the menu.
    EXPECT_EQ(GetItemText(Bar(), cmd::kFilterPreset), "");
}

TEST_F(MainWindowWaves, FilterPresetAppliesOnceConfirmed)
{
    Open(WriteFile("lab.pre", kLabList));
    // Drops what opening the list has shown, so that the counts below start with the filter's
    // question.
    Prompter.Boxes.clear();
    IWaveImg* unfiltered = Window->GetMultiCh().GetChannel(3)->GetImage();
    // Only one answer is scripted. The first command uses it up and must leave the image alone;
    // the second gets the prompter's own answer, with which the filter goes through.
    Prompter.BoxAnswers = {IDCANCEL};
    Window->OnCommand(cmd::kFilterPreset, 0, {});
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, "Applies lab filter preset");
    EXPECT_EQ(Prompter.Boxes[0].Flags & MB_TYPEMASK, MB_OKCANCEL);
    EXPECT_EQ(Window->GetMultiCh().GetChannel(3)->GetImage(), unfiltered);

    Window->OnCommand(cmd::kFilterPreset, 0, {});
    EXPECT_EQ(Prompter.Boxes.size(), 2u);
    // The high-pass runs in place: channel 3 now shows the filter's image.
    EXPECT_EQ(Channels(), 3);
    EXPECT_NE(Window->GetMultiCh().GetChannel(3)->GetImage(), unfiltered);
}

// The list comes first and lays out its three empty channels; the wave after it must leave 2
// channels, not 3 + 2 = 5. The caption then names both.
TEST_F(MainWindowWaves, CommandLineWaveReplacesThePlotOfAPresetList)
{
    Window->DestroyPlatformWindow();
    const std::string list = WriteFile("lab.pre", kLabList);
    TRef<TMWndVK27> started = StartMainWindow(false, {list, WaveA});
    ASSERT_TRUE(started);
    started->SetEndsMessageLoop(false);
    // The list's empty plot is not a wave shown: a.wav replaces it rather than joining it.
    EXPECT_EQ(started->GetMultiCh().GetChannelCount(), 2);
    EXPECT_EQ(started->GetCaption(), "a: lab");
    EXPECT_TRUE(Prompter.Boxes.empty());
    started->DestroyPlatformWindow();
}

// Without a plot preset there is no layout to take the channel count from, so the recording preset
// takes it from the wave shown: 2 for a.wav.
TEST_F(MainWindowWaves, ListWithoutPlotPresetFitsTheRecordingPresetToTheShownWave)
{
    Open(WaveA);
    Open(WriteFile("plain.pre", "VK27PresetList\r\nViewMode\r\n"));
    IRecPreset& setPreset = *Window->GetMultiCh().GetRecPreset();
    EXPECT_EQ(setPreset.NChan(), 2);
    EXPECT_EQ(TextOf(&IRecPreset::ADName, setPreset), "mmAudio");
    // The wave stays.
    EXPECT_EQ(Channels(), 2);
    EXPECT_EQ(Window->GetCaption(), "a: plain");
}

TEST_F(MainWindow, LoopShowsTheWindowAndEndsWithExit)
{
    // Starts as the opposite of what is expected, so the check also fails if the posted function
    // never runs.
    bool visibleInLoop = false;
    TPosted exit([&] {
        visibleInLoop = Window->IsVisible();
        Window->OnCommand(cmd::kExit, 0, {});
    });
    PostInvoke(Window->GetHandle(), exit);
    // Returns only once Exit has closed the window. The fixture has switched off the window's own
    // ending of the loop, and the loop run here must end all the same.
    EXPECT_EQ(RunMessageLoop(*Window, TStartMode::StandAlone), 0);
    EXPECT_TRUE(visibleInLoop);
    EXPECT_FALSE(Window->HasWindow());
}

TEST_F(MainWindow, AutomationLoopKeepsTheWindowHidden)
{
    // Starts as true for the same reason as in the test above: only a look from inside the loop
    // can turn it to false.
    bool visibleInLoop = true;
    TPosted exit([&] {
        visibleInLoop = Window->IsVisible();
        Window->OnCommand(cmd::kExit, 0, {});
    });
    PostInvoke(Window->GetHandle(), exit);
    EXPECT_EQ(RunMessageLoop(*Window, TStartMode::Automation), 0);
    EXPECT_FALSE(visibleInLoop);
}

TEST_F(MainWindowWaves, RmsTracesOpenFromTheViewMenuAndItFollows)
{
    ASSERT_TRUE(Window->OpenFile(WaveA, false, false));
    Adapter().ProcessPending();
    // The item lies in the "&Open" submenu that the rebuild replaces: the rebuild waits until the
    // menu's own handling is over.
    for (std::int32_t k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        // Choosing the item opens a dialog and does not return until that ends, so the click on OK
        // is posted first. The object lives for one round of the loop, which covers the
        // ProcessPending below.
        TPosted clickOk([&] { Adapter().ClickButton(GetControl(CurrentDialog(), IDOK)); });
        PostInvoke(Window->GetHandle(), clickOk);
        ASSERT_TRUE(Adapter().TriggerMenuItem(Bar(), cmd::kRmsTrace));
        Adapter().ProcessPending();
        ASSERT_EQ(Window->GetAnalysisCount(), k);
        // Window k is found under the number kAnalysisWindow1 + k - 1, and its text carries k as
        // the shortcut, so the first reads "RMS trace &1.".
        EXPECT_EQ(GetItemText(Window->GetViewMenu(), cmd::kAnalysisWindow1 + k - 1),
                  "RMS trace &" + std::to_string(k) + ".");
        EXPECT_EQ(GetItemText(Window->GetViewMenu(), cmd::kRmsTrace), "&RMS trace");
    }
    // Closing window 1 from its dialog, reached through the View menu.
    TPosted close([&] { Adapter().ClickButton(GetControl(CurrentDialog(), TViewDlg::kCloseId)); });
    PostInvoke(Window->GetHandle(), close);
    ASSERT_TRUE(Adapter().TriggerMenuItem(Bar(), cmd::kAnalysisWindow1));
    Adapter().ProcessPending();
    EXPECT_EQ(Window->GetAnalysisCount(), 1);
    // Window 1 was closed, yet it is the second number that is now empty: the items follow the
    // windows that are left and keep no gap, so a number does not belong to one window for good.
    EXPECT_EQ(GetItemText(Window->GetViewMenu(), cmd::kAnalysisWindow1 + 1), "");
}

} // namespace
} // namespace vk27
