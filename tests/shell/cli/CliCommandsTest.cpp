// What every subcommand shares: help lists it with its usage, "--" ends its options so that a
// file whose name begins with "--" is read as a file, and an unknown option is refused the same way.
#include "shell/cli/CliCommands.h"

#include "shell/cli/CliConvert.h"
#include "shell/cli/CliEpochs.h"
#include "shell/cli/CliFormants.h"
#include "shell/cli/CliInfo.h"
#include "shell/cli/CliReadout.h"
#include "shell/cli/CliRms.h"
#include "shell/cli/CliSpectrogram.h"
#include "tests/ScratchFolder.h"
#include "tests/wavefile/WaveBytes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vk27 {
namespace {

using test::WaveBlock;
using test::Words;

/// Half a second at 10 kHz of a 100 Hz square wave: every analysis finds something in it.
std::string SquareWave()
{
    std::vector<std::int16_t> words(5000);
    // The integer division flips the sign after 50 samples: 0 to 49 give 4000, 50 to 99 give
    // -4000, so a period is 100 samples of 0.1 ms. The vector's length has to agree with NSAMP in
    // the block below.
    for (std::size_t n = 0; n < words.size(); ++n)
        words[n] = (n / 50) % 2 == 0 ? 4000 : -4000;
    return WaveBlock({"NSAMP=5000", "NCHAN=1", "sample_ms=0.1", "CH=1", "CHname=mic", "range=20"}) +
           Words(words);
}

using TRunner =
    std::function<int(std::span<const std::string_view>, std::ostream&, std::ostream&, const TWaveReadEnv&)>;

// One row of the tests' own table. Run gives the Run functions one shape, whether or not they take
// a finder, so that a test can loop over them and build the arguments from Options and Files.
struct TCommand {
    const TCliSyntax* Syntax;
    TRunner Run;
    std::vector<std::string_view> Options; // what the command needs besides its files
    std::vector<std::string_view> Files;
};

// Builds the table anew at each call. The rows keep views, not copies, so the text behind png has
// to outlive the returned vector; the callers pass literals.
std::vector<TCommand> Commands(std::string_view png)
{
    // The commands with a finder take none: the built-in one.
    return {
        {&kInfoSyntax,
         [](auto args, auto& out, auto& err, auto& env) { return RunInfo(args, out, err, env); },
         {},
         {"--a.wav"}},
        {&kReadoutSyntax,
         [](auto args, auto& out, auto& err, auto& env) { return RunReadout(args, out, err, env); },
         {"--from", "0", "--to", "100"},
         {"--a.wav"}},
        {&kEpochsSyntax,
         [](auto args, auto& out, auto& err, auto& env) { return RunEpochs(args, out, err, env, nullptr); },
         {},
         {"--a.wav"}},
        {&kF0Syntax,
         [](auto args, auto& out, auto& err, auto& env) { return RunF0(args, out, err, env, nullptr); },
         {},
         {"--a.wav"}},
        {&kFormantsSyntax,
         [](auto args, auto& out, auto& err, auto& env) { return RunFormants(args, out, err, env, nullptr); },
         {"--serial"},
         {"--a.wav"}},
        {&kRmsSyntax,
         [](auto args, auto& out, auto& err, auto& env) { return RunRms(args, out, err, env); },
         {"--db"},
         {"--a.wav"}},
        {&kSpectrogramSyntax,
         [](auto args, auto& out, auto& err, auto& env) { return RunSpectrogram(args, out, err, env); },
         {"--png", png, "--width", "20"},
         {"--a.wav"}},
        {&kConvertSyntax,
         [](auto args, auto& out, auto& err, auto& env) { return RunConvert(args, out, err, env); },
         {"--format", "2"},
         {"--a.wav", "--b.wav"}},
    };
}

// Inputs come from memory through Env, while outputs go to the disk under the current folder.
class CliCommandsTest : public testing::Test {
protected:
    CliCommandsTest()
    {
        Files.Add("--a.wav", SquareWave());
        // convert writes its OUT into the scratch folder, under the name as given.
        std::filesystem::current_path(Folder.Path);
    }
    // The body runs before the members are destroyed, so the process has left the scratch folder
    // by the time Folder goes.
    ~CliCommandsTest() override { std::filesystem::current_path(Before); }

    std::filesystem::path Before = std::filesystem::current_path();
    TScratchFolder Folder;
    TMemoryOpener Files;
    THeaderTemplates Templates;
    TWaveReadEnv Env{&Files, &Templates};
};

TEST_F(CliCommandsTest, EveryCommandTakesFilesThatBeginWithDashesAfterTheEndOfOptions)
{
    // The output's name begins with dashes too, yet comes before the end of options: as the value
    // of --png it must be taken as it stands.
    for (const TCommand& command : Commands("--out.png")) {
        SCOPED_TRACE(std::string(command.Syntax->Command));
        std::vector<std::string_view> args = command.Options;
        args.push_back("--");
        args.insert(args.end(), command.Files.begin(), command.Files.end());
        std::ostringstream out, err;
        EXPECT_EQ(command.Run(args, out, err, Env), 0) << err.str();
        EXPECT_EQ(err.str(), "");

        // Without "--" the name is an option the command does not know.
        std::vector<std::string_view> unended = command.Options;
        unended.insert(unended.end(), command.Files.begin(), command.Files.end());
        err.str("");
        // Code 2 means that the arguments were refused. For convert both names are unknown
        // options, and the message is to name the first only.
        EXPECT_EQ(command.Run(unended, out, err, Env), 2);
        EXPECT_EQ(err.str(),
                  "vk27-cli " + std::string(command.Syntax->Command) + ": unknown option --a.wav\n");
    }
    EXPECT_TRUE(std::filesystem::exists(Folder / "--out.png"));
    EXPECT_TRUE(std::filesystem::exists(Folder / "--b.wav"));
}

/// Runs check as a user without rights to other users' files: in a child that gives up root
/// when the test runs as root, so that a file's permissions apply. The child's exit code tells.
bool AsUnprivilegedUser(const std::function<bool()>& check)
{
    // The child works on a copy of the memory, so a failed expectation in check would be lost with
    // it; check reports by its result and by what it prints.
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group goes first: once the user is no longer root, the process may not change its
        // group. A failure ends with 2, which the parent counts as false just as it does 1.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
            std::_Exit(2);
        // _Exit skips exit handlers and static destructors, so the child does not run the test
        // program's own cleanup.
        std::_Exit(check() ? 0 : 1);
    }
    int status = 0;
    // The test on child comes first because a failed fork gives -1, and waitpid would take that as
    // any child. A child ended by a signal also gives false.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(CliCommandsTest, EveryCommandSaysWhyAFileGaveNoChannel)
{
    // Real files through the reader's own opener, each failing another way.
    TFileOpener disk;
    const TWaveReadEnv env{&disk, &Templates};
    std::ofstream(Folder / "notes.txt") << "hello";
    std::filesystem::create_directory(Folder / "folder.wav");
    // With no writer at the other end, a plain open for reading would wait here, so a command has
    // to find out the kind of file first.
    ASSERT_EQ(mkfifo((Folder / "fifo.wav").c_str(), 0600), 0);
    std::filesystem::create_directory(Folder / "open");
    std::ofstream(Folder / "open/secret.wav") << SquareWave();
    std::filesystem::create_directory(Folder / "closed");
    std::ofstream(Folder / "closed/inner.wav") << SquareWave();
    namespace fs = std::filesystem;
    // Others get the right to pass through the folder but not to list or write it. Without that
    // the unprivileged child would be denied at the folder itself and the other reasons could not
    // show.
    fs::permissions(Folder.Path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(Folder / "open/secret.wav", fs::perms::none);
    // Here the folder is closed rather than the file: inner.wav keeps its own permissions but
    // cannot be reached.
    fs::permissions(Folder / "closed", fs::perms::none);

    struct TFile {
        std::string Name;
        const char* Reason;
    };
    const TFile files[] = {
        {Folder / "missing.wav", "file not found"},
        {Folder / "notes.txt/a.wav", "file not found"},
        {Folder / "notes.txt", "not a sound file"},
        {Folder / "folder.wav", "not a regular file (a folder)"},
        {Folder / "fifo.wav", "not a regular file (a FIFO)"},
        {"/dev/null", "not a regular file (a device)"},
        {Folder / "open/secret.wav", "permission denied"},
        {Folder / "closed/inner.wav", "permission denied"},
    };
    const bool allSaid = AsUnprivilegedUser([&] {
        bool ok = true;
        for (const TCommand& command : Commands("out.png")) {
            for (const TFile& file : files) {
                std::vector<std::string_view> args = command.Options;
                args.push_back(file.Name);
                // convert takes an output name after its input; the input is still what has to
                // fail.
                if (command.Files.size() > 1)
                    args.push_back("out.wav");
                std::ostringstream out, err;
                const int code = command.Run(args, out, err, env);
                const std::string expected = "vk27-cli " + std::string(command.Syntax->Command) + ": " +
                                             file.Name + ": " + file.Reason + "\n";
                // Code 1 is for a file that fails, against 2 for bad arguments. The text must
                // match in full, so a second line of complaint fails too.
                if (code != 1 || err.str() != expected) {
                    std::cerr << "got " << code << " " << err.str() << "expected 1 " << expected;
                    ok = false;
                }
            }
        }
        return ok;
    });
    // Opened again so that the folder's content can be removed by an owner who is not root.
    fs::permissions(Folder / "closed", fs::perms::owner_all);
    EXPECT_TRUE(allSaid);
}

TEST_F(CliCommandsTest, WhatIsNotARegularFileIsNeverReplacedByAnOutput)
{
    // A save renames its new file over the target: over a FIFO or a device (as root, /dev/null)
    // that would remove it.
    ASSERT_EQ(mkfifo((Folder / "out.fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(Folder / "out.dir");
    for (const char* target : {"out.fifo", "out.dir"}) {
        const std::string name = Folder / target;
        const std::vector<std::string_view> spectrogram = {"--png", name, "--", "--a.wav"};
        const std::vector<std::string_view> convert = {"--format", "2", "--", "--a.wav", name};
        std::ostringstream out, err;
        EXPECT_EQ(RunSpectrogram(spectrogram, out, err, Env), 1);
        EXPECT_EQ(RunConvert(convert, out, err, Env), 1);
        const std::string kind = target == std::string("out.fifo") ? "a FIFO" : "a folder";
        EXPECT_EQ(err.str(), "vk27-cli spectrogram: " + name + ": Unable to write: not a regular file (" +
                                 kind + ")\nvk27-cli convert: " + name +
                                 ": Unable to write: not a regular file (" + kind + ")\n");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(Folder / "out.fifo"));
    EXPECT_TRUE(std::filesystem::is_directory(Folder / "out.dir"));
    // Nothing was put inside the folder either, such as a new file moved into it.
    EXPECT_TRUE(std::filesystem::is_empty(Folder / "out.dir"));
}

TEST_F(CliCommandsTest, HelpListsEveryCommandWithItsUsage)
{
    const std::vector<std::string_view> help = {"help"};
    std::ostringstream out, err;
    ASSERT_EQ(RunCli(help, out, err), 0);
    EXPECT_EQ(err.str(), "");
    for (const TCliCommand& command : CliCommands()) {
        const TCliSyntax& syntax = *command.Syntax;
        SCOPED_TRACE(std::string(syntax.Command));
        // A command without a usage gets no space after its name.
        const std::string line = "  " + std::string(syntax.Command) +
                                 (syntax.Usage.empty() ? "" : " " + std::string(syntax.Usage)) + "\n      " +
                                 std::string(syntax.Summary) + "\n";
        EXPECT_NE(out.str().find(line), std::string::npos) << out.str();
    }
    // Each command but help is in the table that help lists.
    for (const TCommand& command : Commands("x.png"))
        EXPECT_NE(out.str().find("  " + std::string(command.Syntax->Command) + " "), std::string::npos);

    const std::vector<std::string_view> unknown = {"spectra"};
    std::ostringstream none, unknownErr;
    EXPECT_EQ(RunCli(unknown, none, unknownErr), 2);
    // rfind from position 0 can match only at the start, so this checks the beginning and leaves
    // the rest of the usage text open.
    EXPECT_EQ(unknownErr.str().rfind("vk27-cli: unknown command 'spectra'\nusage: vk27-cli COMMAND", 0), 0u);
}

} // namespace
} // namespace vk27
