// vk27-cli labels: a TextGrid written by praat to labels and back, a TextGrid of ours read by
// praat itself (when it is installed), the Audacity label track, and every loss named.
#include "shell/cli/CliLabels.h"

#include "plots/TextGrid.h"
#include "tests/ScratchFolder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

std::string PraatFixture()
{
    return std::string(VK27_PLOTS_FIXTURES) + "/praat_words.TextGrid";
}

// gtest builds a new fixture object for each test, so Folder is constructed anew and a test finds
// only the files it wrote itself. Apart from the two parser tests, the tests here go through Run,
// the way a command line would.
class CliLabelsTest : public testing::Test {
protected:
    // Code is 0 when everything was carried over, 1 when something was lost or a file failed, and
    // 2 when the arguments make no valid call.
    struct TRun {
        int Code;
        std::string Err;
    };
    // Arguments come without the program name or the word "labels". What the command writes to its
    // normal output is dropped; the tests judge the exit code, the error text and the files.
    TRun Run(std::vector<std::string> args)
    {
        // The views point into the strings of args. Taking args by value keeps those strings alive
        // until RunLabels has returned.
        std::vector<std::string_view> views(args.begin(), args.end());
        std::ostringstream out, err;
        const int code = RunLabels(views, out, err);
        return {code, err.str()};
    }
    std::string Path(const std::string& name) { return Folder / name; }

    TScratchFolder Folder;
};

TEST(TextGrid, ReadsBothTiersOfPraatsFile)
{
    TTextGrid grid;
    std::string error;
    // ASSERT rather than EXPECT, because the lines below index into tiers that a failed parse
    // would not have filled.
    ASSERT_TRUE(ParseTextGrid(ReadBytes(PraatFixture()), grid, error)) << error;
    EXPECT_DOUBLE_EQ(grid.End, 2.5);
    ASSERT_EQ(grid.Tiers.size(), 2u);
    const TGridTier& words = grid.Tiers[0];
    EXPECT_EQ(words.Name, "words");
    EXPECT_TRUE(words.Intervals);
    ASSERT_EQ(words.Items.size(), 5u);
    // Six decimals of a second are three decimals of a millisecond, so this end fits a label line
    // exactly, as 2123.456.
    EXPECT_DOUBLE_EQ(words.Items[3].End, 2.123456);
    // A TextGrid writes a quote inside a text as two quotes; the parser has to give back one of
    // each pair and go on to the real end of the text.
    EXPECT_EQ(words.Items[2].Text, "say \"größer\"");
    const TGridTier& events = grid.Tiers[1];
    // A point tier uses the same item type, with the time of the point in Start.
    EXPECT_FALSE(events.Intervals);
    ASSERT_EQ(events.Items.size(), 2u);
    EXPECT_DOUBLE_EQ(events.Items[1].Start, 1.75);
    EXPECT_EQ(events.Items[1].Text, "breath");
}

TEST(TextGrid, RefusesTextThatIsNoTextGridOrDoesNotHoldTogether)
{
    // The values follow one order: file type, class, start, end, <exists>, number of tiers, then
    // for each tier its class, name, start, end, number of items and the items. Each text breaks
    // one step of it; "1 2 0 1 \"x\"", for instance, announces two intervals and gives one.
    const char* const texts[] = {
        "",
        "File type = \"ooTextFile\"\nObject class = \"Pitch 1\"\n",
        // A count far beyond what the text can hold, and one that is no whole number.
        "\"ooTextFile\" \"TextGrid\" 0 1 <exists> 99999999",
        "\"ooTextFile\" \"TextGrid\" 0 1 <exists> 1.5",
        // An interval tier whose item ends before it starts, or runs out of values.
        "\"ooTextFile\" \"TextGrid\" 0 1 <exists> 1 \"IntervalTier\" \"w\" 0 1 1 0.5 0.25 \"x\"",
        "\"ooTextFile\" \"TextGrid\" 0 1 <exists> 1 \"IntervalTier\" \"w\" 0 1 2 0 1 \"x\"",
        "\"ooTextFile\" \"TextGrid\" 0 1 <exists> 1 \"IntervalTier\" \"w\" 0 1 1 0 1 \"no end",
        "\"ooTextFile\" \"TextGrid\" 0 1 <exists> 1 \"Other\" \"w\" 0 1 0",
        "\"ooTextFile\" \"TextGrid\" nan 1 <exists> 0",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Both are made anew for each text, so an error left by the text before cannot pass for
        // this one's.
        TTextGrid grid;
        std::string error;
        EXPECT_FALSE(ParseTextGrid(text, grid, error));
        EXPECT_FALSE(error.empty());
    }
    // The short text format is the same values without their names.
    TTextGrid grid;
    std::string error;
    // The first three bytes are a UTF-8 byte order mark, which must be skipped before the first
    // value. The rest is one point tier named "p" from 0 to 1 with one point, "a" at 0.5.
    ASSERT_TRUE(ParseTextGrid(
        "\xEF\xBB\xBF\"ooTextFile\"\n\"TextGrid\"\n0\n1\n<exists>\n1\n\"TextTier\"\n\"p\"\n0\n1\n1\n"
        "0.5\n\"a\"\n",
        grid, error))
        << error;
    ASSERT_EQ(grid.Tiers.size(), 1u);
    EXPECT_EQ(grid.Tiers[0].Items[0].Text, "a");
}

TEST_F(CliLabelsTest, PraatsIntervalsBecomeLabelsAndComeBackTheSame)
{
    // The option comes first in this direction, then the TextGrid and the label file. The other
    // direction names the label file first, then the option and its target.
    const TRun from = Run({"--from-textgrid", PraatFixture(), Path("words.lbl")});
    // The second tier cannot come along, and says so.
    EXPECT_EQ(from.Code, 1);
    EXPECT_NE(from.Err.find("tier 2 \"events\" left out"), std::string::npos) << from.Err;
    // Seconds become milliseconds with three decimals: 0.25 to 0.8125 reads 250.000 to 812.500.
    // The tier has five intervals but only three lines come out, because the empty ones at its two
    // ends are gaps and not labels.
    EXPECT_EQ(ReadBytes(Path("words.lbl")), "   250.000\t  812.500\thello\r\n"
                                            "   812.500\t 1500.000\tsay \"größer\"\r\n"
                                            "  1500.000\t 2123.456\tworld\r\n");

    // On the way back nothing is lost, so the code is 0 and the error text stays empty. The gap
    // from 0 to 0.25 s has to come back as an empty interval, since the intervals of a tier join
    // without holes.
    const TRun to = Run({Path("words.lbl"), "--to-textgrid", Path("back.TextGrid")});
    EXPECT_EQ(to.Code, 0) << to.Err;
    EXPECT_EQ(to.Err, "");
    TTextGrid praat;
    TTextGrid back;
    std::string error;
    ASSERT_TRUE(ParseTextGrid(ReadBytes(PraatFixture()), praat, error));
    ASSERT_TRUE(ParseTextGrid(ReadBytes(Path("back.TextGrid")), back, error)) << error;
    ASSERT_EQ(back.Tiers.size(), 1u);
    const std::vector<TGridItem>& want = praat.Tiers[0].Items;
    const std::vector<TGridItem>& got = back.Tiers[0].Items;
    // Every interval of praat's, the empty ones too, except the last gap: a label file does
    // not know how long the recording goes on after its last label.
    ASSERT_EQ(got.size(), want.size() - 1);
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The times went from seconds to decimal milliseconds and back, so their last bits may
        // differ. A label line resolves 0.001 ms, which is 1e-6 s, so this tolerance still catches
        // one wrong digit.
        EXPECT_NEAR(got[i].Start, want[i].Start, 1e-9);
        EXPECT_NEAR(got[i].End, want[i].End, 1e-9);
        EXPECT_EQ(got[i].Text, want[i].Text);
    }
}

TEST_F(CliLabelsTest, PointsBecomeLabelsOfNoLengthAndAPointTier)
{
    // The second point has no text. Unlike an empty interval it is no gap, so it must survive as a
    // label.
    WriteBytes(Path("points.TextGrid"), "\"ooTextFile\" \"TextGrid\" 0 3 <exists> 1 \"TextTier\" \"p\" 0 3 2 "
                                        "0.5 \"click\" 2.25 \"\"");
    EXPECT_EQ(Run({"--from-textgrid", Path("points.TextGrid"), Path("points.lbl")}).Code, 0);
    // A point has one time, which is written as both start and end: 0.5 s gives 500.000 twice.
    EXPECT_EQ(ReadBytes(Path("points.lbl")), "   500.000\t  500.000\tclick\r\n  2250.000\t 2250.000\t\r\n");
    EXPECT_EQ(Run({Path("points.lbl"), "--to-textgrid", Path("points2.TextGrid")}).Code, 0);
    TTextGrid grid;
    std::string error;
    ASSERT_TRUE(ParseTextGrid(ReadBytes(Path("points2.TextGrid")), grid, error)) << error;
    ASSERT_EQ(grid.Tiers.size(), 1u);
    // Labels that all have no length are turned into a point tier, since an interval needs an end
    // after its start.
    EXPECT_FALSE(grid.Tiers[0].Intervals);
    ASSERT_EQ(grid.Tiers[0].Items.size(), 2u);
    EXPECT_DOUBLE_EQ(grid.Tiers[0].Items[1].Start, 2.25);
}

TEST_F(CliLabelsTest, WhatALabelFileCannotHoldIsNamedAndLeftOut)
{
    const std::string longText(50, 'x');
    // The string has 47 characters in 94 bytes; a limit counted in bytes would cut it, and one
    // counted in characters must not.
    std::string fortySeven;
    for (int i = 0; i < 47; ++i)
        fortySeven += "ä";
    // A line end inside the quotes is valid in a TextGrid, so it reaches the label writer, where
    // it would split one label into two lines.
    WriteBytes(Path("lossy.TextGrid"),
               "\"ooTextFile\" \"TextGrid\" 0 3 <exists> 1 \"IntervalTier\" \"w\" 0 3 3 "
               "0 1 \"" +
                   longText + "\" 1 2 \"two\nlines\" 2 3 \"" + fortySeven + "\"");
    const TRun run = Run({"--from-textgrid", Path("lossy.TextGrid"), Path("lossy.lbl")});
    // The code is 1 although the file is written: it reports a loss, not that the conversion was
    // given up.
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Err.find("interval 1: text cut to 47 characters"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("interval 2: line ends and control characters left out"), std::string::npos);
    // 47 characters of two bytes each are not too many.
    EXPECT_EQ(run.Err.find("interval 3"), std::string::npos);
    std::vector<TLabelLine> labels;
    ASSERT_TRUE(ReadLabelFile(Path("lossy.lbl"), labels));
    // A label whose text was cut or cleaned still keeps its place, so all three intervals arrive.
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].Text, std::string(47, 'x'));
    EXPECT_EQ(labels[1].Text, "twolines");
    EXPECT_EQ(labels[2].Text, fortySeven);
}

TEST_F(CliLabelsTest, OverlappingLabelsKeepOnlyTheirStartsAndSaySo)
{
    // The labels share 50 to 100 ms, which two intervals of one tier cannot do. The third line has
    // no times at all.
    WriteBytes(Path("overlap.lbl"), "0\t100\ta\r\n50\t150\tb\r\nnot a label\r\n");
    const TRun run = Run({Path("overlap.lbl"), "--to-textgrid", Path("overlap.TextGrid")});
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Err.find("line 3 could not be read"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("without its end"), std::string::npos);
    TTextGrid grid;
    std::string error;
    ASSERT_TRUE(ParseTextGrid(ReadBytes(Path("overlap.TextGrid")), grid, error)) << error;
    // The overlap turns the whole tier into points, so "a" loses its end as well as "b".
    EXPECT_FALSE(grid.Tiers[0].Intervals);
    // The unreadable line is left out; it does not appear as a point at time 0.
    ASSERT_EQ(grid.Tiers[0].Items.size(), 2u);
    EXPECT_DOUBLE_EQ(grid.Tiers[0].Items[1].Start, 0.05);
}

TEST_F(CliLabelsTest, AudacityGetsSecondsAndTheTextAsUtf8)
{
    // F6 and DF are ö and ß in Latin-1 and do not form valid UTF-8 here. The literal is split
    // after \xDF because the "e" that follows is a hex digit and would become part of the escape.
    WriteBytes(Path("a.lbl"), "   250.000\t  812.500\thello\r\n  1500.000\t 2123.456\tgr\xF6\xDF"
                              "er\r\n");
    EXPECT_EQ(Run({Path("a.lbl"), "--to-audacity", Path("a.txt")}).Code, 0);
    // An old file's Latin-1 letters become UTF-8.
    EXPECT_EQ(ReadBytes(Path("a.txt")), "0.250000\t0.812500\thello\r\n1.500000\t2.123456\tgröß"
                                        "er\r\n");
}

TEST_F(CliLabelsTest, WrongCallsAndFilesThatCannotBeRead)
{
    // In turn: no target, two targets, and an input without an output. The files named do not
    // exist either, yet the code is 2 and not 1, so it is the form of the call that is refused.
    EXPECT_EQ(Run({Path("a.lbl")}).Code, 2);
    EXPECT_EQ(Run({Path("a.lbl"), "--to-textgrid", "x", "--to-audacity", "y"}).Code, 2);
    EXPECT_EQ(Run({"--from-textgrid", Path("missing.TextGrid")}).Code, 2);
    // The same missing file in a complete call gives 1, with the reason in the error text.
    const TRun missing = Run({"--from-textgrid", Path("missing.TextGrid"), Path("out.lbl")});
    EXPECT_EQ(missing.Code, 1);
    EXPECT_NE(missing.Err.find("cannot be read"), std::string::npos);
    // The first line is right, but the object class that should follow is not there.
    WriteBytes(Path("bad.TextGrid"), "File type = \"ooTextFile\"\n");
    const TRun bad = Run({"--from-textgrid", Path("bad.TextGrid"), Path("out.lbl")});
    EXPECT_EQ(bad.Code, 1);
    EXPECT_NE(bad.Err.find("no TextGrid"), std::string::npos) << bad.Err;
    const TRun unwritable = Run({PraatFixture(), "--to-audacity", Path("no/such/folder/a.txt")});
    EXPECT_EQ(unwritable.Code, 1);
}

// Praat itself reads the TextGrid we write and lists the same times and texts.
TEST_F(CliLabelsTest, PraatReadsOurTextGrid)
{
    // The shell's exit status is 0 only when it finds a praat on the path; without one the test is
    // skipped and does not fail.
    if (std::system("command -v praat >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "praat is not installed";
    // The hole between 812.5 and 900 ms is deliberate. With the one before 250 ms it makes two
    // empty intervals, so praat must list four intervals for two labels.
    WriteBytes(Path("ours.lbl"), "   250.000\t  812.500\thello\r\n   900.000\t 1500.250\tsay \"größer\"\r\n");
    ASSERT_EQ(Run({Path("ours.lbl"), "--to-textgrid", Path("ours.TextGrid")}).Code, 0);
    // praat writes UTF-16 for text outside ASCII unless told otherwise.
    WriteBytes(Path("list.praat"), "Text writing preferences: \"UTF-8\"\ngrid = Read from file: \"" +
                                       Path("ours.TextGrid") +
                                       "\"\n"
                                       "n = Get number of intervals: 1\n"
                                       "for i to n\n"
                                       "    t1 = Get start time of interval: 1, i\n"
                                       "    t2 = Get end time of interval: 1, i\n"
                                       "    text$ = Get label of interval: 1, i\n"
                                       "    appendFileLine: \"" +
                                       Path("list.txt") +
                                       "\", fixed$ (t1, 6), tab$, fixed$ (t2, 6), tab$, text$\n"
                                       "endfor\n");
    // With --run praat executes the script without opening its windows. The script appends to
    // list.txt, which does not exist yet in the new folder.
    ASSERT_EQ(std::system(("praat --run '" + Path("list.praat") + "' >/dev/null 2>&1").c_str()), 0);
    // praat writes a zero as "0" whatever the decimals.
    EXPECT_EQ(ReadBytes(Path("list.txt")), "0\t0.250000\t\n"
                                           "0.250000\t0.812500\thello\n"
                                           "0.812500\t0.900000\t\n"
                                           "0.900000\t1.500250\tsay \"größer\"\n");
}

} // namespace
} // namespace vk27
