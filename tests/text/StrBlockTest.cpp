/*
 * Checks how text held in memory is cut into lines, and how a text file is loaded once its first
 * line has proved to be the expected signature. Most tests put bytes into a TStrBlock, wrap it in
 * a TStrIn and read until ReadLine gives an empty string. That string marks the end, so a blank
 * line has to arrive as a single space. The loading tests take the same bytes from memory and from
 * a scratch file and expect the same answer, with the signature line removed from the block.
 */
#include "text/StrBlock.h"

#include "tests/ScratchFolder.h"
#include "text/StrDef.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vk27 {
namespace {

using namespace std::string_literals;

// The lines a reader loop sees: ReadLine until the empty string.
std::vector<std::string> LinesOf(IStrIn& reader, std::int32_t length = kStrLineLength)
{
    std::vector<std::string> lines;
    // At least one byte, because line[0] is examined below even if the caller passes a length of
    // 0.
    std::vector<char> line(static_cast<std::size_t>(std::max(length, 1)));
    // The bound turns a reader that fails to reach its end into a failed comparison instead of a
    // test that hangs.
    for (int guard = 0; guard < 10000; ++guard) {
        reader.ReadLine(line.data(), length);
        if (line[0] == '\0')
            break;
        lines.emplace_back(line.data());
    }
    return lines;
}

TRef<IStrIn> ReaderOver(const std::string& bytes)
{
    // The caller keeps no reference to the block, so the reader must hold it for as long as it
    // lives.
    return TRef<IStrIn>(New<TStrIn>(New<TStrBlock>(bytes)));
}

// Text is a std::string so that a row can contain a NUL byte; a plain C string would end there.
struct TLineCase {
    const char* Name;
    std::string Text;
    std::vector<std::string> Lines;
};

// CR, LF, CR LF, NUL and Ctrl-Z (0x1A) each end a line, but Ctrl-Z at the start of a line ends the
// whole text. Trailing spaces are dropped and a trailing tab is not, so the tab in "key=5 \t" also
// protects the space before it. Blanks at the very end, with no line end after them, give no line.
// The Ctrl-Z literal is split in two because "\x1ab" would be read as one longer hex escape.
const TLineCase kLineCases[] = {
    {"cr", "a\rb", {"a", "b"}},
    {"lf", "a\nb", {"a", "b"}},
    {"cr_lf", "a\r\nb\r\n", {"a", "b"}},
    {"nul", "a\0b"s, {"a", "b"}},
    {"ctrl_z_after_text",
     "a\x1a"
     "b",
     {"a", "b"}},
    {"ctrl_z_starts_a_line", "a\r\n\x1a\r\nb", {"a"}},
    {"blank_line_cr_lf", "a\r\n\r\nb", {"a", " ", "b"}},
    {"blank_line_lf", "a\n\nb", {"a", " ", "b"}},
    {"blank_line_cr", "a\r\rb", {"a", " ", "b"}},
    {"blanks_only_line", "a\r\n \t \r\nb", {"a", " ", "b"}},
    {"indent_and_trailing_spaces", "  \tkey=5  \r\n", {"key=5"}},
    {"trailing_tab_stays", "key=5 \t\r\n", {"key=5 \t"}},
    {"blanks_at_the_end", "a\r\n   ", {"a"}},
    {"no_final_line_end", "abc", {"abc"}},
    {"empty", "", {}},
};

class ReadLineTest : public testing::TestWithParam<TLineCase> {};

TEST_P(ReadLineTest, SplitsAtEveryLineEnd)
{
    EXPECT_EQ(LinesOf(*ReaderOver(GetParam().Text)), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(StrIn, ReadLineTest, testing::ValuesIn(kLineCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// The buffer needs one byte for the terminating NUL. What does not fit is skipped rather than
// returned as another line: of 300 characters 255 are kept, and the following read gives "next".
TEST(ReadLine, KeepsTheFirst255CharactersOfALongLine)
{
    struct TCase {
        std::size_t Length;
        std::size_t Kept;
    } const cases[] = {{255, 255}, {256, 255}, {300, 255}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Length);
        std::string text;
        for (std::size_t i = 0; i < c.Length; ++i)
            text += static_cast<char>('a' + i % 26);
        const std::vector<std::string> lines = LinesOf(*ReaderOver(text + "\r\nnext\r\n"));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], text.substr(0, c.Kept));
        EXPECT_EQ(lines[1], "next");
    }
    // The cut comes before trailing spaces are removed.
    const std::string spaced = std::string(250, 'x') + std::string(10, ' ') + "y";
    // The first 255 of these 261 characters are 250 x's and five spaces, which are then trimmed.
    // Trimming first would find the y at the end and keep the spaces.
    EXPECT_EQ(LinesOf(*ReaderOver(spaced)), std::vector<std::string>{std::string(250, 'x')});
}

TEST(ReadLine, SmallBuffersStayInsideThemselves)
{
    // The # marks show whether a call writes beyond the length it was given.
    char line[4] = {'#', '#', '#', '#'};
    TRef<IStrIn> reader = ReaderOver("abcdef\r\n\r\nz");
    // A length of 3 holds two characters and the NUL. The remaining "cdef" is dropped, so the next
    // read meets the blank line.
    EXPECT_STREQ(reader->ReadLine(line, 3), "ab");
    EXPECT_EQ(line[3], '#');
    // Two bytes are just enough for the space that stands for a blank line.
    EXPECT_STREQ(reader->ReadLine(line, 2), " ");
    std::fill(std::begin(line), std::end(line), '#');
    EXPECT_STREQ(reader->ReadLine(line, 1), ""); // the line is consumed all the same
    EXPECT_EQ(line[1], '#');
    EXPECT_EQ(reader->GetPos(), reader->GetSize());
    line[0] = '#';
    // With length 0 there is no room even for the NUL, so the buffer must stay as it was.
    reader->ReadLine(line, 0);
    EXPECT_EQ(line[0], '#');
}

TEST(ReadLine, StopsAtTheEndOfItsRange)
{
    TRef<IStrIn> whole = ReaderOver("abcdef\r\nsecret\r\n");
    TRef<IStrIn> part;
    // The range ends in the middle of the first line, and its end has to act as the end of the
    // text.
    ASSERT_TRUE(whole->SubRange(0, 3, part.Out()));
    EXPECT_EQ(LinesOf(*part), std::vector<std::string>{"abc"});
    EXPECT_EQ(part->GetPos(), 3);

    TRef<IStrIn> middle;
    // "abcdef" and its CR LF take 8 bytes, so 8 to 11 covers "sec". Once that is read, ReadIndent
    // must not look at the "ret" lying beyond the range.
    ASSERT_TRUE(whole->SubRange(8, 11, middle.Out()));
    char indent[8];
    EXPECT_EQ(LinesOf(*middle), std::vector<std::string>{"sec"});
    EXPECT_STREQ(middle->ReadIndent(indent, 8), "");
}

TEST(StrIn, SubRangeAndSetPosClampToTheBlock)
{
    TRef<IStrIn> reader = ReaderOver("0123456789");
    // Start and Stop are each clamped to 0 to 10, so -5 to 3 becomes 0 to 3. A Stop below Start
    // means the end of the block: 5 and 2 give five characters. The two most negative values are
    // in order and both clamp to 0, which leaves an empty range rather than the whole block.
    struct TCase {
        const char* Name;
        std::int32_t Start, Stop, Size;
        const char* FirstLine;
    } const cases[] = {
        {"before_start", -5, 3, 3, "012"},
        {"past_end", 4, 100, 6, "456789"},
        {"stop_below_start_runs_to_the_end", 5, 2, 5, "56789"},
        {"both_past_end", 50, 60, 0, ""},
        {"huge", INT32_MAX, INT32_MAX, 0, ""},
        {"most_negative", INT32_MIN, INT32_MIN + 1, 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRef<IStrIn> sub;
        ASSERT_TRUE(reader->SubRange(c.Start, c.Stop, sub.Out()));
        EXPECT_EQ(sub->GetSize(), c.Size);
        EXPECT_EQ(sub->GetPos(), 0);
        char line[kStrLineLength];
        EXPECT_STREQ(sub->ReadLine(line, kStrLineLength), c.FirstLine);
    }

    // Positions of a sub-range are its own, and its own sub-ranges start from it.
    TRef<IStrIn> sub, subSub;
    ASSERT_TRUE(reader->SubRange(2, 8, sub.Out()));
    // The sub-range begins at 2 in the block. Adding that to a start near INT32_MAX before
    // clamping would overflow, so the clamp has to come first.
    ASSERT_TRUE(sub->SubRange(INT32_MAX - 1, INT32_MAX, subSub.Out()));
    EXPECT_EQ(subSub->GetSize(), 0);
    // The sub-range holds "234567", so 1 to 3 within it is "34".
    ASSERT_TRUE(sub->SubRange(1, 3, subSub.Out()));
    char line[kStrLineLength];
    EXPECT_STREQ(subSub->ReadLine(line, kStrLineLength), "34");
    // Positions clamp to the six characters of the sub-range, not to the ten of the block.
    for (const std::int32_t pos : {-3, INT32_MIN, 100, INT32_MAX}) {
        SCOPED_TRACE(pos);
        sub->SetPos(pos);
        EXPECT_EQ(sub->GetPos(), pos < 0 ? 0 : 6);
    }
    // Position 4 here is position 6 in the block; the line ends at "7" because the range does.
    sub->SetPos(4);
    EXPECT_STREQ(sub->ReadLine(line, kStrLineLength), "67");
    EXPECT_FALSE(sub->SubRange(0, 1, nullptr));
}

TEST(StrIn, EmptyReaderReadsNothing)
{
    // A reader without a block behaves like one over empty text, so callers need no special case.
    TRef<IStrIn> reader(New<TStrIn>(nullptr));
    char line[kStrLineLength] = "x";
    EXPECT_STREQ(reader->ReadLine(line, kStrLineLength), "");
    EXPECT_EQ(reader->GetSize(), 0);
    TRef<IStrIn> sub;
    ASSERT_TRUE(reader->SubRange(0, 10, sub.Out()));
    EXPECT_EQ(sub->GetSize(), 0);
    // For SkipTo, the size of the text means that the end line was not found; here the size is 0.
    EXPECT_EQ(reader->SkipTo(line, "end", kStrLineLength), 0);
}

TEST(StrBlock, ReadBytesClampsAndAdvances)
{
    // ReadBytes takes its position by reference. It first clamps it to 0 to 10, then cuts the
    // count to what is left: from 8, five bytes become "89" and the position moves to 10. From -5
    // it reads three bytes starting at 0. A negative count copies nothing and leaves the position
    // at 4.
    TRef<TStrBlock> block(New<TStrBlock>("0123456789"));
    struct TCase {
        std::int32_t Pos, Count;
        const char* Bytes;
        std::int32_t PosAfter;
    } const cases[] = {{-5, 3, "012", 3},
                       {8, 5, "89", 10},
                       {50, 2, "", 10},
                       {4, -1, "", 4},
                       {0, INT32_MAX, "0123456789", 10}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pos);
        // Sixteen bytes hold the whole ten-byte block, so the INT32_MAX row depends on the count
        // being cut.
        char bytes[16] = {};
        std::int32_t pos = c.Pos;
        const std::int32_t copied = block->ReadBytes(bytes, c.Count, pos);
        EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(copied)), c.Bytes);
        EXPECT_EQ(pos, c.PosAfter);
    }
}

TEST(StrBlock, AppendedTextsReadBackOneLineEach)
{
    TRef<TStrBlock> block(New<TStrBlock>());
    const std::vector<std::string> texts = {"OpenWave=a.wav", "", "  CH=3", std::string(2000, 'z'),
                                            std::string(300, 'q')};
    std::int32_t expectedSize = 0;
    for (const std::string& text : texts) {
        ASSERT_TRUE(block->AppendText(text.data(), static_cast<std::int32_t>(text.size())));
        // Each text takes one more byte for its line end, and an empty text takes that byte alone.
        // The five texts come to 15 + 1 + 7 + 2001 + 301 = 2325 bytes.
        expectedSize += static_cast<std::int32_t>(text.size()) + 1;
        EXPECT_EQ(block->GetSize(), expectedSize);
    }
    TRef<IStrIn> reader(New<TStrIn>(block.Get()));
    // Large enough for the 2000-character text, which a buffer of kStrLineLength would cut.
    std::vector<char> line(4096);
    std::vector<std::string> lines;
    while (reader->ReadLine(line.data(), 4096)[0] != '\0')
        lines.emplace_back(line.data());
    EXPECT_EQ(lines, (std::vector<std::string>{"OpenWave=a.wav", " ", "CH=3", texts[3], texts[4]}));

    // A refused append must leave the block as it was, which the unchanged size shows.
    EXPECT_FALSE(block->AppendText("x", -1));
    EXPECT_FALSE(block->AppendText(nullptr, 3));
    EXPECT_EQ(block->GetSize(), expectedSize);
}

struct TSignatureCase {
    const char* Name;
    std::string Bytes;
    bool Recognised;
    std::string Body;
};

// The first line must equal the signature once trailing spaces are removed; a tab is not removed,
// so it counts as an extra character. Something must follow the line end: one blank line is
// enough, nothing at all is refused. Body starts right after the line end, and the bytes behind it
// are kept unchanged.
const TSignatureCase kSignatureCases[] = {
    {"cr_lf", "VK27PresetList\r\nx=1\r\n", true, "x=1\r\n"},
    {"lf", "VK27PresetList\nx", true, "x"},
    {"cr", "VK27PresetList\rx", true, "x"},
    {"trailing_spaces_as_read", "VK27PresetList   \r\nx", true, "x"},
    {"only_a_blank_line_after", "VK27PresetList\r\n\r\n", true, "\r\n"},
    {"nothing_after", "VK27PresetList\r\n", false, ""},
    {"no_line_end", "VK27PresetList", false, ""},
    {"extra_characters", "VK27PresetListX\r\nx", false, ""},
    {"extra_word_after_spaces", "VK27PresetList  extra\r\nx", false, ""},
    {"extra_after_tab", "VK27PresetList\t\r\nx", false, ""},
    {"other_case", "vk27presetlist\r\nx", false, ""},
    {"shorter", "VK27Preset\r\nx", false, ""},
    {"ctrl_z_first", "\x1aVK27PresetList\r\nx", false, ""},
    {"empty", "", false, ""},
};

class SignatureTest : public testing::TestWithParam<TSignatureCase> {};

TEST_P(SignatureTest, RecognisesOnlyTheWholeFirstLine)
{
    const TSignatureCase& c = GetParam();
    TRef<TStrBlock> block = LoadStrBlockFromMemory(c.Bytes, "VK27PresetList");
    // An assertion that stops the test, as the lines below use the block if there is one.
    ASSERT_EQ(static_cast<bool>(block), c.Recognised);
    if (block) {
        EXPECT_EQ(std::string(block->GetText(), static_cast<std::size_t>(block->GetSize())), c.Body);
    }

    // The file gives the same answer as its bytes.
    TScratchFolder folder;
    WriteBytes(folder / "list.txt", c.Bytes);
    TRef<TStrBlock> fromFile = LoadStrBlock(folder / "list.txt", "VK27PresetList");
    ASSERT_EQ(static_cast<bool>(fromFile), c.Recognised);
    if (fromFile) {
        EXPECT_EQ(std::string(fromFile->GetText(), static_cast<std::size_t>(fromFile->GetSize())), c.Body);
    }
}

INSTANTIATE_TEST_SUITE_P(StrBlock, SignatureTest, testing::ValuesIn(kSignatureCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(LoadStrBlock, ReadsLargeFilesWholeAndRefusesWhatIsNoFile)
{
    TScratchFolder folder;
    std::string body;
    for (int i = 0; body.size() < 20000; ++i)
        body += "key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    WriteBytes(folder / "big.txt", "VK27WaveList\r\n" + body);
    TRef<TStrBlock> block = LoadStrBlock(folder / "big.txt", "VK27WaveList");
    ASSERT_TRUE(block);
    EXPECT_EQ(std::string(block->GetText(), static_cast<std::size_t>(block->GetSize())), body);

    // A first line longer than any signature line could be is not read further.
    WriteBytes(folder / "long.txt", "VK27WaveList" + std::string(5000, ' ') + "\r\nx");
    // The 5000 spaces would be trimmed and the signature would then match, so it is the length of
    // the line that gets it refused.
    EXPECT_FALSE(LoadStrBlock(folder / "long.txt", "VK27WaveList"));
    EXPECT_FALSE(LoadStrBlock(folder / "missing.txt", "VK27WaveList"));
    EXPECT_FALSE(LoadStrBlock(folder.Path.string(), "VK27WaveList"));
    // A FIFO would block a plain read for ever.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so the refusal
    // has to come without waiting.
    EXPECT_FALSE(LoadStrBlock(folder / "fifo", "VK27WaveList"));
    EXPECT_FALSE(OpenStrIn(folder / "missing.txt", "VK27WaveList"));
}

// The same file is loaded through two descriptors. The readable one succeeds, so the first refusal
// comes from the read error and not from the contents.
TEST(LoadStrBlock, AReadErrorGivesNothing)
{
    TScratchFolder folder;
    const std::string name = folder / "list.txt";
    WriteBytes(name, "VK27PresetList\r\nx=1\r\n");
    // Open for writing only: every read of it fails (EBADF).
    const int fd = open(name.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(LoadStrBlockFromFile(fd, "VK27PresetList"));
    close(fd);
    const int readable = open(name.c_str(), O_RDONLY);
    ASSERT_GE(readable, 0);
    EXPECT_TRUE(LoadStrBlockFromFile(readable, "VK27PresetList"));
    close(readable);
}

// Block sizes and positions are std::int32_t, and a file of 2^31 + 16 bytes is past what they can
// hold.
TEST(LoadStrBlock, RefusesFilesPast2GiB)
{
    TScratchFolder folder;
    const std::string name = folder / "huge.txt";
    WriteBytes(name, "VK27PresetList\r\nx=1\r\n");
    // Sparse: no disk space is used.
    ASSERT_EQ(truncate(name.c_str(), (std::int64_t{1} << 31) + 16), 0);
    EXPECT_FALSE(LoadStrBlock(name, "VK27PresetList"));
    // Cut to 64 bytes, the file has its 21 bytes of text followed by zeros, and it loads again.
    // That shows the size alone caused the refusal.
    ASSERT_EQ(truncate(name.c_str(), 64), 0);
    EXPECT_TRUE(LoadStrBlock(name, "VK27PresetList"));
}

} // namespace
} // namespace vk27
