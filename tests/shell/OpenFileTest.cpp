// The open dispatch's order of steps and its messages, with a fake host whose steps accept
// chosen kinds of file.
#include "shell/OpenFile.h"

#include "tests/shell/FakeOpenHost.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace vk27 {
namespace {

// Runs TOpenDispatch::OpenFile once for each table row and checks its result, the trail of host
// calls and the messages shown. Each test gets its own scratch folder, in which the row's file is
// created or left absent. The fake host is told which step accepts before the dispatch runs, and
// it records what the dispatch asks of it. Rows write @ for the path, which is known only at run
// time, and WithName fills it in before the comparison. A separate test covers the window caption.
struct TDispatchCase {
    const char* Name;
    const char* Accepts; ///< the step that takes the file ("" none, "PresetList" a list)
    bool Append;
    bool Interactive;
    bool Exists; ///< for a file no step takes: whether it is there
    // Steps tried, joined by "; ". The trail stops at the step that accepts, so a step tried too
    // many or out of order fails the row.
    const char* Calls;
    const char* Messages;
};

// @ stands for the file's name in Calls and Messages.
const TDispatchCase kDispatchCases[] = {
    {"wave_replaces", "OpenWave", false, true, true, "OpenWave @", ""},
    {"wave_when_appending_is_added", "AddWave", true, true, true, "OpenWaveList @; AddWave @", ""},
    {"wave_list", "OpenWaveList", false, false, true, "OpenWave @; OpenWaveList @", ""},
    {"wave_list_while_appending_comes_before_add", "OpenWaveList", true, false, true, "OpenWaveList @", ""},
    {"header_interactive", "OpenHeader", false, true, true, "OpenWave @; OpenWaveList @; OpenHeader @",
     "@ opened as header|Open|Ok"},
    {"header_quiet", "OpenHeader", false, false, true, "OpenWave @; OpenWaveList @; OpenHeader @", ""},
    {"header_while_appending", "OpenHeader", true, true, true, "OpenWaveList @; AddWave @; OpenHeader @",
     "@ opened as header|Open|Ok"},
    {"preset_list_interactive", "PresetList", false, true, true,
     "OpenWave @; OpenWaveList @; OpenHeader @; LoadPresetList @; PresetListApplied",
     "@ opened as preset list|Open|Ok"},
    {"preset_list_quiet", "PresetList", true, false, true,
     "OpenWaveList @; AddWave @; OpenHeader @; LoadPresetList @; PresetListApplied", ""},
    {"task_list", "OpenTaskList", false, true, true,
     "OpenWave @; OpenWaveList @; OpenHeader @; LoadPresetList @; OpenTaskList @", ""},
    {"not_a_sound_file", "", false, true, true,
     "OpenWave @; OpenWaveList @; OpenHeader @; LoadPresetList @; OpenTaskList @",
     "@|Not a sound file|OkCancel"},
    {"file_not_found", "", true, true, false,
     "OpenWaveList @; AddWave @; OpenHeader @; LoadPresetList @; OpenTaskList @",
     "@|File not found|OkCancel"},
    {"unknown_quiet", "", false, false, true,
     "OpenWave @; OpenWaveList @; OpenHeader @; LoadPresetList @; OpenTaskList @", ""},
    {"missing_quiet", "", false, false, false,
     "OpenWave @; OpenWaveList @; OpenHeader @; LoadPresetList @; OpenTaskList @", ""},
};

class OpenDispatchTest : public testing::TestWithParam<TDispatchCase> {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so this must be a writable array.
        char pattern[] = "/tmp/vk27-open-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Dir = pattern;
    }
    void TearDown() override
    {
        std::error_code error;
        // The error_code overload doesn't throw, so a failed cleanup leaves the test result alone.
        std::filesystem::remove_all(Dir, error);
    }

    std::string Dir;
};

std::string WithName(std::string text, const std::string& name)
{
    // The search resumes after the inserted name, so an @ within the name is not replaced again.
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + name.size()))
        text.replace(at, 1, name);
    return text;
}

TEST_P(OpenDispatchTest, TriesTheStepsInOrder)
{
    const TDispatchCase& row = GetParam();
    const std::string name = Dir + "/take.dat";
    // The temporary stream closes at the end of its statement, so the bytes are written before the
    // dispatch looks at the file.
    if (row.Exists)
        std::ofstream(name) << "bytes";
    TShellState state;
    InitShellState(state, Dir);
    TFakeHost host;
    // A preset list is accepted by its text, keyed by the full path, not by a step name. With
    // Accepts empty neither branch runs and OpenFile must return false.
    if (std::string(row.Accepts) == "PresetList")
        host.Lists[name] = "ViewMode\r\n";
    else if (row.Accepts[0] != '\0')
        host.Accepts.insert(row.Accepts);

    TOpenDispatch dispatch(state, host);
    EXPECT_EQ(dispatch.OpenFile(name, row.Append, row.Interactive), row.Accepts[0] != '\0');
    EXPECT_EQ(Joined(host.Calls), WithName(row.Calls, name));
    EXPECT_EQ(Joined(host.Messages), WithName(row.Messages, name));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenDispatchTest, testing::ValuesIn(kDispatchCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// Only the last extension is dropped, so take.v1.wav gives take.v1.
TEST(MainWindowCaption, FollowsListAndWave)
{
    EXPECT_EQ(MainWindowCaption("", ""), "VK27 -- Time-frequency analysis");
    EXPECT_EQ(MainWindowCaption("lab", ""), "VK27 -- lab");
    EXPECT_EQ(MainWindowCaption("lab", "/data/s1/take.v1.wav"), "take.v1: lab");
    EXPECT_EQ(MainWindowCaption("", "/data/s1/take.wav"), "take: VK27");
}

} // namespace
} // namespace vk27
