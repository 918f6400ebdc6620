/*
 * Looks up the first argument in one table of commands and runs the matching entry with the
 * arguments after it. Each run is wrapped so that read failures reported through the default
 * wave-reading environment reach the error stream and turn a success into exit code 1. The same
 * table feeds the help text, which goes to the output stream when asked for and to the error
 * stream when no command matched.
 */
#include "shell/cli/CliCommands.h"

#include "shell/cli/CliConvert.h"
#include "shell/cli/CliEpochs.h"
#include "shell/cli/CliFormants.h"
#include "shell/cli/CliGlottal.h"
#include "shell/cli/CliInfo.h"
#include "shell/cli/CliJitter.h"
#include "shell/cli/CliLabels.h"
#include "shell/cli/CliMeasure.h"
#include "shell/cli/CliOptions.h"
#include "shell/cli/CliPlay.h"
#include "shell/cli/CliReadout.h"
#include "shell/cli/CliRecord.h"
#include "shell/cli/CliRms.h"
#include "shell/cli/CliSpectrogram.h"
#include "shell/cli/CliSpectrum.h"
#include "text/Numbers.h"
#include "wavefile/GetWave.h"

#include <iostream>
#include <utility>
#include <vector>

namespace vk27 {
namespace {

constexpr TCliSyntax kHelpSyntax{"help", "", "this text", 0, 0};

void PrintHelp(std::ostream& out)
{
    out << "usage: vk27-cli COMMAND [ARGS...]\n"
           "Options begin with --; -- alone ends them, so that the arguments after it are files.\n"
           "Errors read \"vk27-cli COMMAND: FILE: reason\"; exit code 0 done, 1 a file failed, 2 wrong "
           "arguments.\n\ncommands:\n";
    // The table is reached through CliCommands() because kCommands is defined further down and
    // itself needs RunHelp.
    for (const TCliCommand& command : CliCommands()) {
        const TCliSyntax& syntax = *command.Syntax;
        out << "  " << syntax.Command;
        if (!syntax.Usage.empty())
            out << ' ' << syntax.Usage;
        out << "\n      " << syntax.Summary << '\n';
    }
}

int RunHelp(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> files;
    if (!ParseCliArgs(kHelpSyntax, {}, args, files, err))
        return 2;
    PrintHelp(out);
    return 0;
}

// One row is enough to add a command, since help and lookup both loop over this table.
const TCliCommand kCommands[] = {
    {&kHelpSyntax, RunHelp},
    {&kConvertSyntax, RunConvert},
    {&kEpochsSyntax, RunEpochs},
    {&kF0Syntax, RunF0},
    {&kFormantsSyntax, RunFormants},
    {&kInfoSyntax, RunInfo},
    {&kJitterSyntax, RunJitter},
    {&kReadoutSyntax, RunReadout},
    {&kRecordSyntax, RunRecord},
    {&kRmsSyntax, RunRms},
    {&kSpectrogramSyntax, RunSpectrogram},
    {&kLabelsSyntax, RunLabels},
    {&kMeasureSyntax, RunMeasure},
    {&kPlaySyntax, RunPlay},
    {&kGlottalSyntax, RunGlottal},
    {&kSpectrumSyntax, RunSpectrum},
};

/// Data of a file that fails after the file opened reads as zeros past the failure: every
/// command says so, and ends with 1 however it went otherwise.
class TCliReadFailures final : public EReadFailure {
public:
    TCliReadFailures(std::string_view command, std::ostream& err) : Command(command), Err(err) {}

    void ReadFailed(const std::string& fileName, std::int32_t channel, std::int32_t readSamples) override
    {
        CliError(Err, Command, fileName)
            << "the data of channel " << FormatInt(channel) << " fails after sample "
            << FormatInt(readSamples) << ": the rest reads as zeros\n";
        Any = true;
    }

    std::string_view Command;
    std::ostream& Err;
    bool Any = false;
};

// Runs one command with a failure listener installed in the shared default environment.
int RunTellingFailures(const TCliCommand& command, std::span<const std::string_view> args, std::ostream& out,
                       std::ostream& err)
{
    TCliReadFailures failures(command.Syntax->Command, err);
    TWaveReadEnv& env = DefaultWaveReadEnv();
    // The listener lives on this stack frame, so the previous pointer has to be put back before
    // returning.
    EReadFailure* const before = std::exchange(env.Failures, &failures);
    const int code = command.Run(args, out, err);
    env.Failures = before;
    // Only a 0 is raised to 1: a command that answered 2 keeps its 2 even when data failed.
    return failures.Any && code == 0 ? 1 : code;
}

} // namespace

std::span<const TCliCommand> CliCommands()
{
    return kCommands;
}

int RunCli(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    if (!args.empty()) {
        // Names must match exactly, case included; without a match control falls through to the
        // help text and 2.
        for (const TCliCommand& command : CliCommands())
            if (command.Syntax->Command == args.front())
                return RunTellingFailures(command, args.subspan(1), out, err);
        err << "vk27-cli: unknown command '" << args.front() << "'\n";
    }
    PrintHelp(err);
    return 2;
}

int RunCli(int argc, char** argv)
{
    // With argc 0 both ends are argv, giving an empty list instead of a range that starts past its
    // end.
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunCli(args, std::cout, std::cerr);
}

} // namespace vk27
