/*
 * Runs the command-line tool: the first argument picks a row of one command table, and that row's
 * function gets the remaining arguments and both streams. The help text is printed from the same
 * table, so a new row is at once callable and listed.
 */
#include "shell/cli/CliCommands.h"

#include "shell/cli/CliConvert.h"
#include "shell/cli/CliEpochs.h"
#include "shell/cli/CliFormants.h"
#include "shell/cli/CliInfo.h"
#include "shell/cli/CliReadout.h"
#include "shell/cli/CliSpectrogram.h"

#include <iostream>
#include <vector>

namespace vk27 {
namespace {

void PrintHelp(std::ostream& out)
{
    out << "usage: vk27-cli COMMAND [ARGS...]\n\ncommands:\n";
    for (const TCliCommand& command : CliCommands())
        out << "  " << command.Name << ' ' << command.Usage << '\n';
}

// Help that was asked for goes to the normal output and counts as success, unlike the help RunCli
// prints after a wrong call.
int RunHelp(std::span<const std::string_view>, std::ostream& out, std::ostream&)
{
    PrintHelp(out);
    return 0;
}

// Help lists the rows in this order. Each usage text follows its command name and one space, so
// the padding that lines up the descriptions is part of the string.
const TCliCommand kCommands[] = {
    {"help", "                  this text", RunHelp},
    {"convert",
     "IN OUT --format N  IN written again as OUT (0 own, 1 compressed, 2 RIFF, 3 SPHERE, 4 "
     "headerless)",
     RunConvert},
    {"epochs", "FILE [--channel N]  epochs: start ms, length ms, F0 Hz", RunEpochs},
    {"f0", "FILE [--channel N]      F0 channel as a pitch file: start ms, Hz per run", RunF0},
    {"formants", "FILE [--channel N] [--order P] [--serial]  formant frames: start ms, F1-F3 kHz, level dB, length ms",
     RunFormants},
    {"info", "FILE...           format and channels of each file as the reader sees them", RunInfo},
    {"readout", "FILE --from MS --to MS [--channel N] [--kind endpoints|stats|RMS_dB]  readout texts",
     RunReadout},
    {"spectrogram",
     "FILE --png OUT [--channel N] [--bw HZ] [--from MS --to MS] [--width PX] [--rows-exp E]  spectrogram as a "
     "PNG",
     RunSpectrogram},
};

} // namespace

std::span<const TCliCommand> CliCommands()
{
    return kCommands;
}

int RunCli(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    if (!args.empty()) {
        // The name must match exactly, case included. The command sees only what follows it: for
        // "info a.wav" RunInfo gets just "a.wav".
        for (const TCliCommand& command : CliCommands())
            if (command.Name == args.front())
                return command.Run(args.subspan(1), out, err);
        err << "vk27-cli: unknown command '" << args.front() << "'\n";
    }
    // Reached with no arguments or an unknown command; both answer 2.
    PrintHelp(err);
    return 2;
}

int RunCli(int argc, char** argv)
{
    // Skips the program name, and with argc 0 yields an empty list instead of stepping past the
    // end.
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunCli(args, std::cout, std::cerr);
}

} // namespace vk27
