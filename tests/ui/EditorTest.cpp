// Viewing a text file: the editor's command line, and the wait that keeps the windows alive.
#include "UiFixture.h"
#include "ui/framework/MsgLoop.h"

#include <cstdlib>

namespace vk27 {
namespace {

// A null Visual or Editor stands for a variable that is not set, an empty or blank one for a
// variable set to nothing useful.
struct TCase {
    const char* Name;
    const char* Visual;
    const char* Editor;
    const char* File;
    TCommandLine Expected;
};

// The first choice that is not blank wins: Visual, then Editor, then xdg-open. The choice is split
// at spaces and tabs into program and arguments, but the file name is never split or quoted. A
// name that starts with a dash gets "./" in front, so the editor cannot read it as an option.
const TCase kCases[] = {
    {"visual_first", "gvim", "nano", "/tmp/log.txt", {"gvim", {"/tmp/log.txt"}}},
    {"editor_with_arguments",
     nullptr,
     "code  -w\t--new-window",
     "log.txt",
     {"code", {"-w", "--new-window", "log.txt"}}},
    {"blank_visual_skipped", "   ", "kate", "log.txt", {"kate", {"log.txt"}}},
    {"nothing_set", nullptr, "", "log.txt", {"xdg-open", {"log.txt"}}},
    {"name_kept_whole",
     nullptr,
     nullptr,
     "/tmp/a b\"c';rm -rf ~.txt",
     {"xdg-open", {"/tmp/a b\"c';rm -rf ~.txt"}}},
    {"dash_is_not_an_option", "vi", nullptr, "-c:q.txt", {"vi", {"./-c:q.txt"}}},
};

class EditorCommandTest : public testing::TestWithParam<TCase> {};

TEST_P(EditorCommandTest, BuildsTheArgumentList)
{
    const TCase& row = GetParam();
    const TCommandLine command = EditorCommand(row.Visual, row.Editor, row.File);
    EXPECT_EQ(command.Program, row.Expected.Program);
    EXPECT_EQ(command.Arguments, row.Expected.Arguments);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Editor, EditorCommandTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.Name); });

using ViewTextFileTest = UiTest;

TEST_F(ViewTextFileTest, StartsTheEditorWithTheFileAsOneArgumentAndWaits)
{
    setenv("VISUAL", "my-editor --wait", 1);
    TLog log;
    TRef<TLogWnd> owner(New<TLogWnd>(log));
    ASSERT_TRUE(owner->Create("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, {}));
    // The started program counts as running until *LastEnded is set, which makes ViewTextFile
    // wait.
    Launcher.EndAtOnce = false;
    bool disabledWhileWaiting = false;
    // Has to be queued first, as ViewTextFile returns only once this has run inside its wait and
    // ended the program.
    Later([&] {
        disabledWhileWaiting = !Adapter().IsWindowEnabled(owner->GetHandle());
        *Launcher.LastEnded = true;
    });
    EXPECT_TRUE(ViewTextFile(owner->GetHandle(), "session log; 1.txt"));
    // The variable belongs to the whole process, and later tests would see it too.
    unsetenv("VISUAL");
    EXPECT_TRUE(disabledWhileWaiting);
    EXPECT_TRUE(Adapter().IsWindowEnabled(owner->GetHandle()));
    ASSERT_EQ(Launcher.Started.size(), 1u);
    EXPECT_EQ(Launcher.Started[0].Program, "my-editor");
    EXPECT_EQ(Launcher.Started[0].Arguments, (std::vector<std::string>{"--wait", "session log; 1.txt"}));
    owner->DestroyPlatformWindow();
}

TEST_F(ViewTextFileTest, AnswersFalseWhenNothingStarts)
{
    Launcher.CanStart = false;
    EXPECT_FALSE(ViewTextFile({}, "x.txt"));
    // The failed attempt is recorded as well; one entry shows that no second program is tried.
    EXPECT_EQ(Launcher.Started.size(), 1u);
}

TEST_F(ViewTextFileTest, QuitDuringTheWaitIsKeptForTheLoop)
{
    Launcher.EndAtOnce = false;
    // The quit is posted first and the editor ended from a nested Later, so the two do not fall in
    // one step.
    Later([&] {
        PostQuitMessage(4);
        Later([&] { *Launcher.LastEnded = true; });
    });
    Later([&] { EXPECT_TRUE(ViewTextFile({}, "x.txt")); });
    // The wait must hand the quit on: if it swallowed it, this loop would not return 4.
    EXPECT_EQ(MessageLoop(), 4);
}

} // namespace
} // namespace vk27
