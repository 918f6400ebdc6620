/*
 * Saves a calibration preset into a preset list file and checks that its section changes while the
 * other lines stay as they were. The fixture writes a fresh copy of the list for each test and
 * keeps the original bytes, so a failed save can be checked byte for byte. SaveCalPreset takes an
 * optional function that makes the writer; the tests pass their own to make writing fail or to see
 * whether it was started. The table at the end calls RewriteCalSection on text in memory, without
 * files.
 */
#include "acquisition/CalSave.h"

#include "acquisition/Presets.h"
#include "tests/acquisition/PresetTestKit.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>

namespace vk27 {
namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The stream closes on return, so the bytes are in the file before the code under test opens
    // it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Holds the preset to save, the path of the list copy and the bytes the copy started with.
class CalSave : public testing::Test {
protected:
    void SetUp() override
    {
        Cal->ReadPreset(SectionOf("CHname=mic\nrange=2.5\noffset=0.1\nunits_name=Pa\nCHname=egg\n").Get());
        // The test's name is part of the file name, so tests running side by side do not share a
        // list.
        Path = testing::TempDir() + "cal_save_" +
               testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        Original = ReadBytes(VK27_FIXTURES "/preset_list.txt");
        // ReadBytes gives an empty string for a file it cannot open. Stopping here keeps the later
        // comparisons from matching empty with empty.
        ASSERT_FALSE(Original.empty());
        WriteBytes(Path, Original);
    }
    void TearDown() override { std::filesystem::remove(Path); }

    TRef<TCalPreset> Cal = New<TCalPreset>();
    std::string Path;
    std::string Original;
};

TEST_F(CalSave, ReplacesOnlyTheEntries)
{
    EXPECT_EQ(SaveCalPreset(Cal.Get(), Path), TCalSaveStatus::Saved);
    EXPECT_EQ(ReadBytes(Path), ReadBytes(VK27_FIXTURES "/preset_list_saved.txt"));
    // Nothing is left beside it.
    std::int32_t files = 0;
    // Matching by prefix also counts a leftover whose name merely extends the list's name. The
    // list itself is the one file expected.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(Path).parent_path()))
        files += entry.path().filename().string().starts_with("cal_save_ReplacesOnlyTheEntries") ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(CalSave, AFailedWriteLeavesTheListAsItWas)
{
    // Failing at the first line, inside the entries, at the section's end, at the last line,
    // and only at the close.
    for (const std::int32_t failAt : {0, 8, 15, 23, -1}) {
        SCOPED_TRACE(failAt);
        TLinesOut* writer = nullptr;
        const auto open = [&](const std::string&, std::string_view) {
            TRef<TLinesOut> out(New<TLinesOut>());
            out->FailAt = failAt;
            out->CloseFails = failAt < 0;
            // A plain pointer, usable after the call because keep still holds the writer.
            writer = out.Get();
            return TRef<IStrOut>(out.Get());
        };
        TRef<IStrOut> keep; // the writer outlives the call so that the test can look at it
        const auto holding = [&](const std::string& name, std::string_view signature) {
            keep = open(name, signature);
            return keep;
        };
        const TCalSaveStatus status = SaveCalPreset(Cal.Get(), Path, holding);
        EXPECT_EQ(status, TCalSaveStatus::WriteFailed);
        // Shows that the save asked for a writer at all, before the pointer is used.
        ASSERT_NE(writer, nullptr);
        // The writer has to be closed on the failing path too.
        EXPECT_TRUE(writer->Closed);
        EXPECT_EQ(ReadBytes(Path), Original);
        EXPECT_NE(CalSaveMessage(status, Path).find(Path), std::string::npos);
    }
    // The writer cannot even be made.
    EXPECT_EQ(
        SaveCalPreset(Cal.Get(), Path, [](const std::string&, std::string_view) { return TRef<IStrOut>(); }),
        TCalSaveStatus::WriteFailed);
    EXPECT_EQ(ReadBytes(Path), Original);
}

// The real writer, with the disk full for it: a file size limit far below the list's size
// makes its writes fail (EFBIG, the signal ignored) while the old file, already that large,
// is not written.
TEST_F(CalSave, AFullDiskLeavesTheListAsItWas)
{
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // The soft limit alone is lowered. A process may raise that again up to the hard limit without
    // privileges, so the old value can be put back.
    small.rlim_cur = 64;
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const TCalSaveStatus status = SaveCalPreset(Cal.Get(), Path);
    // The limit goes back before the signal handler, so no write meets the small limit with the
    // default action in force. Both are restored before the checks, which may write output
    // themselves.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(status, TCalSaveStatus::WriteFailed);
    EXPECT_EQ(ReadBytes(Path), Original);
    // And with room again it is saved.
    EXPECT_EQ(SaveCalPreset(Cal.Get(), Path), TCalSaveStatus::Saved);
    EXPECT_EQ(ReadBytes(Path), ReadBytes(VK27_FIXTURES "/preset_list_saved.txt"));
}

TEST_F(CalSave, AListWithoutTheSectionIsNotTouched)
{
    const std::string list = "VK27PresetList\npreset:plot=voc\n    NCHAN=1\nend_preset\n";
    WriteBytes(Path, list);
    bool opened = false;
    // Wraps the real writer, so the flag shows that a list without the section is turned down
    // before a writer is made.
    const auto open = [&](const std::string& name, std::string_view signature) {
        opened = true;
        return CreateStrOut(name, signature);
    };
    EXPECT_EQ(SaveCalPreset(Cal.Get(), Path, open), TCalSaveStatus::NoCalSection);
    EXPECT_FALSE(opened);
    EXPECT_EQ(ReadBytes(Path), list);
    EXPECT_NE(CalSaveMessage(TCalSaveStatus::NoCalSection, Path), "");

    // This list does have the section but starts with another signature, so the signature decides.
    // A file that does not exist gives the same status.
    WriteBytes(Path, "VK27WaveList\npreset:cal\nend_preset\n");
    EXPECT_EQ(SaveCalPreset(Cal.Get(), Path), TCalSaveStatus::NotPresetList);
    EXPECT_EQ(SaveCalPreset(Cal.Get(), Path + ".missing"), TCalSaveStatus::NotPresetList);
    EXPECT_EQ(CalSaveMessage(TCalSaveStatus::Saved, Path), "");
}

// One list text and the lines expected from rewriting it, with E standing for the entry's name
// line.
struct TRewriteCase {
    const char* Name;
    const char* Body;
    const char* Expected; // lines joined by '|'
};

// In the first row the text ends inside the section: the entry is still written and no end_preset
// is added. In the last row the literal is split after \x1a because the d of "dropped" would
// otherwise be read as a further hex digit.
const TRewriteCase kRewriteCases[] = {
    {"open_at_the_end", "a\npreset:cal\nCHname=old\n", "a|preset:cal|E"},
    {"first_section_only", "preset:cal\nend_preset\npreset:cal\nCHname=keep\nend_preset\n",
     "preset:cal|E|end_preset|preset:cal|CHname=keep|end_preset"},
    {"inside_another_preset", "preset:x\n preset:cal\nend_preset\npreset:cal\nend_preset\n",
     "preset:x| preset:cal|end_preset|preset:cal|E|end_preset"},
    {"blank_lines_and_line_ends", "\r\n  \rpreset:cal\r\nold\r\nend_preset\n\nlast",
     "|  |preset:cal|E|end_preset||last"},
    {"ctrl_z_ends_the_list",
     "preset:cal\nend_preset\nkept\n\x1a"
     "dropped\n",
     "preset:cal|E|end_preset|kept"},
};

class CalRewrite : public testing::TestWithParam<TRewriteCase> {};

TEST_P(CalRewrite, CopiesEveryOtherLine)
{
    TRef<TCalPreset> cal = New<TCalPreset>();
    cal->ReadPreset(SectionOf("CHname=E\n").Get());
    TRef<TLinesOut> out = New<TLinesOut>();
    ASSERT_EQ(RewriteCalSection(*cal, GetParam().Body, *out), TCalSaveStatus::Saved);
    // The entry shrinks to E, so the table shows where it went.
    std::string joined;
    bool first = true;
    for (const std::string& line : out->Lines) {
        // Lines indented by eight spaces are the entry's settings and are left out; its name line
        // has four. No line copied from the table's texts is indented that far.
        if (line.starts_with("        "))
            continue;
        // A flag is used and not joined.empty(), since the first line may be empty: "" followed by
        // two spaces must give "|" and the spaces.
        joined += (first ? "" : "|") + (line == "    CHname=E" ? std::string("E") : line);
        first = false;
    }
    EXPECT_EQ(joined, GetParam().Expected);
}

// The Name column becomes part of the test name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lists, CalRewrite, testing::ValuesIn(kRewriteCases),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace
} // namespace vk27
