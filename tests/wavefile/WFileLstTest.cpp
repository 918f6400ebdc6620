// Wave lists and the walk through a directory: lists read from memory, a reader that records
// what it was asked to open, and channel 1 with a known period and length.
#include "wavefile/WFileLst.h"

#include "FakeSet.h"
#include "text/PathName.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vk27 {
namespace {

namespace fs = std::filesystem;

// Drives a TWaveFileList through two ways of walking wave files, the entries of a loaded list and
// the neighbours in a directory, without reading a real wave. The list asks the recording reader
// to open each name, which is noted before Failing is consulted, so refused opens show up in
// Opened too. An entry's times arrive as sample numbers in SetView of the timed wave, while
// AddIndex goes the other way, from the wave's cursors to a line of text. SetUp joins these parts
// and makes a fresh temporary directory for each test.
class TRecordingReader : public IWaveFileReader {
public:
    std::vector<std::string> Opened;
    std::set<std::string> Failing;

    std::int32_t OpenWaveByName(IMultiWaveObj*, const char* name) override
    {
        Opened.emplace_back(name);
        // The list takes -1 as a failed open: StepNext then returns false, and LoadListBytes
        // refuses a list whose first file fails.
        return Failing.count(name) != 0 ? -1 : 1;
    }
    std::int32_t AddWaveByName(IMultiWaveObj*, const char*) override { return -1; }
    bool OpenHeader(const char*) override { return false; }
    bool SaveWave(IMultiCh*, const char*, std::int32_t) override { return false; }
    bool ExportHeader(IMultiCh*, const char*) override { return false; }
};

// Channel 1: 1000 samples at 0.5 ms; records the last view set.
class TTimedWave : public test::TFakeWaveObj {
public:
    double PeriodMs = 0.5;
    std::int32_t Count = 1000;
    std::int32_t ViewCalls = 0;
    // The AddIndex test sets the cursors directly, so they serve both as a record of SetView and
    // as input.
    std::int32_t First = -1, Last = -1, Cursor1 = -1, Cursor2 = -1;

    std::int32_t GetCount() override { return Count; }
    double GetSamplePeriod() override { return PeriodMs; }
    void SetView(std::int32_t first, std::int32_t last, std::int32_t cursor1, std::int32_t cursor2) override
    {
        ++ViewCalls;
        First = first;
        Last = last;
        Cursor1 = cursor1;
        Cursor2 = cursor2;
    }
    std::int32_t GetCursor1() override { return Cursor1; }
    std::int32_t GetCursor2() override { return Cursor2; }
};

class WaveListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The wave is the only one in the set, which makes it channel 1. The reader must exist
        // before the list, whose constructor takes its pointer.
        Wave.Reset(New<TTimedWave>());
        Set.Waves.emplace_back(Wave);
        Reader.Reset(New<TRecordingReader>());
        List.Reset(New<TWaveFileList>(Reader.Get()));
        std::string pattern = (fs::temp_directory_path() / "vk27-lst-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the writable string. Dir is set only
        // after success; if the call fails it stays empty and TearDown has nothing to remove.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override
    {
        std::error_code error;
        // The error_code overload reports a failed removal through its argument instead of
        // throwing out of TearDown.
        fs::remove_all(Dir, error);
    }
    std::string Touch(const std::string& file)
    {
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk when the name is returned.
        std::ofstream(Dir + "/" + file) << "x";
        return Dir + "/" + file;
    }
    static std::string ReadAll(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Must stay ahead of Set: members are initialised in the order of declaration, and Set binds
    // to the object held here.
    TRef<test::TFakeSet> SetRef{New<test::TFakeSet>()};
    test::TFakeSet& Set = *SetRef;
    TRef<TTimedWave> Wave;
    TRef<TRecordingReader> Reader;
    TRef<TWaveFileList> List;
    std::string Dir;
};

// Four lines after the signature, three of them usable. Times are in milliseconds. The second line
// has only blanks for a name, the third has t1 after t2, backslashes and blanks around its name,
// and the last has t2 = 0.
const std::string kList = "VK27WaveList\r\n"
                          "    10.000\t    60.000\t/w/a.wav\r\n"
                          "     0.000\t     0.000\t   \r\n"
                          "   100.000\t    50.000\t C:\\w\\b.wav \r\n"
                          "     5.000\t     0.000\t/w/c.wav\r\n";

TEST_F(WaveListTest, LoadsEntriesAndAppliesTheFirstInterval)
{
    ASSERT_TRUE(List->LoadListBytes(&Set, kList, "/lists/run.lst"));
    EXPECT_EQ(List->Size(), 3) << "the line with an empty name is dropped";
    EXPECT_EQ(List->Current(), 1);
    EXPECT_EQ(Reader->Opened, std::vector<std::string>{"/w/a.wav"});
    EXPECT_EQ(List->PrevFile(), "");
    EXPECT_EQ(List->CurrentFile(), "/w/a.wav");
    EXPECT_EQ(List->NextFile(), "C:/w/b.wav") << "backslashes are separators";
    EXPECT_EQ(List->ListFile(), "/lists/run.lst");
    EXPECT_EQ(Wave->ViewCalls, 1);
    // Times become samples by dividing by the period: 10 ms / 0.5 ms = 20 and 60 ms / 0.5 ms =
    // 120. The cursors get the same two values as the view.
    EXPECT_EQ(Wave->First, 20);
    EXPECT_EQ(Wave->Last, 120);
    EXPECT_EQ(Wave->Cursor1, 20);
    EXPECT_EQ(Wave->Cursor2, 120);
    EXPECT_EQ(List->Title(), "<run.lst> /w/a.wav");
    // The analysis file sits beside the list and takes its stem; "VK27" adds nothing to the name,
    // while another program name goes in before ".dat".
    EXPECT_EQ(List->AnalysisName("VK27"), "/lists/run.dat");
    EXPECT_EQ(List->AnalysisName("jitter"), "/lists/run.jitter.dat");
}

TEST_F(WaveListTest, StepsAndAppliesEachEntrysTimes)
{
    ASSERT_TRUE(List->LoadListBytes(&Set, kList, "/l.lst"));
    // Loading has already set the view once for the first entry, so the count is cleared to watch
    // the steps alone.
    Wave->ViewCalls = 0;
    ASSERT_TRUE(List->StepNext(&Set));
    EXPECT_EQ(List->Current(), 2);
    EXPECT_EQ(Wave->ViewCalls, 0) << "t1 beyond t2 leaves the view as the file opened";
    ASSERT_TRUE(List->StepNext(&Set));
    EXPECT_EQ(List->Current(), 3);
    EXPECT_EQ(List->NextFile(), "");
    // 5 ms / 0.5 ms = 10. The end is the sample count itself, 1000, not the last index 999.
    EXPECT_EQ(Wave->First, 10);
    EXPECT_EQ(Wave->Last, 1000) << "t2 = 0 runs to the end";
    EXPECT_FALSE(List->StepNext(&Set)) << "at the end";
    ASSERT_TRUE(List->StepPrev(&Set));
    ASSERT_TRUE(List->StepPrev(&Set));
    EXPECT_EQ(List->Current(), 1);
    EXPECT_EQ(List->PrevFile(), "");
    EXPECT_FALSE(List->StepPrev(&Set));
    // Five opens for one load and four successful steps: the refused steps at either end never
    // reach the reader.
    EXPECT_EQ(Reader->Opened,
              (std::vector<std::string>{"/w/a.wav", "C:/w/b.wav", "/w/c.wav", "C:/w/b.wav", "/w/a.wav"}));
}

TEST_F(WaveListTest, FailedStepsAndSkips)
{
    ASSERT_TRUE(List->LoadListBytes(&Set, kList, "/l.lst"));
    Reader->Failing = {"C:/w/b.wav"};
    EXPECT_FALSE(List->StepNext(&Set));
    EXPECT_EQ(List->Current(), 1);
    // Within a list, skipping leaves no next name although c.wav follows b.wav; in a directory the
    // next name moves on to the following file. The current file stays in both cases.
    List->SkipNext();
    EXPECT_EQ(List->NextFile(), "");
    EXPECT_EQ(List->CurrentFile(), "/w/a.wav");
}

TEST_F(WaveListTest, RefusedListsKeepTheListInForce)
{
    ASSERT_TRUE(List->LoadListBytes(&Set, kList, "/l.lst"));
    Reader->Failing = {"/x/first.wav"};
    // In order: no bytes, a signature in the wrong case, a blank before the signature, no entries,
    // only an entry without a name, times that are not numbers, and a good list whose first file
    // fails to open. The last case shows that the old list may be given up only once the new first
    // file has opened.
    const char* const refused[] = {
        "",
        "VK27Wavelist\n0 0 /w/a.wav\n",
        " VK27WaveList\n0 0 /w/a.wav\n",
        "VK27WaveList\n",
        "VK27WaveList\n1 2   \n",
        "VK27WaveList\nabc def /w/a.wav\n",
        "VK27WaveList\n0 0 /x/first.wav\n",
    };
    for (const char* bytes : refused) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(List->LoadListBytes(&Set, bytes, "/other.lst"));
        EXPECT_EQ(List->ListFile(), "/l.lst");
        EXPECT_EQ(List->Size(), 3);
    }
    EXPECT_FALSE(List->LoadList(&Set, (Dir + "/absent.lst").c_str()));
}

TEST_F(WaveListTest, LongLinesAreReadWhole)
{
    // The name is 607 characters long. Cutting the line anywhere would shorten it or turn its tail
    // into another entry. Plain line feeds and single blanks between fields are accepted here as
    // well.
    const std::string longName = "/w/" + std::string(600, 'n') + ".wav";
    std::vector<TWaveListEntry> entries;
    ASSERT_TRUE(ParseWaveList("VK27WaveList\n1 2 " + longName + "\n3 4 /w/short.wav", entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, longName);
    EXPECT_EQ(entries[1].Name, "/w/short.wav") << "a last line without line end counts";
    EXPECT_EQ(entries[1].T1, 3.0);
}

TEST_F(WaveListTest, ZeroSamplePeriodIsSkipped)
{
    // The period is the divisor that turns times into samples. With zero or a negative value the
    // load still succeeds, but the view is left alone.
    for (const double periodMs : {0.0, -1.0}) {
        SCOPED_TRACE(periodMs);
        Wave->PeriodMs = periodMs;
        Wave->ViewCalls = 0;
        ASSERT_TRUE(List->LoadListBytes(&Set, kList, "/l.lst"));
        EXPECT_EQ(Wave->ViewCalls, 0);
    }
}

TEST_F(WaveListTest, LoadsAListFileFromDisk)
{
    const std::string name = Dir + "/disk.lst";
    std::ofstream(name, std::ios::binary) << kList;
    ASSERT_TRUE(List->LoadList(&Set, name.c_str()));
    EXPECT_EQ(List->Size(), 3);
}

TEST_F(WaveListTest, AFifoNamedLikeAListIsRefusedWithoutWaiting)
{
    // Opening a FIFO to read waits for a writer that never comes; the alarm turns such a hang
    // into a failure.
    const std::string name = Dir + "/run.lst";
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    // The statement runs in a child process, so the alarm can end only that child. Death by signal
    // is not exit code 0, and code 0 here means that LoadList returned false.
    EXPECT_EXIT(
        {
            alarm(20);
            std::_Exit(List->LoadList(&Set, name.c_str()) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(List->LoadList(&Set, Dir.c_str()));
    EXPECT_EQ(Reader->Opened, std::vector<std::string>{});
}

TEST_F(WaveListTest, AddIndexWritesTheExactLine)
{
    // Each time is right-aligned in ten columns with three decimals: four blanks before 12.500,
    // two before 1000.000.
    EXPECT_EQ(FormatIndexLine(12.5, 1000.0, "/w/a.wav"), "    12.500\t  1000.000\t/w/a.wav\r\n");
    const std::string listFile = Dir + "/index.lst";
    EXPECT_FALSE(List->AddIndex(listFile.c_str(), &Set)) << "no current file";
    EXPECT_FALSE(fs::exists(listFile));

    List->SetCurrent("/w/a.wav");
    // Cursor samples times the period give the line's times: 25 * 0.5 = 12.5 ms and 2000 * 0.5 =
    // 1000 ms.
    Wave->Cursor1 = 25;
    Wave->Cursor2 = 2000;
    ASSERT_TRUE(List->AddIndex(listFile.c_str(), &Set));
    // The second call appends to the existing file, so the signature appears once, followed by two
    // equal lines.
    ASSERT_TRUE(List->AddIndex(listFile.c_str(), &Set));
    const std::string line = "    12.500\t  1000.000\t/w/a.wav\r\n";
    EXPECT_EQ(ReadAll(listFile), "VK27WaveList\r\n" + line + line);

    // What Add index writes, Open reads.
    ASSERT_TRUE(List->LoadList(&Set, listFile.c_str()));
    EXPECT_EQ(List->Size(), 2);
    EXPECT_EQ(List->CurrentFile(), "/w/a.wav");
    EXPECT_FALSE(List->AddIndex((Dir + "/none/x.lst").c_str(), &Set));
}

TEST_F(WaveListTest, AddIndexExpandsARelativeName)
{
    List->SetCurrent("rel.wav");
    const std::string listFile = Dir + "/rel.lst";
    ASSERT_TRUE(List->AddIndex(listFile.c_str(), &Set));
    // The tab and the line end are part of the search, so the whole name field must be the full
    // path, not merely contain it.
    EXPECT_NE(ReadAll(listFile).find("\t" + FullPathOf("rel.wav") + "\r\n"), std::string::npos);
}

TEST_F(WaveListTest, DirectoryNeighboursIgnoreCaseAndReachEveryFile)
{
    Touch("a.wav");
    const std::string b = Touch("B.WAV");
    Touch("c.wav");
    Touch("b.txt");
    fs::create_directory(Dir + "/d.wav");
    List->SetCurrent(b.c_str());
    EXPECT_EQ(List->PrevFile(), Dir + "/a.wav");
    EXPECT_EQ(List->NextFile(), Dir + "/c.wav") << "a directory is not a neighbour";
    EXPECT_EQ(List->Title(), b);
    EXPECT_EQ(List->AnalysisName("VK27"), Dir + "/VK27.dat");

    // Names equal ignoring case are ordered by their bytes: B.WAV, b.wav, both reachable.
    const std::string lowerB = Touch("b.wav");
    // The current name is set again after b.wav has been created, so that the neighbours are
    // looked up with the new file present.
    List->SetCurrent(b.c_str());
    EXPECT_EQ(List->NextFile(), lowerB);
    ASSERT_TRUE(List->StepNext(&Set));
    EXPECT_EQ(List->CurrentFile(), lowerB);
    EXPECT_EQ(List->PrevFile(), b);
    EXPECT_EQ(List->NextFile(), Dir + "/c.wav");
}

TEST_F(WaveListTest, SkipPassesOverAFileThatFails)
{
    const std::string a = Touch("a.wav");
    const std::string b = Touch("b.wav");
    const std::string c = Touch("c.wav");
    const std::string d = Touch("d.wav");
    List->SetCurrent(a.c_str());
    Reader->Failing = {b, c};
    EXPECT_FALSE(List->StepNext(&Set));
    List->SkipNext();
    // A skip moves only the neighbour's name: a.wav is still current while next goes from b.wav to
    // c.wav and then to d.wav.
    EXPECT_EQ(List->NextFile(), c);
    EXPECT_FALSE(List->StepNext(&Set));
    List->SkipNext();
    EXPECT_EQ(List->NextFile(), d);
    ASSERT_TRUE(List->StepNext(&Set));
    EXPECT_EQ(List->CurrentFile(), d);
    // Skips are forgotten once a step succeeds, so the way back from d.wav begins with c.wav
    // again, although it failed before.
    EXPECT_EQ(List->PrevFile(), c);
    EXPECT_FALSE(List->StepPrev(&Set));
    List->SkipPrev();
    EXPECT_EQ(List->PrevFile(), b);
    List->SkipPrev();
    EXPECT_EQ(List->PrevFile(), a);
}

TEST_F(WaveListTest, RecentNames)
{
    EXPECT_EQ(List->RecentCount(), 0);
    List->SetCurrent("/w/a.wav");
    EXPECT_EQ(List->RecentCount(), 1);
    // Setting a current file offers the default list of its directory as a recent name. Positions
    // count from 1, newest first; 0 and positions past the end give an empty name.
    EXPECT_EQ(List->GetRecent(1), "/w/VK27.lst");
    for (int i = 1; i <= 11; ++i)
        List->AddRecent("/l/" + std::to_string(i) + ".lst");
    // Twelve names were added in all, and ten are kept: VK27.lst and 1.lst have dropped out.
    EXPECT_EQ(List->RecentCount(), 10);
    EXPECT_EQ(List->GetRecent(1), "/l/11.lst");
    EXPECT_EQ(List->GetRecent(10), "/l/2.lst") << "the oldest dropped out";
    EXPECT_EQ(List->GetRecent(11), "");
    EXPECT_EQ(List->GetRecent(0), "");
    // Equal to /l/5.lst ignoring case, so it replaces that entry, moves to the front with the new
    // spelling and leaves the count at 10.
    List->AddRecent("/L/5.LST");
    EXPECT_EQ(List->RecentCount(), 10);
    EXPECT_EQ(List->GetRecent(1), "/L/5.LST");
    EXPECT_EQ(List->GetRecent(2), "/l/11.lst");
    List->RemoveRecent(1);
    EXPECT_EQ(List->GetRecent(1), "/l/11.lst");
    List->Clear();
    EXPECT_EQ(List->RecentCount(), 9) << "Clear keeps the recent names";
    EXPECT_EQ(List->CurrentFile(), "");
}

TEST_F(WaveListTest, PortCopiesNamesIntoBuffers)
{
    List->SetCurrent("/w/long-name.wav");
    // Filled with x so that the terminating NUL must come from the call. The size includes it: 5
    // leaves room for the four characters "/w/l".
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    List->GetCurrentName(small, 5);
    EXPECT_STREQ(small, "/w/l");
    char title[64];
    List->GetTitle(title, 64);
    EXPECT_STREQ(title, "/w/long-name.wav");
    List->GetAnalysisName("VK27", title, 64);
    EXPECT_STREQ(title, "/w/VK27.dat");
}

} // namespace
} // namespace vk27
