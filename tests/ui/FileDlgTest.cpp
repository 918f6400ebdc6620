// The file-choice helpers answered by a scripted prompter, over files in a temporary directory.
#include "ui/FileDlg.h"

#include "tests/support/ScriptedPrompter.h"
#include "ui/framework/GenDef.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vk27 {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary directory and puts Script in place of the current prompter,
// which is kept in Old.
class FileDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vk27-dlg-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so pattern holds the real
        // path only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        Old = SetPrompter(&Script);
    }
    void TearDown() override
    {
        // Script dies with the fixture, so the earlier prompter is put back first.
        SetPrompter(Old);
        // With an error_code these calls do not report failure by throwing, so trouble in the
        // cleanup does not fail a test.
        std::error_code error;
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(Dir, error);
    }
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // when the path is returned.
    std::string Touch(const std::string& file)
    {
        std::ofstream(Dir + "/" + file) << "1 2 3\n";
        return Dir + "/" + file;
    }
    // Permission bits do not stop root from writing, so the refusal test cannot work for that
    // user.
    static bool IsRoot() { return ::geteuid() == 0; }

    TScriptedPrompter Script;
    IPrompter* Old = nullptr;
    std::string Dir;
};

TEST_F(FileDlgTest, CheckWritableAnswers)
{
    const std::string existing = Touch("old.dat");
    const std::string fresh = Dir + "/new.dat";
    // Previous is the name saved to before; when it equals File, overwriting needs no question.
    // Expected is the answer of CheckWritable.
    struct TCase {
        const char* Name;
        std::string File;
        std::string Previous;
        std::deque<std::int32_t> Answers;
        bool Expected;
        std::string Text; // the one box shown, empty for none
    };
    const TCase cases[] = {
        {"new_file", fresh, "", {}, true, ""},
        {"same_as_saved", existing, existing, {}, true, ""},
        {"overwrite_ok", existing, "", {IDOK}, true, "Overwrite " + existing + "?"},
        {"overwrite_cancel", existing, "", {IDCANCEL}, false, "Overwrite " + existing + "?"},
        {"missing_path", Dir + "/none/x.dat", "", {}, false, "Path " + Dir + "/none/ does not exist"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Boxes and answers are reset for each case, or leftovers from one would count in the
        // next.
        Script.Boxes.clear();
        Script.BoxAnswers = c.Answers;
        EXPECT_EQ(CheckWritable(c.File, c.Previous, "Save"), c.Expected);
        if (c.Text.empty()) {
            EXPECT_TRUE(Script.Boxes.empty());
            continue;
        }
        ASSERT_EQ(Script.Boxes.size(), 1u);
        EXPECT_EQ(Script.Boxes[0].Text, c.Text);
        EXPECT_EQ(Script.Boxes[0].Caption, "Save");
    }
}

TEST_F(FileDlgTest, ReadOnlyFileAndDirectoryAreRefused)
{
    if (IsRoot())
        GTEST_SKIP() << "root may write anywhere";
    const std::string file = Touch("locked.dat");
    // The file is passed as its own Previous below: a name saved to before skips the overwrite
    // question but not the check for write permission.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(CheckWritable(file, file, "Save"));
    ASSERT_EQ(Script.Boxes.size(), 1u);
    EXPECT_EQ(Script.Boxes[0].Text, "File " + file + " is read-only");

    const std::string sub = Dir + "/ro";
    fs::create_directory(sub);
    // The owner keeps the right to search the directory, so only the missing write permission can
    // cause the refusal.
    fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
    Script.Boxes.clear();
    EXPECT_FALSE(CheckWritable(sub + "/x.dat", "", "Save"));
    ASSERT_EQ(Script.Boxes.size(), 1u);
    EXPECT_EQ(Script.Boxes[0].Text, "Path " + sub + "/ is read-only");
    // Gives the rights back before TearDown removes the tree.
    fs::permissions(sub, fs::perms::owner_all);
}

TEST_F(FileDlgTest, ChooseMeasureFileAnswers)
{
    // FileStays tells whether the file is still there afterwards. Only No to append followed by
    // Yes to overwrite removes it; each other way out leaves it alone.
    struct TCase {
        const char* Name;
        std::deque<std::int32_t> Answers;
        bool Expected;
        bool FileStays;
        std::size_t Boxes;
    };
    const TCase cases[] = {
        {"append", {IDYES}, true, true, 1},
        {"cancel_append", {IDCANCEL}, false, true, 1},
        {"no_then_overwrite", {IDNO, IDYES}, true, false, 2},
        {"no_then_no", {IDNO, IDNO}, false, true, 2},
        {"no_then_cancel", {IDNO, IDCANCEL}, false, true, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made afresh for each case, since the overwrite case deletes it.
        const std::string file = Touch("m.dat");
        Script.Boxes.clear();
        Script.BoxAnswers = c.Answers;
        Script.FileAnswers = {file};
        std::string name = "start.dat";
        EXPECT_EQ(ChooseMeasureFile(name), c.Expected);
        // The chosen name is handed back even when the later questions are cancelled and the
        // answer is false.
        EXPECT_EQ(name, file);
        EXPECT_EQ(fs::exists(file), c.FileStays);
        ASSERT_EQ(Script.Boxes.size(), c.Boxes);
        EXPECT_EQ(Script.Boxes[0].Text, "Append to " + file + "?");
        EXPECT_EQ(Script.Boxes[0].Caption, "Measure sequence");
        // The mask picks the set of buttons out of the flags, which also carry the default button.
        EXPECT_EQ(Script.Boxes[0].Flags & MB_TYPEMASK, MB_YESNOCANCEL);
        if (c.Boxes == 2) {
            EXPECT_EQ(Script.Boxes[1].Text, "Overwrite " + file + "?");
            EXPECT_NE(Script.Boxes[1].Flags & MB_DEFBUTTON2, 0u) << "No is the default";
        }
    }
    EXPECT_EQ(Script.FileChoices.back().Title, "Measure sequence of waveform records");
    EXPECT_EQ(Script.FileChoices.back().Filter, "Measurement data (*.dat)");
}

TEST_F(FileDlgTest, ChooseMeasureFileOfANewFileAsksNothing)
{
    Script.FileAnswers = {Dir + "/fresh"};
    std::string name;
    EXPECT_TRUE(ChooseMeasureFile(name));
    EXPECT_EQ(name, Dir + "/fresh.dat") << "the default extension is added";
    EXPECT_TRUE(Script.Boxes.empty());
    // With no answers left the prompter behaves like a cancelled dialog, and name must keep its
    // earlier value.
    Script.FileAnswers = {};
    EXPECT_FALSE(ChooseMeasureFile(name)) << "a cancelled dialog";
    EXPECT_EQ(name, Dir + "/fresh.dat");
}

TEST_F(FileDlgTest, DialogsPassTheirChoicesAndKeepTheCurrentDirectory)
{
    const std::string before = fs::current_path().string();
    // One answer for each of the three calls below, in order; the empty one stands for Cancel.
    Script.FileAnswers = {Dir + "/list.lst", Dir + "/out", ""};
    std::string name = "x.lst";
    EXPECT_TRUE(OpenFileDialog(name, "Select wave list", "Wave list (*.lst)", Dir, "lst"));
    EXPECT_EQ(name, Dir + "/list.lst");
    EXPECT_EQ(fs::current_path().string(), before);
    ASSERT_EQ(Script.FileChoices.size(), 1u);
    // FileSaves runs alongside FileChoices and tells a save dialog from an open one.
    EXPECT_FALSE(Script.FileSaves[0]);
    EXPECT_EQ(Script.FileChoices[0].Title, "Select wave list");
    EXPECT_EQ(Script.FileChoices[0].InitialDirectory, Dir);
    EXPECT_EQ(Script.FileChoices[0].DefaultExtension, "lst");
    EXPECT_EQ(Script.FileChoices[0].FilterIndex, 0);

    // Goes in as 2 and comes back as the scripted 1, so the value offered and the value chosen can
    // be told apart.
    std::int32_t filterIndex = 2;
    Script.FilterAnswers = {1};
    name = "start.wav";
    EXPECT_TRUE(SaveFileDialog(name, "Save", "A (*.a);;B (*.b);;C (*.c)", filterIndex, "b"));
    // The answer had no extension, so ".b" was added; list.lst above already had one and stayed as
    // it was.
    EXPECT_EQ(name, Dir + "/out.b");
    EXPECT_EQ(filterIndex, 1) << "the chosen filter comes back";
    EXPECT_TRUE(Script.FileSaves[1]);
    EXPECT_EQ(Script.FileChoices[1].FilterIndex, 2) << "the filter passed in is offered";
    EXPECT_EQ(Script.FileChoices[1].Path, "start.wav");

    EXPECT_FALSE(SaveFileDialog(name, "Save", "A (*.a)", filterIndex, "a")) << "cancelled";
    // After Cancel both the name and the filter index still hold what the second call left in
    // them.
    EXPECT_EQ(name, Dir + "/out.b");
    EXPECT_EQ(filterIndex, 1);
}

} // namespace
} // namespace vk27
