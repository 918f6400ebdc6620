// The built program in its register and unregister modes: run as a user's script would, with a
// data folder of its own and no display, so that a window it tried to make would fail the run.
#include "shell/Registration.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace vk27 {
namespace {

namespace fs = std::filesystem;

int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<char*> argv;
    std::string program = VK27_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> argsCopy = args;
    for (std::string& arg : argsCopy)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    std::vector<char*> envp;
    for (std::string& entry : envCopy)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(Program, RegistersAndUnregistersWithoutAWindow)
{
    char pattern[] = "/tmp/vk27-program-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    // No DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM: a program that went on to make its window
    // would say there is no display and end with 1.
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + root, "HOME=" + root + "/home",
                                          "PATH=/usr/bin:/bin"};
    const fs::path file = fs::path(ActivationFolder(root.c_str(), nullptr)) / kActivationFileName;
    const std::string program = fs::canonical(VK27_PROGRAM).string();

    EXPECT_EQ(RunProgram({"-REGSERVER"}, env), 0);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), ActivationFileText(program)->size());

    EXPECT_EQ(RunProgram({"/unregserver"}, env), 0);
    EXPECT_FALSE(fs::exists(file));

    // Without a display the program does not go on to Qt, which would abort.
    EXPECT_EQ(RunProgram({}, env), 1);
    // ... but it registered on the way, as every start does.
    EXPECT_TRUE(fs::exists(file));

    std::error_code error;
    fs::remove_all(root, error);
}

} // namespace
} // namespace vk27
