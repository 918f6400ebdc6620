// Label files and the label store: the line format both ways, reading a few lines at a time,
// growth of the store, appending without losing or changing what the file held, and the files
// that must be left alone.
#include "plots/LabelFile.h"

#include "tests/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vk27 {
namespace {

TEST(LabelLine, WritesTheFixedWidthsAndTabs)
{
    EXPECT_EQ(FormatLabelLine(12.5, 250.0, "vowel"), "    12.500\t  250.000\tvowel");
    // An exact half rounds to even.
    EXPECT_EQ(FormatLabelLine(0.0, 0.0625, ""), "     0.000\t    0.062\t");
    // Wider numbers take the room they need.
    EXPECT_EQ(FormatLabelLine(123456789.25, 1234567.0, "x"), "123456789.250\t1234567.000\tx");
}

TEST(LabelLine, ReadsWhatReadersOfTheFormatWrite)
{
    struct TCase {
        const char* Line;
        double Start;
        double End;
        const char* Text;
        bool Read;
    } const cases[] = {
        {"    12.500\t  250.000\tvowel", 12.5, 250.0, "vowel", true},
        {"1\t2\t  two blanks kept ", 1.0, 2.0, "  two blanks kept ", true},
        {"1 2 space-separated", 1.0, 2.0, "space-separated", true},
        {"1\t2\ttab\tinside", 1.0, 2.0, "tab\tinside", true},
        {"-5.5\t1e3\tx", -5.5, 1000.0, "x", true},
        {"1\t2", 1.0, 2.0, "", true},
        {"1\t2\t", 1.0, 2.0, "", true},
        // Lines whose numbers cannot be read: times 0, the unread rest as text.
        {"vowel", 0.0, 0.0, "vowel", false},
        {"12.5\tvowel", 0.0, 0.0, "vowel", false},
        {"1.2.3\t4\tx", 0.0, 0.0, "4\tx", false},
        {"", 0.0, 0.0, "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        const TLabelLine label = ParseLabelLine(c.Line);
        EXPECT_EQ(label.Read, c.Read);
        EXPECT_DOUBLE_EQ(label.StartMs, c.Start);
        EXPECT_DOUBLE_EQ(label.EndMs, c.End);
        EXPECT_EQ(label.Text, c.Text);
    }
}

TEST(LabelText, CountsUtf8CharactersAndCutsOnTheirBoundaries)
{
    EXPECT_EQ(CountChars("abc"), 3);
    EXPECT_EQ(CountChars("größer"), 6);                       // 8 bytes
    EXPECT_EQ(CountChars("\xE2\x82\xAC\xF0\x9F\x98\x80"), 2); // euro sign and an emoji
    EXPECT_EQ(CountChars("\xFF\xC3"), 2);                     // stray bytes count one each
    EXPECT_EQ(FirstChars("größer", 3), "grö");
    EXPECT_EQ(FirstChars("ab", 5), "ab");
    EXPECT_EQ(CleanLabelText("a\r\nb\tc\x1A\x7F"
                             "d"),
              "ab\tcd");
}

class LabelStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        Store.SetTimeStep(0.0625); // 16 kHz
        Store.SetLabelFile(Name);
    }

    TScratchFolder Folder;
    std::string Name = Folder / "a.lbl";
    TLabelStore Store;
};

TEST_F(LabelStoreTest, ReadsAFewLinesAStepAndGrowsBy64)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += FormatLabelLine(i * 10.0, i * 10.0 + 5.0, std::to_string(i)) + "\r\n";
    WriteBytes(Name, text);
    Store.OpenLabels();
    EXPECT_TRUE(Store.IsReading());
    EXPECT_EQ(Store.GetCapacity(), 128);
    EXPECT_EQ(Store.ReadMore(), 128);
    EXPECT_EQ(Store.GetCapacity(), 128);
    EXPECT_EQ(Store.ReadMore(), 64);
    EXPECT_EQ(Store.GetCapacity(), 192);
    EXPECT_EQ(Store.ReadMore(), 8);
    EXPECT_EQ(Store.GetCapacity(), 256);
    EXPECT_FALSE(Store.IsReading());
    ASSERT_EQ(Store.GetCount(), 200);
    EXPECT_EQ(Store.GetLabel(200).Start, 1990 * 16);
    EXPECT_EQ(Store.GetLabel(200).End, 1995 * 16);
    EXPECT_EQ(Store.GetLabel(200).Text, "199");
    EXPECT_EQ(Store.GetLabel(0).Text, "");
    EXPECT_EQ(Store.GetLabel(201).End, 0);
}

TEST_F(LabelStoreTest, TimesWrittenAtAnotherStepRoundToThisOne)
{
    // 0.1 ms written, 0.0625 ms steps: 1.6 samples rounds to 2, 2.5 ties to even.
    WriteBytes(Name, "0.1\t0.15625\ta\r\n0.03125\t-0.09375\tb\n");
    Store.OpenLabels();
    Store.ReadAll();
    ASSERT_EQ(Store.GetCount(), 2);
    EXPECT_EQ(Store.GetLabel(1).Start, 2);
    EXPECT_EQ(Store.GetLabel(1).End, 2);
    EXPECT_EQ(Store.GetLabel(2).Start, 0);
    EXPECT_EQ(Store.GetLabel(2).End, -2);
}

TEST_F(LabelStoreTest, LineEndsOfEveryKindAndALastLineWithoutOne)
{
    // Lines longer than the read buffer and a CR LF cut by the buffer's end read whole.
    const std::string longText(TLineFile::kBufferSize + 100, 'x');
    const std::string first = "1\t2\t" + std::string(TLineFile::kBufferSize - 5, 'y');
    WriteBytes(Name, first + "\r\n3\t4\t" + longText + "\r5\t6\tcr\n7\t8\tlast");
    Store.OpenLabels();
    Store.ReadAll();
    ASSERT_EQ(Store.GetCount(), 4);
    EXPECT_EQ(Store.GetLabel(1).Line, first);
    EXPECT_EQ(Store.GetLabel(2).Text, longText);
    EXPECT_EQ(Store.GetLabel(3).Text, "cr");
    EXPECT_EQ(Store.GetLabel(4).Text, "last");
}

TEST_F(LabelStoreTest, AnAppendKeepsTheOldLinesByteForByte)
{
    // Times no step of this plot hits, text with blanks at the ends: a rewrite from samples
    // would change both.
    const std::string old = "   1.23456\t7.0001\t  odd spacing  \r\n0\t0\tline that could not\r\nbroken\r\n";
    WriteBytes(Name, old);
    Store.OpenLabels();
    ASSERT_TRUE(Store.AppendLabel("new", 160, 320));
    EXPECT_EQ(ReadBytes(Name), old + "    10.000\t   20.000\tnew\r\n");
    EXPECT_EQ(Store.GetCount(), 4);
    // No temporary file is left beside it.
    EXPECT_EQ(Folder.Names(), std::vector<std::string>{"a.lbl"});
}

TEST_F(LabelStoreTest, TheFirstAppendCreatesTheFileAndTextLosesItsLineEnds)
{
    Store.OpenLabels();
    EXPECT_FALSE(Store.IsReading());
    ASSERT_TRUE(Store.AppendLabel("two\r\nlines", 16, 32));
    EXPECT_EQ(ReadBytes(Name), "     1.000\t    2.000\ttwolines\r\n");
    EXPECT_EQ(Store.GetLabel(1).Text, "twolines");
}

TEST_F(LabelStoreTest, MarkingUsesTheFixedMarksAndTheCursorsForTheOthers)
{
    Store.OpenLabels();
    Store.PendingStart = 100;
    Store.PendingText = "locked start";
    ASSERT_TRUE(Store.MarkLabel(10, 500));
    EXPECT_EQ(Store.GetLabel(1).Start, 100);
    EXPECT_EQ(Store.GetLabel(1).End, 500);
    EXPECT_EQ(Store.GetLabel(1).Text, "locked start");
    EXPECT_EQ(Store.PendingStart, -1);
    EXPECT_EQ(Store.PendingText, "");

    Store.PendingEnd = 900;
    ASSERT_TRUE(Store.MarkLabel(600, 700));
    EXPECT_EQ(Store.GetLabel(2).Start, 600);
    EXPECT_EQ(Store.GetLabel(2).End, 900);
    EXPECT_EQ(Store.PendingEnd, -1);
}

TEST_F(LabelStoreTest, AChosenNameKeepsItsCase)
{
    const std::string mixed = Folder / "Speaker_A.Lbl";
    Store.SetLabelFile(mixed);
    EXPECT_EQ(Store.GetFileName(), mixed);
    ASSERT_TRUE(Store.AppendLabel("x", 0, 16));
    EXPECT_EQ(Folder.Names(), std::vector<std::string>{"Speaker_A.Lbl"});
}

TEST_F(LabelStoreTest, OpeningWritesTheLabelsShownOnlyIntoAMissingOrEmptyFile)
{
    ASSERT_TRUE(Store.AppendLabel("kept", 16, 32));
    const std::string shown = ReadBytes(Name);

    // Another name that is missing, then one that is empty: both take the labels.
    Store.SetLabelFile(Folder / "missing.lbl");
    EXPECT_EQ(ReadBytes(Folder / "missing.lbl"), shown);
    WriteBytes(Folder / "empty.lbl", "");
    Store.SetLabelFile(Folder / "empty.lbl");
    EXPECT_EQ(ReadBytes(Folder / "empty.lbl"), shown);

    // A name that cannot be opened (here a folder) is left as it is, and the labels stay.
    std::filesystem::create_directory(Folder / "folder.lbl");
    Store.SetLabelFile(Folder / "folder.lbl");
    EXPECT_TRUE(std::filesystem::is_directory(Folder / "folder.lbl"));
    EXPECT_EQ(Store.GetCount(), 1);
    EXPECT_FALSE(Store.AppendLabel("refused", 0, 1));
    EXPECT_EQ(Store.GetCount(), 1);
}

TEST_F(LabelStoreTest, AFileThatCannotBeReadIsNeverOverwritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string old = "1\t2\tsecret\r\n";
    WriteBytes(Name, old);
    std::filesystem::permissions(Name, std::filesystem::perms::none);
    Store.SetLabelFile(Name);
    EXPECT_FALSE(Store.AppendLabel("new", 0, 16));
    std::filesystem::permissions(Name,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadBytes(Name), old);
}

TEST_F(LabelStoreTest, AReadOnlyFolderRefusesTheAppendAndKeepsTheFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into every folder";
    const std::string old = "1\t2\tfirst\r\n";
    WriteBytes(Name, old);
    Store.OpenLabels();
    std::filesystem::permissions(Folder.Path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(Store.AppendLabel("second", 0, 16));
    std::filesystem::permissions(Folder.Path, std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadBytes(Name), old);
    // The label that could not be written is not shown either, so that marking again after
    // the folder is writable adds it once.
    EXPECT_EQ(Store.GetCount(), 1);
    EXPECT_TRUE(Store.AppendLabel("second", 0, 16));
    EXPECT_EQ(Store.GetCount(), 2);
}

TEST_F(LabelStoreTest, AttachingAWaveFollowsItsNameAndClearsThePendingMarks)
{
    const std::string wave = Folder / "Take_1.wav";
    WriteBytes(Folder / "Take_1.lbl", "1\t2\tx\r\n");
    Store.PendingStart = 5;
    Store.PendingText = "old";
    Store.AttachWave(wave);
    EXPECT_EQ(Store.GetFileName(), Folder / "Take_1.lbl");
    EXPECT_EQ(Store.PendingStart, -1);
    EXPECT_EQ(Store.PendingText, "");
    Store.ReadAll();
    EXPECT_EQ(Store.GetCount(), 1);

    // A name chosen for the same wave stays when the wave is attached again.
    const std::string chosen = Folder / "Mine.lbl";
    Store.SetLabelFile(chosen);
    Store.AttachWave(wave);
    EXPECT_EQ(Store.GetFileName(), chosen);
}

} // namespace
} // namespace vk27
