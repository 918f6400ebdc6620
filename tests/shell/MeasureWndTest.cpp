// The main window's commands on the fake adapter: its menu tree and enabling rules, Auto filt,
// Copy, Log readouts and View session log, and the measurement sequence over waves read through
// the real channel set.
#include "shell/MWndVK27.h"
#include "shell/cli/CliMeasure.h"
#include "tests/FileSizeLimit.h"
#include "tests/ScratchFolder.h"
#include "tests/shell/MainWndFixture.h"
#include "tests/shell/NamedWave.h"
#include "tests/support/FakeProcess.h"
#include "tests/support/FakeWindowAdapter.h"
#include "tests/support/ScriptedPrompter.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/MsgLoop.h"
#include "wavefile/WFileLst.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::NamedWave;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class MainWindowCommands : public TMainWndFixture {
protected:
    void Open(const std::string& path) { ASSERT_TRUE(Window->OpenFile(path, false, false)); }
    TMenuHandle Bar() { return Fake.GetMenu(Window->GetHandle()); }
    bool Grayed(std::int32_t id) { return Fake.IsMenuItemGrayed(Bar(), id); }
    std::string ItemText(std::int32_t id) { return Fake.GetMenuItemText(Bar(), id); }
    std::string ButtonText(TWndHandle button) { return Fake.Find(button)->Text; }
    /// Runs posted commands until the sequence has ended (or nothing is left to run).
    void RunSequence()
    {
        for (std::int32_t i = 0; i < 100 && Window->IsMeasuring(); ++i)
            if (Fake.DeliverPosted() == 0)
                break;
    }
};

struct TEnableCase {
    const char* Name;
    bool List;    ///< the waves come through a wave list
    bool Session; ///< a session log is set
    std::vector<std::int32_t> Enabled;
    std::vector<std::int32_t> Grayed;
};

const TEnableCase kEnableCases[] = {
    // A folder of three waves, the first shown: Next, no Prev; the log only in a session.
    {"folder_first",
     false,
     false,
     {cmd::kAddPlot, cmd::kExportWave, cmd::kExportHeader, cmd::kNext, cmd::kSelectWave, cmd::kAutoFilt,
      cmd::kMeasureSequence, cmd::kAddIndex, cmd::kPlayToEnd, cmd::kPlaySequence, cmd::kCopyReadouts},
     {cmd::kSaveRecorded, cmd::kPrev, cmd::kLogReadouts, cmd::kViewLog, cmd::kAnnotateLog}},
    // A wave list: no Select wave, no To end.
    {"list_first",
     true,
     false,
     {cmd::kNext, cmd::kMeasureSequence, cmd::kAutoFilt, cmd::kPlaySequence},
     {cmd::kSelectWave, cmd::kPlayToEnd, cmd::kPrev, cmd::kSaveRecorded}},
    {"session",
     false,
     true,
     {cmd::kLogReadouts, cmd::kViewLog, cmd::kAnnotateLog},
     {cmd::kSaveRecorded, cmd::kPrev}},
};

class MainWindowEnabling : public MainWindowCommands, public testing::WithParamInterface<TEnableCase> {};

TEST_P(MainWindowEnabling, FollowsTheWaveShown)
{
    const TEnableCase& c = GetParam();
    const std::string a = Write("a.wav", NamedWave({"Audio"}));
    const std::string b = Write("b.wav", NamedWave({"Audio"}));
    Write("c.wav", NamedWave({"Audio"}));
    if (c.Session)
        Window->GetState().SessionLog = Folder / "s.txt";
    if (c.List)
        Open(Write("w.lst", "VK27WaveList\r\n0\t0\t" + a + "\r\n0\t0\t" + b + "\r\n"));
    else
        Open(a);
    for (std::int32_t id : c.Enabled)
        EXPECT_FALSE(Grayed(id)) << id;
    for (std::int32_t id : c.Grayed)
        EXPECT_TRUE(Grayed(id)) << id;
    EXPECT_EQ(ItemText(cmd::kLogReadouts), "Lo&g readouts");
    EXPECT_TRUE(Fake.Find(Window->GetNextButton())->Enabled);
    EXPECT_FALSE(Fake.Find(Window->GetPrevButton())->Enabled);
    // After Next: Prev too.
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kNext));
    EXPECT_FALSE(Grayed(cmd::kPrev));
    EXPECT_TRUE(Fake.Find(Window->GetPrevButton())->Enabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainWindowEnabling, testing::ValuesIn(kEnableCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(MainWindowCommands, AutoFiltTogglesItsMarkAndTheStatusLabel)
{
    Open(Write("a.wav", NamedWave({"Audio"})));
    ASSERT_FALSE(Grayed(cmd::kAutoFilt));
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kAutoFilt));
    EXPECT_TRUE(Window->IsAutoFilt());
    EXPECT_TRUE(Fake.IsMenuItemChecked(Bar(), cmd::kAutoFilt));
    EXPECT_EQ(ButtonText(Window->GetStatusLabel()), "Filtered");
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kAutoFilt));
    EXPECT_FALSE(Fake.IsMenuItemChecked(Bar(), cmd::kAutoFilt));
    EXPECT_EQ(ButtonText(Window->GetStatusLabel()), "Auto filt");
}

TEST_F(MainWindowCommands, CopyAddsTheSelectedChannelAgain)
{
    Open(Write("a.wav", NamedWave({"Audio", "Flow"})));
    Window->SelectChannel(2);
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kCopyFilter));
    ASSERT_EQ(Window->ChannelCount(), 3);
    IWaveImg* source = Window->GetChannel(2)->GetImage();
    IWaveImg* copy = Window->GetChannel(3)->GetImage();
    ASSERT_EQ(copy->GetCount(), source->GetCount());
    for (std::int32_t i : {0, 1, 200, 399})
        EXPECT_EQ(copy->GetValue(i), source->GetValue(i)) << i;
}

class MainWindowLog : public MainWindowCommands {
protected:
    void SetUp() override
    {
        Open(Write("a.wav", NamedWave({"Audio", "Flow"})));
        Window->GetChannel(1)->SetCursor1(100);
        Window->GetChannel(1)->SetCursor2(200);
        Window->GetState().SessionDir = Folder.Path.string() + "/";
        Window->GetState().SessionLog = Folder / "session.txt";
        Window->UpdateWaveCommands();
    }
};

TEST_F(MainWindowLog, BlockGoesToTheLogAndTheIntervalToMeasureLst)
{
    Window->GetState().LogPending = true;
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kLogReadouts));
    const std::vector<std::string> lines = Lines(Read(Folder / "session.txt"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Initl\t10.000\tFinal\t20.000\tms\r");
    EXPECT_EQ(lines[1].rfind("Ch 1 Audio:\tInitl\t", 0), 0u) << lines[1];
    // Aligned with the longer label above.
    EXPECT_EQ(lines[2].rfind("Ch 2 Flow: \tInitl\t", 0), 0u) << lines[2];
    EXPECT_FALSE(Window->GetState().LogPending);
    EXPECT_EQ(ItemText(cmd::kLogReadouts), "Append readouts to lo&g");
    EXPECT_EQ(ItemText(cmd::kViewLog), "&View log");
    std::vector<TWaveListEntry> entries;
    ASSERT_TRUE(ParseWaveList(Read(Folder / "measure.lst"), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].T1, 10.0);
    EXPECT_EQ(entries[0].T2, 20.0);
    EXPECT_EQ(entries[0].Name, Folder / "a.wav");
}

TEST_F(MainWindowLog, PendingLogIsWrittenBeforeTheWaveGoes)
{
    Window->GetState().LogPending = true;
    Open(Write("b.wav", NamedWave({"Mic"})));
    EXPECT_FALSE(Window->GetState().LogPending);
    // The block of the wave that went: a's channels.
    EXPECT_NE(Read(Folder / "session.txt").find("Ch 2 Flow"), std::string::npos);
}

TEST_F(MainWindowLog, FailedWriteIsSaidAndTheLogStaysPending)
{
    const std::string log = Folder / "gone/session.txt";
    Window->GetState().SessionLog = log;
    Window->GetState().LogPending = true;
    EXPECT_FALSE(Window->Log());
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, "Unable to write " + log);
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Log readouts");
    EXPECT_TRUE(Window->GetState().LogPending);
    EXPECT_EQ(ItemText(cmd::kLogReadouts), "Lo&g readouts");
    // Nothing of it reached the list of measured intervals either.
    EXPECT_TRUE(Read(Folder / "measure.lst").empty());
    // Hidden, the window says nothing and still reports the failure.
    Window->Show(false);
    EXPECT_FALSE(Window->Log());
    EXPECT_EQ(Prompter.Boxes.size(), 1u);
}

TEST_F(MainWindowLog, ViewLogWritesThePendingLogThenStartsTheEditorWithTheNameAsItsArgument)
{
    // A name a shell would take apart: it must reach the editor as one argument.
    const std::string log = Folder / "a b;$(touch x).txt";
    Window->GetState().SessionLog = log;
    Window->GetState().LogPending = true;
    setenv("VISUAL", "myeditor -w", 1);
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kViewLog));
    unsetenv("VISUAL");
    EXPECT_FALSE(Window->GetState().LogPending);
    EXPECT_FALSE(Read(log).empty());
    ASSERT_EQ(Launcher.Started.size(), 1u);
    EXPECT_EQ(Launcher.Started[0].Program, "myeditor");
    EXPECT_EQ(Launcher.Started[0].Arguments, (std::vector<std::string>{"-w", log}));
}

/// Three waves in a folder; the third renames its channel.
class MainWindowSequence : public MainWindowCommands {
protected:
    void SetUp() override
    {
        A = Write("a.wav", NamedWave({"Audio"}, 0));
        Write("b.wav", NamedWave({"Audio"}, 1000));
        Write("c.wav", NamedWave({"Mic"}, 2000));
        Open(A);
        Data = Folder / "VK27.dat";
    }
    std::vector<std::string> DataLines() { return Lines(Read(Data)); }

    std::string A;
    std::string Data;
};

TEST_F(MainWindowSequence, MeasuresEachWaveAndAsksWhenTheChannelsChange)
{
    Prompter.FileAnswers = {Data};
    Prompter.BoxAnswers = {IDOK};
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kMeasureSequence));
    ASSERT_EQ(Prompter.FileChoices.size(), 1u);
    EXPECT_EQ(Prompter.FileChoices[0].Title, "Measure sequence of waveform records");
    EXPECT_EQ(Prompter.FileChoices[0].Path, Data); // the folder's VK27.dat is proposed
    ASSERT_TRUE(Window->IsMeasuring());
    EXPECT_EQ(ButtonText(Window->GetPlayButton()), "Stop");
    for (std::int32_t id : {cmd::kPlayInterval, cmd::kPlayToEnd, cmd::kPlaySequence})
        EXPECT_TRUE(Grayed(id)) << id;
    RunSequence();
    EXPECT_FALSE(Window->IsMeasuring());
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, "Wave plots have changed -- proceed with sequence?");
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Measure sequence");
    const std::vector<std::string> lines = DataLines();
    ASSERT_EQ(lines.size(), 3u);
    // The endpoints of the whole wave are not placed: no numbers, the times and the title.
    EXPECT_EQ(lines[0], "     0.000\t    39.900\t" + A + "\r");
    EXPECT_EQ(lines[2], "     0.000\t    39.900\t" + (Folder / "c.wav") + "\r");
    EXPECT_EQ(ButtonText(Window->GetPlayButton()), "Play");
    EXPECT_FALSE(Grayed(cmd::kPlayInterval));
}

TEST_F(MainWindowSequence, RefusedChangeEndsTheSequenceBeforeMeasuring)
{
    Prompter.BoxAnswers = {IDCANCEL};
    ASSERT_TRUE(Window->StartMeasureSequence(Data));
    RunSequence();
    EXPECT_FALSE(Window->IsMeasuring());
    EXPECT_EQ(DataLines().size(), 2u);
}

TEST_F(MainWindowSequence, HiddenWindowEndsInsteadOfAsking)
{
    Window->Show(false);
    ASSERT_TRUE(Window->StartMeasureSequence(Data));
    RunSequence();
    EXPECT_FALSE(Window->IsMeasuring());
    EXPECT_TRUE(Prompter.Boxes.empty());
    EXPECT_EQ(DataLines().size(), 2u);
}

TEST_F(MainWindowSequence, CursorsGiveNumbersThatFollowEachWave)
{
    // Cursors inside the wave: the endpoints readout gives three numbers a line.
    Window->GetChannel(1)->SetCursor1(100);
    Window->GetChannel(1)->SetCursor2(200);
    ASSERT_TRUE(Window->StartMeasureSequence(Data));
    Prompter.BoxAnswers = {IDOK};
    RunSequence();
    const std::vector<std::string> lines = DataLines();
    ASSERT_EQ(lines.size(), 3u);
    // Ramp values 100 and 200 of a range of 20 at 15 bits; opening a wave shows it whole, so only
    // the first line has the cursors set here.
    EXPECT_EQ(lines[0], "0.061\t0.122\t0.061\t    10.000\t    20.000\t" + A + "\r");
    EXPECT_EQ(lines[1], "     0.000\t    39.900\t" + (Folder / "b.wav") + "\r");
}

TEST_F(MainWindowSequence, WriteFailureIsSaidAndEndsTheSequence)
{
    // The first line fits the disk; the second does not.
    const std::string firstLine = "     0.000\t    39.900\t" + A + "\r\n";
    ASSERT_TRUE(Window->StartMeasureSequence(Data));
    {
        TFileSizeLimit full(firstLine.size() + 4);
        RunSequence();
    }
    // The part of the second line that fitted is cut off again: the file holds whole lines.
    EXPECT_EQ(Read(Data), firstLine);
    EXPECT_FALSE(Window->IsMeasuring());
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, "Unable to write " + Data);
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Measure sequence");
    EXPECT_EQ(ButtonText(Window->GetPlayButton()), "Play");
}

TEST_F(MainWindowSequence, WaveThatFailsToOpenEndsTheSequenceAndIsSaidOnlyOnScreen)
{
    Write("b.wav", "not a wave");
    for (const bool onScreen : {true, false}) {
        SCOPED_TRACE(onScreen);
        Prompter.Boxes.clear();
        Window->Show(onScreen);
        Open(A);
        ASSERT_TRUE(Window->StartMeasureSequence(Data));
        RunSequence();
        EXPECT_FALSE(Window->IsMeasuring());
        ASSERT_EQ(Prompter.Boxes.size(), onScreen ? 1u : 0u);
        if (onScreen) {
            EXPECT_EQ(Prompter.Boxes[0].Text, Folder / "b.wav");
            EXPECT_EQ(Prompter.Boxes[0].Caption, "Not a sound file");
        }
    }
    // One line from each run: a's.
    EXPECT_EQ(DataLines().size(), 2u);
}

TEST_F(MainWindowSequence, StopInterruptsAndTheButtonStopsToo)
{
    ASSERT_TRUE(Window->StartMeasureSequence(Data));
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kMeasureSequence));
    EXPECT_FALSE(Window->IsMeasuring());
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, "processing interrupted");
    Fake.DeliverPosted();
    EXPECT_TRUE(DataLines().empty());
    // The Play button while a sequence runs is its Stop.
    ASSERT_TRUE(Window->StartMeasureSequence(Data));
    Window->OnCommand(cmd::kPlayInterval, 0, Window->GetPlayButton());
    EXPECT_FALSE(Window->IsMeasuring());
}

TEST_F(MainWindowSequence, WaitUntilDoneReturnsWhenTheSequenceEnds)
{
    Window->Show(false);
    ASSERT_TRUE(Window->StartMeasureSequence(Data));
    Window->WaitUntilDone();
    EXPECT_TRUE(Window->IsDone());
    EXPECT_FALSE(Window->IsMeasuring());
    EXPECT_EQ(DataLines().size(), 2u);
}

struct TSameLinesCase {
    const char* Name;
    const char* Views;     ///< the preset list after its signature
    std::int32_t Analyses; ///< windows the view opens
    std::int32_t Tabs;     ///< in each line
};

const TSameLinesCase kSameLinesCases[] = {
    // 3 endpoints, 4 statistics and the trace's 3 endpoints, then the two times and the title.
    {"stats_and_trace",
     "preset:view=v\r\nwave_plot:CHname=Flow\r\nreadout=stats\r\nend_wave_plot\r\nRMSWnd\r\nCH=2\r\n"
     "window_ms=3\r\nend_RMSWnd\r\nend_preset\r\n",
     1, 12},
    // A view naming another (which names it back), appending a dB trace after its stats trace;
    // Audio without a readout.
    {"named_views",
     "preset:view=top\r\nview_name=base\r\nappend_analyses\r\nRMSWnd\r\ndB\r\nend_RMSWnd\r\n"
     "end_preset\r\npreset:view=base\r\nview=1\r\nRMSWnd\r\nreadout=stats\r\nend_RMSWnd\r\n"
     "wave_plot:CHname=Audio\r\nscale=5\r\nend_wave_plot\r\nend_preset\r\n",
     2, 12},
};

class MainWindowSameLines : public MainWindowCommands, public testing::WithParamInterface<TSameLinesCase> {};

TEST_P(MainWindowSameLines, MeasureCommandWritesTheWindowsLinesForTheSameList)
{
    const TSameLinesCase& c = GetParam();
    // Two channels and intervals that differ from wave to wave, one running to the end.
    std::string list = "VK27WaveList\r\n";
    for (int i = 0; i < 3; ++i) {
        std::string file = "w";
        file += std::to_string(i);
        file += ".wav";
        const std::string name = Write(file, NamedWave({"Audio/Pa", "Flow/l/s"}, 50 * i));
        list += std::to_string(5 + i) + "\t" + (i == 2 ? std::string("0") : std::to_string(30 - i)) + "\t" +
                name + "\r\n";
    }
    const std::string listFile = Write("corpus.lst", list);
    const std::string preset = Write("view.pre", std::string("VK27PresetList\r\n") + c.Views);
    // The list first: the view then binds its traces to the channels of a wave, not to the
    // unnamed channel of the empty plot.
    Open(listFile);
    Open(preset);
    ASSERT_EQ(Window->GetAnalysisCount(), c.Analyses);
    const std::string fromWindow = Folder / "window.dat";
    ASSERT_TRUE(Window->StartMeasureSequence(fromWindow));
    RunSequence();
    ASSERT_FALSE(Window->IsMeasuring());

    const std::string fromCli = Folder / "cli.dat";
    const std::vector<std::string> args = {listFile, "--preset", preset, "--out", fromCli};
    const std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out, err;
    ASSERT_EQ(RunMeasure(views, out, err), 0) << err.str();
    const std::string expected = Read(fromWindow);
    ASSERT_EQ(Lines(expected).size(), 3u);
    // Every source gave its numbers.
    const std::string first = Lines(expected)[0];
    EXPECT_EQ(std::count(first.begin(), first.end(), '\t'), c.Tabs) << first;
    EXPECT_EQ(Read(fromCli), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainWindowSameLines, testing::ValuesIn(kSameLinesCases),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace
} // namespace vk27
