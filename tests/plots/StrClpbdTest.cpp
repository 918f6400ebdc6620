// The clipboard block, the column equaliser and the tabbed-text drawing.
#include "plots/StrClpbd.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

// Feeds small literal texts to three separate pieces of text handling and compares the results
// exactly. The clipboard collector takes lines one by one and then gives up its block, which
// TextOf strips of the closing terminator so that the rest compares as a string. The tab equaliser
// has to measure before it pads, since the column widths it pads to come from the measured texts.
// The tabbed-text routine draws into a recorder that keeps the text and position of each call.
std::string TextOf(const std::vector<char>& block)
{
    EXPECT_FALSE(block.empty());
    EXPECT_EQ(block.back(), '\0');
    return std::string(block.data(), block.size() - 1);
}

TEST(StrOutClipboard, LinesEndInCrLfAndTheBlockIsCutToThem)
{
    TStrOutClipboard out;
    ASSERT_TRUE(out.AddLine("a\tb"));
    ASSERT_TRUE(out.AddLine(""));
    ASSERT_TRUE(out.AddLine("c"));
    EXPECT_EQ(out.GetCapacity(), TStrOutClipboard::kBlockStep);
    const std::vector<char> block = out.TakeBlock();
    // Three lines of 3, 0 and 1 characters, each with CR LF, make 10 bytes; the terminator is the
    // eleventh.
    EXPECT_EQ(block.size(), 11u);
    EXPECT_EQ(TextOf(block), "a\tb\r\n\r\nc\r\n");
    // Handed over: the collector starts again empty.
    EXPECT_EQ(out.GetCapacity(), 0);
    EXPECT_TRUE(out.TakeBlock().empty());
}

TEST(StrOutClipboard, EmptyCollectionHandsOverNoBlock)
{
    TStrOutClipboard out;
    EXPECT_TRUE(out.TakeBlock().empty());
}

TEST(StrOutClipboard, LongLinesGrowTheBlockUntilTheyFit)
{
    // Lines around and far past one step: one step of growth would write past the block.
    const std::string first(4093, 'x'); // with CR LF and the terminator exactly one step
    const std::string second(10000, 'y');
    TStrOutClipboard out;
    ASSERT_TRUE(out.AddLine(first));
    EXPECT_EQ(out.GetCapacity(), 4096);
    ASSERT_TRUE(out.AddLine(second));
    // The second line overwrites the first one's terminator, hence 4095 and not 4096. Three steps
    // would hold 12288 of the 14098 bytes.
    EXPECT_EQ(out.GetCapacity(), 4 * 4096); // 4095 + 10003 bytes need four steps
    EXPECT_EQ(TextOf(out.TakeBlock()), first + "\r\n" + second + "\r\n");
}

struct TPadCase {
    const char* Name;
    std::vector<std::string> Measured;
    std::string Text;
    std::string Padded;
};

// A field counts towards its column's width only if a tab follows it. In the CR row, a and dddd
// share column one (width 4) and bbb sets column two (width 3), while c and e end their lines and
// count for nothing.
const TPadCase kPadCases[] = {
    {"first_fields_of_one_and_two", {"a\tlast\r\n", "bb\tlast\r\n"}, "a\tx\r\nbb\ty", "a \tx\r\nbb\ty"},
    {"last_field_takes_no_part", {"a\tvery long last field"}, "a\tz", "a\tz"},
    {"lf_is_not_counted", {"\nab\tc"}, "a\tb", "a \tb"},
    {"cr_restarts_the_columns", {"a\tbbb\tc\rdddd\te"}, "x\ty\tz", "x   \ty  \tz"},
    {"unknown_column_is_not_padded", {"ab\tc"}, "a\tb\tc", "a \tb\tc"},
    {"pieces_measured_together", {"S: 1\t2", "Channel 1: 3\t4"}, "S: 1\t2", "S: 1        \t2"},
};

class EqualizeTabsPad : public testing::TestWithParam<TPadCase> {};

TEST_P(EqualizeTabsPad, ColumnsLineUp)
{
    TEqualizeTabs tabs;
    for (const std::string& text : GetParam().Measured)
        tabs.Measure(text);
    EXPECT_EQ(tabs.Pad(GetParam().Text), GetParam().Padded);
    char buffer[256];
    EXPECT_STREQ(tabs.Pad(GetParam().Text, buffer, sizeof buffer), GetParam().Padded.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, EqualizeTabsPad, testing::ValuesIn(kPadCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(EqualizeTabs, ColumnsBeyondTheLastKnownAreNotPadded)
{
    // 300 fields of "ab" measured; the 300 fields of "a" padded: the first 256 get a blank.
    std::string measured;
    std::string text;
    for (int i = 0; i < 300; ++i) {
        measured += "ab\t";
        text += "a\t";
    }
    TEqualizeTabs tabs;
    tabs.Measure(measured);
    EXPECT_EQ(tabs.GetColumnCount(), TEqualizeTabs::kMaxColumns);
    std::string expected;
    for (int i = 0; i < 300; ++i)
        expected += i < 256 ? "a \t" : "a\t";
    EXPECT_EQ(tabs.Pad(text), expected);
    tabs.Reset();
    EXPECT_EQ(tabs.Pad(text), text);
}

TEST(EqualizeTabs, PadStopsAtTheBufferSize)
{
    TEqualizeTabs tabs;
    tabs.Measure("abcd\tx");
    char buffer[5] = {'#', '#', '#', '#', '#'};
    // The full result would be a, three blanks, the tab and b. A size of 4 leaves room for three
    // characters and the terminator, and buffer[4] lies just past it as a guard.
    EXPECT_STREQ(tabs.Pad("a\tb", buffer, 4), "a  ");
    EXPECT_EQ(buffer[4], '#');
    EXPECT_STREQ(tabs.Pad("a\tb", buffer, 1), "");
}

struct TTextOut {
    struct TCall {
        std::string Text;
        std::int32_t X, Y;
        bool operator==(const TCall&) const = default;
    };
    void TextOut(std::string_view text, std::int32_t x, std::int32_t y)
    {
        Calls.push_back({std::string(text), x, y});
    }
    std::vector<TCall> Calls;
};

TEST(DrawTabbedText, TabsStepByTheTabWidthAndCrStartsALine)
{
    TTextOut draw;
    std::int32_t x = 10;
    std::int32_t y = 100;
    DrawTabbedText(draw, x, y, "a\tbb\t\tc\r\nd", 50, 12);
    // Each tab adds 50 to x, so the two after bb lead from 60 to 160. The CR returns x to 10 and
    // adds 12 to y; the LF is not drawn.
    const std::vector<TTextOut::TCall> expected = {
        {"a", 10, 100}, {"bb", 60, 100}, {"c", 160, 100}, {"d", 10, 112}};
    EXPECT_EQ(draw.Calls, expected);
    EXPECT_EQ(x, 10);
    // The unfinished line d is ended as well: 100 plus two lines of 12.
    EXPECT_EQ(y, 124);
    // A text that ends with its CR ends one line, not two.
    DrawTabbedText(draw, x, y, "e\r", 50, 12);
    EXPECT_EQ(y, 136);
}

} // namespace
} // namespace vk27
