/*
 * Checks how a reader is divided into named sections and how the lines inside are matched against
 * keys. A test reads the heading line itself and then calls ReadSection, which returns a reader
 * over the body and moves the parent past the end line. The two then advance independently, which
 * is what lets sections nest. The later tests cover key matching, the end-line search, the
 * numbered list of readers and opening text from memory.
 */
#include "text/StrDef.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

TRef<IStrIn> ReaderOver(const std::string& bytes)
{
    return TRef<IStrIn>(New<TStrIn>(New<TStrBlock>(bytes)));
}

// Returns a copy, because the line buffer is gone when the function returns.
std::string NextLine(IStrIn& reader)
{
    char line[kStrLineLength];
    return reader.ReadLine(line, kStrLineLength);
}

std::vector<std::string> LinesOf(IStrIn& reader)
{
    std::vector<std::string> lines;
    // An empty string means the end of the range. Blank lines come back as " " and so do not stop
    // the loop.
    for (std::string line = NextLine(reader); !line.empty(); line = NextLine(reader))
        lines.push_back(line);
    return lines;
}

using TLines = std::vector<std::string>;

TEST(ReadSection, CutsTheBodyAndLeavesTheParentAfterTheEndLine)
{
    TRef<IStrIn> reader = ReaderOver("head\r\npreset:a\r\n  x=1\r\n\r\n  y=2\r\n  end_preset\r\nafter\r\n");
    EXPECT_EQ(NextLine(*reader), "head");
    EXPECT_EQ(NextLine(*reader), "preset:a");
    // The section starts at the parent's current position, so the heading must have been read
    // before this call.
    TRef<IStrIn> section = ReadSection(*reader, "end_preset");
    ASSERT_TRUE(section);
    // A blank line inside the section does not end the loop over it.
    EXPECT_EQ(LinesOf(*section), (TLines{"x=1", " ", "y=2"}));
    EXPECT_EQ(LinesOf(*reader), TLines{"after"});
    // The body is the section's own range: rewinding it rereads only the body.
    section->SetPos(0);
    EXPECT_EQ(NextLine(*section), "x=1");
}

TEST(ReadSection, OtherNamesNestAndTheSameNameClosesAtItsFirstEndLine)
{
    TRef<IStrIn> nested = ReaderOver("outer\r\n inner\r\n  v=1\r\n end_inner\r\n w=2\r\nend_outer\r\nz\r\n");
    EXPECT_EQ(NextLine(*nested), "outer");
    TRef<IStrIn> outer = ReadSection(*nested, "end_outer");
    EXPECT_EQ(NextLine(*outer), "inner");
    TRef<IStrIn> inner = ReadSection(*outer, "end_inner");
    EXPECT_EQ(LinesOf(*inner), TLines{"v=1"});
    EXPECT_EQ(LinesOf(*outer), TLines{"w=2"});
    EXPECT_EQ(LinesOf(*nested), TLines{"z"});

    TRef<IStrIn> same =
        ReaderOver("preset:a\r\n preset:b\r\n  v=1\r\n end_preset\r\n w=2\r\nend_preset\r\nz");
    EXPECT_EQ(NextLine(*same), "preset:a");
    // The search takes the first "end_preset" it meets and keeps no count of openings. The end of
    // preset:b therefore closes preset:a, and the second end line is left to the parent as
    // ordinary text.
    TRef<IStrIn> first = ReadSection(*same, "end_preset");
    EXPECT_EQ(LinesOf(*first), (TLines{"preset:b", "v=1"}));
    EXPECT_EQ(LinesOf(*same), (TLines{"w=2", "end_preset", "z"}));
}

TEST(ReadSection, WithoutItsEndLineRunsToTheEndOfTheEnclosingRange)
{
    TRef<IStrIn> whole = ReaderOver("preset:a\r\n x=1\r\n y=2");
    EXPECT_EQ(NextLine(*whole), "preset:a");
    TRef<IStrIn> section = ReadSection(*whole, "end_preset");
    EXPECT_EQ(LinesOf(*section), (TLines{"x=1", "y=2"}));
    // With no end line found, the section takes all that is left and the parent has nothing more
    // to read.
    EXPECT_EQ(whole->GetPos(), whole->GetSize());
    EXPECT_EQ(NextLine(*whole), "");

    // Inside a section, an unclosed inner one stops where the outer one ends.
    TRef<IStrIn> reader = ReaderOver("outer\r\ninner\r\n v=1\r\nend_outer\r\nbeyond\r\n");
    EXPECT_EQ(NextLine(*reader), "outer");
    TRef<IStrIn> outer = ReadSection(*reader, "end_outer");
    EXPECT_EQ(NextLine(*outer), "inner");
    // The search for "end_inner" is confined to the range of outer. Running to the end therefore
    // uses up outer but leaves "beyond" to the top reader.
    TRef<IStrIn> inner = ReadSection(*outer, "end_inner");
    EXPECT_EQ(LinesOf(*inner), TLines{"v=1"});
    EXPECT_EQ(NextLine(*outer), "");
    EXPECT_EQ(LinesOf(*reader), TLines{"beyond"});
}

// No end line exists, so the section reaches to the end of the text, yet reading stops at the
// Ctrl-Z line and b=2 is not seen.
TEST(ReadSection, ACtrlZLineEndsItLikeTheEnd)
{
    TRef<IStrIn> reader = ReaderOver("F0Wnd\r\n a=1\r\n\x1a\r\n b=2\r\n");
    EXPECT_EQ(NextLine(*reader), "F0Wnd");
    TRef<IStrIn> section = ReadSection(*reader, "end_F0Wnd");
    EXPECT_EQ(LinesOf(*section), TLines{"a=1"});
}

TEST(KeySyntax, IndentIsFreeAndTheKeyMustTouchItsEqualsSign)
{
    TRef<IStrIn> reader = ReaderOver("  \tkey=5  \r\n  key =5  \r\n");
    char indent[kStrLineLength];
    EXPECT_STREQ(reader->ReadIndent(indent, kStrLineLength), "  \t");
    // Reading after ReadIndent still gives the whole line, now without its indent and trailing
    // spaces.
    std::string line = NextLine(*reader);
    std::int32_t value = 0;
    EXPECT_TRUE(MatchInt(line.c_str(), "key=", value));
    EXPECT_EQ(value, 5);
    // The indent is gone here too, but "key =5" does not begin with "key=".
    line = NextLine(*reader);
    value = 0;
    EXPECT_FALSE(MatchInt(line.c_str(), "key=", value));
    EXPECT_EQ(value, 0);

    const char* rest = nullptr;
    EXPECT_TRUE(MatchKey("CHname=  Mic 1", "CHname=", rest));
    EXPECT_STREQ(rest, "  Mic 1"); // strings keep their leading blanks
    EXPECT_TRUE(MatchKey("F0Wnd", "F0Wnd", rest));
    EXPECT_STREQ(rest, "");
    // The refused calls differ in case, are shorter than the key or pass a null text. None of them
    // may touch rest.
    rest = "unchanged";
    EXPECT_FALSE(MatchKey("chname=x", "CHname=", rest));
    EXPECT_FALSE(MatchKey("CH", "CH=", rest));
    EXPECT_FALSE(MatchKey(nullptr, "CH=", rest));
    EXPECT_STREQ(rest, "unchanged");
}

TEST(StrIn, SkipToAnswersWhereTheEndLineBegins)
{
    TRef<IStrIn> reader = ReaderOver("a\r\n  end_x\r\nb\r\n");
    char line[kStrLineLength];
    // The answer 3 is where the line begins, right after "a" and its CR LF, and not 5 where the
    // word starts. The section before it can thus be cut without the end line's indent.
    EXPECT_EQ(reader->SkipTo(line, "end_x", kStrLineLength), 3);
    EXPECT_STREQ(line, "end_x");
    EXPECT_EQ(NextLine(*reader), "b");
    // No further end line follows, so the answer is the size and the buffer is emptied.
    EXPECT_EQ(reader->SkipTo(line, "end_x", kStrLineLength), reader->GetSize());
    EXPECT_STREQ(line, "");
}

TEST(StrInList, KeepsAtMost256EntriesNumberedFromOne)
{
    TRef<IStrIn> body = ReaderOver("CH=1\r\nCH=2\r\n");
    TRef<TStrInList> list(New<TStrInList>());
    // One reader may be added many times; the limit applies to entries.
    for (std::int32_t i = 1; i <= TStrInList::kMaxEntries; ++i)
        ASSERT_TRUE(list->Add(body.Get(), std::string("p").append(std::to_string(i)).c_str()));
    EXPECT_FALSE(list->Add(body.Get(), "one too many"));
    EXPECT_FALSE(list->Add(nullptr, "none"));
    ASSERT_EQ(list->Count(), 256);
    EXPECT_STREQ(list->GetName(1), "p1");
    EXPECT_STREQ(list->GetName(256), "p256");

    for (const std::int32_t index : {0, -1, 257, INT32_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_STREQ(list->GetName(index), "");
        // Starts out non-null so that the check below can see a failed GetItem clear it.
        IStrIn* item = body.Get();
        EXPECT_FALSE(list->GetItem(index, &item));
        EXPECT_EQ(item, nullptr);
    }

    // Each item is a fresh reader from the start, whatever was read from the stored one.
    EXPECT_EQ(NextLine(*body), "CH=1");
    TRef<IStrIn> item;
    // The stored reader has already moved past CH=1, but the item begins there.
    ASSERT_TRUE(list->GetItem(7, item.Out()));
    EXPECT_EQ(LinesOf(*item), (TLines{"CH=1", "CH=2"}));
    // The previous item was read to its end, so starting at CH=1 again shows that items do not
    // share a position.
    ASSERT_TRUE(list->GetItem(7, item.Out()));
    EXPECT_EQ(NextLine(*item), "CH=1");

    TRef<TStrInList> unnamed(New<TStrInList>());
    // A null name is accepted and reads back as empty, unlike a null reader, which Add refuses.
    ASSERT_TRUE(unnamed->Add(body.Get(), nullptr));
    EXPECT_STREQ(unnamed->GetName(1), "");
}

TEST(OpenStrIn, ReadsTheBodyOfTextInMemory)
{
    TRef<IStrIn> reader = OpenStrInFromMemory("VK27TaskList\r\ntask=1\r\n", "VK27TaskList");
    ASSERT_TRUE(reader);
    EXPECT_EQ(LinesOf(*reader), TLines{"task=1"});
    // A signature with nothing after it gives no reader, so callers must check the result before
    // reading.
    EXPECT_FALSE(OpenStrInFromMemory("VK27TaskList\r\n", "VK27TaskList"));
}

} // namespace
} // namespace vk27
