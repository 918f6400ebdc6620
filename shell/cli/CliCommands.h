// The subcommands of vk27-cli. Each capability that a later part brings registers its
// subcommand in the table of CliCommands.cpp, with the syntax its header declares and its
// options read through the one parser of CliOptions.h.
#pragma once

#include "shell/cli/CliOptions.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace vk27 {

/// One subcommand: how it is called, and the call with its arguments (after the subcommand's
/// name), its output and error streams; returns the process exit code.
struct TCliCommand {
    const TCliSyntax* Syntax;
    int (*Run)(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);
};

/// The table of subcommands, in the order help lists them.
std::span<const TCliCommand> CliCommands();

/// Runs argv[1] with the arguments after it; an unknown or missing subcommand prints the help
/// text to the error stream and answers 2.
int RunCli(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);
int RunCli(int argc, char** argv);

} // namespace vk27
