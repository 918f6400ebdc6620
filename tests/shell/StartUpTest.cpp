// Start switches, the activation file and InitAutomation over a temporary data folder.
#include "shell/StartUp.h"

#include "shell/Registration.h"
#include "shell/StartMode.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {
namespace {

namespace fs = std::filesystem;

// One row: Args goes to both parsers, Mode and Files are what each must answer. Files keeps the
// order of the command line with the switches taken out. Name becomes part of the test name.
struct TModeCase {
    const char* Name;
    std::vector<std::string_view> Args;
    TStartMode Mode;
    std::vector<std::string> Files;
};

// Args holds views onto string literals, which live as long as the program, so the rows may be
// copied into the test parameters freely.
const TModeCase kModeCases[] = {
    {"none", {}, TStartMode::StandAlone, {}},
    {"files_only", {"a.wav", "b.wav"}, TStartMode::StandAlone, {"a.wav", "b.wav"}},
    {"dash_automation", {"-AUTOMATION"}, TStartMode::Automation, {}},
    {"slash_embedding_lower", {"/embedding"}, TStartMode::Automation, {}},
    {"mixed_case_register", {"-RegServer"}, TStartMode::Register, {}},
    {"unregister", {"/UNREGSERVER"}, TStartMode::Unregister, {}},
    // Absolute paths start with '/': only the exact words are switches.
    {"absolute_path", {"/data/regserver.wav"}, TStartMode::StandAlone, {"/data/regserver.wav"}},
    {"word_as_path", {"/REGSERVER/"}, TStartMode::StandAlone, {"/REGSERVER/"}},
    {"longer_word", {"-AUTOMATIONS"}, TStartMode::StandAlone, {"-AUTOMATIONS"}},
    {"no_prefix", {"REGSERVER"}, TStartMode::StandAlone, {"REGSERVER"}},
    {"double_dash", {"--REGSERVER"}, TStartMode::StandAlone, {"--REGSERVER"}},
    {"bare_slash", {"/"}, TStartMode::StandAlone, {"/"}},
    {"switch_among_files",
     {"a.wav", "-embedding", "/tmp/b.wav"},
     TStartMode::Automation,
     {"a.wav", "/tmp/b.wav"}},
    {"last_switch_wins", {"-AUTOMATION", "-UNREGSERVER"}, TStartMode::Unregister, {}},
};

class StartModeTest : public testing::TestWithParam<TModeCase> {};

// The two functions parse the same words separately and must agree on what a switch is. In
// switch_among_files, -embedding sets the mode and therefore has to be missing from the files,
// while /tmp/b.wav stays although it also begins with a slash.
TEST_P(StartModeTest, ModeAndFiles)
{
    const TModeCase& row = GetParam();
    EXPECT_EQ(ParseStartMode(row.Args), row.Mode);
    EXPECT_EQ(CommandLineFiles(row.Args), row.Files);
}

// gtest accepts only letters, digits and underscores in these names and needs them unique, so a
// new row must follow that.
INSTANTIATE_TEST_SUITE_P(Switches, StartModeTest, testing::ValuesIn(kModeCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// The first argument is the data folder, the second the home folder. An absolute data folder wins,
// with or without a slash at its end; null, empty or relative falls back to .local/share under
// home. With no absolute home either, the result is the empty string, which Register then refuses
// (see UnusableFolderOrProgramFails).
TEST(ActivationFolder, FollowsTheBaseDirectoryRules)
{
    EXPECT_EQ(ActivationFolder("/x/data", "/home/u"), "/x/data/dbus-1/services");
    EXPECT_EQ(ActivationFolder("/x/data/", "/home/u"), "/x/data/dbus-1/services");
    EXPECT_EQ(ActivationFolder(nullptr, "/home/u"), "/home/u/.local/share/dbus-1/services");
    EXPECT_EQ(ActivationFolder("", "/home/u"), "/home/u/.local/share/dbus-1/services");
    EXPECT_EQ(ActivationFolder("relative/data", "/home/u"), "/home/u/.local/share/dbus-1/services");
    EXPECT_EQ(ActivationFolder(nullptr, nullptr), "");
    EXPECT_EQ(ActivationFolder(nullptr, "relative"), "");
}

TEST(ActivationFileText, NamesTheProgramWithTheAutomationSwitch)
{
    EXPECT_EQ(ActivationFileText("/opt/vk27/bin/vk27"),
              "[D-BUS Service]\nName=VK27.Application\nExec=/opt/vk27/bin/vk27 -AUTOMATION\n");
    // The bus splits Exec like a shell: blanks and quotes must not split or end the path.
    EXPECT_EQ(ActivationFileText("/my progs/it's/vk27"),
              "[D-BUS Service]\nName=VK27.Application\nExec='/my progs/it'\\''s/vk27' -AUTOMATION\n");
    // The position found must equal the length of the first two lines, so Exec starts the third
    // line. The dollar sign and the semicolon put the whole path in single quotes, where a shell
    // expands nothing.
    EXPECT_EQ(ActivationFileText("/a/$HOME;rm/vk27")->find("Exec='/a/$HOME;rm/vk27' -AUTOMATION"),
              std::string("[D-BUS Service]\nName=VK27.Application\n").size());
    // A line end in the path would add lines of its own to the file.
    EXPECT_FALSE(ActivationFileText("/a\nExec=/bin/evil"));
    // The program must be given by an absolute path; a bare name or an empty one yields no text at
    // all.
    EXPECT_FALSE(ActivationFileText("vk27"));
    EXPECT_FALSE(ActivationFileText(""));
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string, so a missing file shows up as a mismatch against the expected text.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own data folder, so nothing touches the activation files of the user running
// the tests.
class RegistrationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the six X, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/vk27-shell-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Root = pattern;
        // Only the path is formed here. The services folder does not exist yet, so the first write
        // has to create it and its parent.
        Place = {ActivationFolder(Root.c_str(), nullptr), "/opt/vk27/bin/vk27"};
        File = fs::path(Place.Folder) / kActivationFileName;
    }
    void TearDown() override
    {
        // The overload with an error code reports a failed removal there instead of throwing out
        // of TearDown.
        std::error_code error;
        fs::remove_all(Root, error);
    }

    // Directory order is unspecified; the callers expect a single name, so no sorting is needed.
    // The iterator throws if the folder does not exist.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Place.Folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string Root;
    TRegistrationPlace Place;
    fs::path File;
};

TEST_F(RegistrationTest, ModesWriteOrRemoveAndSayWhetherToGoOn)
{
    struct TStep {
        TStartMode Mode;
        bool GoesOn;
        // -1 is the value set before the call, so it stands for an exit code left untouched
        // because the program goes on.
        int ExitCode;
        bool FileAfter;
    };
    // The order matters: each step starts from the file the one before left. StandAlone and
    // Automation both follow an Unregister, so a file found after them was written by them.
    const TStep steps[] = {
        {TStartMode::Register, false, 0, true},    {TStartMode::Unregister, false, 0, false},
        {TStartMode::Unregister, false, 0, false}, // nothing to remove is not a failure
        {TStartMode::StandAlone, true, -1, true},  {TStartMode::Unregister, false, 0, false},
        {TStartMode::Automation, true, -1, true},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.Mode));
        int exitCode = -1;
        EXPECT_EQ(InitAutomation(step.Mode, Place, exitCode), step.GoesOn);
        EXPECT_EQ(exitCode, step.ExitCode);
        EXPECT_EQ(fs::exists(File), step.FileAfter);
        if (step.FileAfter) {
            EXPECT_EQ(ReadWhole(File), *ActivationFileText(Place.ProgramPath));
        }
    }
    // The temporary file of each write was renamed, none is left behind.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{kActivationFileName});
}

TEST_F(RegistrationTest, ReplacesAnOldFileWhole)
{
    fs::create_directories(Place.Folder);
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // Register runs. It is longer than the new text: writing over it without truncating would
    // leave a tail.
    std::ofstream(File)
        << "[D-BUS Service]\nName=VK27.Application\nExec=/old/place/of/a/much/longer/path -AUTOMATION\n";
    int exitCode = -1;
    EXPECT_FALSE(InitAutomation(TStartMode::Register, Place, exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ReadWhole(File), *ActivationFileText(Place.ProgramPath));
}

TEST_F(RegistrationTest, FailedWriteEndsRegisterWithOneAndNormalStartSilently)
{
    // A folder in the file's place can be neither renamed over nor unlinked, even by root.
    fs::create_directories(File / "keep");
    int exitCode = -1;
    EXPECT_FALSE(InitAutomation(TStartMode::Register, Place, exitCode));
    EXPECT_EQ(exitCode, 1);
    exitCode = -1;
    EXPECT_FALSE(InitAutomation(TStartMode::Unregister, Place, exitCode));
    EXPECT_EQ(exitCode, 1);
    // Resetting to -1 lets the check below tell an untouched code from the 1 of the previous call.
    // A normal start goes on although its write fails.
    exitCode = -1;
    EXPECT_TRUE(InitAutomation(TStartMode::StandAlone, Place, exitCode));
    EXPECT_EQ(exitCode, -1);
    EXPECT_TRUE(fs::is_directory(File / "keep"));
    // The failed writes took their temporary files with them.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{kActivationFileName});
}

TEST_F(RegistrationTest, UnusableFolderOrProgramFails)
{
    int exitCode = -1;
    // A file where the folder should be.
    fs::create_directories(fs::path(Place.Folder).parent_path());
    // With a regular file named services here, the folder can neither be created nor hold a file.
    std::ofstream(Place.Folder) << "x";
    EXPECT_FALSE(InitAutomation(TStartMode::Register, Place, exitCode));
    EXPECT_EQ(exitCode, 1);

    TRegistrationPlace nowhere{"", "/opt/vk27/bin/vk27"};
    EXPECT_FALSE(InitAutomation(TStartMode::Register, nowhere, exitCode));
    EXPECT_EQ(exitCode, 1);
    // The folder is usable this time, so the empty program path alone must cause the failure, and
    // no file may appear. It lies under Root, so TearDown removes it.
    TRegistrationPlace noProgram{ActivationFolder((Root + "/other").c_str(), nullptr), ""};
    EXPECT_FALSE(InitAutomation(TStartMode::Register, noProgram, exitCode));
    EXPECT_EQ(exitCode, 1);
    EXPECT_FALSE(fs::exists(noProgram.Folder + "/" + kActivationFileName));
}

} // namespace
} // namespace vk27
