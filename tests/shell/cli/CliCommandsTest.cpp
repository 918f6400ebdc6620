// What every subcommand shares: help lists it with its usage, "--" ends its options so that a
// file whose name begins with "--" is read as a file, and an unknown option is refused the same way.
#include "shell/cli/CliCommands.h"

#include "shell/cli/CliConvert.h"
#include "shell/cli/CliEpochs.h"
#include "shell/cli/CliFormants.h"
#include "shell/cli/CliInfo.h"
#include "shell/cli/CliReadout.h"
#include "shell/cli/CliSpectrogram.h"
#include "tests/ScratchFolder.h"
#include "tests/wavefile/WaveBytes.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::WaveBlock;
using test::Words;

/// Half a second at 10 kHz of a 100 Hz square wave: every analysis finds something in it.
std::string SquareWave()
{
    std::vector<std::int16_t> words(5000);
    for (std::size_t n = 0; n < words.size(); ++n)
        words[n] = (n / 50) % 2 == 0 ? 4000 : -4000;
    return WaveBlock({"NSAMP=5000", "NCHAN=1", "sample_ms=0.1", "CH=1", "CHname=mic", "range=20"}) +
           Words(words);
}

using TRunner =
    std::function<int(std::span<const std::string_view>, std::ostream&, std::ostream&, const TWaveReadEnv&)>;

struct TCommand {
    const TCliSyntax* Syntax;
    TRunner Run;
    std::vector<std::string_view> Options; // what the command needs besides its files
    std::vector<std::string_view> Files;
};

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

class CliCommandsTest : public testing::Test {
protected:
    CliCommandsTest()
    {
        Files.Add("--a.wav", SquareWave());
        // convert writes its OUT into the scratch folder, under the name as given.
        std::filesystem::current_path(Folder.Path);
    }
    ~CliCommandsTest() override { std::filesystem::current_path(Before); }

    std::filesystem::path Before = std::filesystem::current_path();
    TScratchFolder Folder;
    TMemoryOpener Files;
    THeaderTemplates Templates;
    TWaveReadEnv Env{&Files, &Templates};
};

TEST_F(CliCommandsTest, EveryCommandTakesFilesThatBeginWithDashesAfterTheEndOfOptions)
{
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
        EXPECT_EQ(command.Run(unended, out, err, Env), 2);
        EXPECT_EQ(err.str(),
                  "vk27-cli " + std::string(command.Syntax->Command) + ": unknown option --a.wav\n");
    }
    EXPECT_TRUE(std::filesystem::exists(Folder / "--out.png"));
    EXPECT_TRUE(std::filesystem::exists(Folder / "--b.wav"));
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
        const std::string line = "  " + std::string(syntax.Command) +
                                 (syntax.Usage.empty() ? "" : " " + std::string(syntax.Usage)) + "\n      " +
                                 std::string(syntax.Summary) + "\n";
        EXPECT_NE(out.str().find(line), std::string::npos) << out.str();
    }
    // Each command but help is in the table that help lists.
    for (const TCommand& command : Commands("x.png"))
        EXPECT_NE(out.str().find("  " + std::string(command.Syntax->Command) + " "), std::string::npos);

    const std::vector<std::string_view> unknown = {"spectrum"};
    std::ostringstream none, unknownErr;
    EXPECT_EQ(RunCli(unknown, none, unknownErr), 2);
    EXPECT_EQ(unknownErr.str().rfind("vk27-cli: unknown command 'spectrum'\nusage: vk27-cli COMMAND", 0), 0u);
}

} // namespace
} // namespace vk27
