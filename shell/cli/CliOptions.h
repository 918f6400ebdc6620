// The one argument parser of the vk27-cli subcommands. A subcommand states its call in a
// TCliSyntax (its name, its usage line, how many files it takes) and its options in a table of
// TCliOption, each bound to the field its value goes to; ParseCliArgs reads the arguments by
// that table. A new subcommand copies this shape:
//
//     // CliReadout.h
//     inline constexpr TCliSyntax kReadoutSyntax{
//         "readout", "FILE --from MS --to MS [--channel N] [--kind endpoints|stats|RMS_dB]",
//         "readout texts between two times"};
//
//     // CliReadout.cpp
//     TReadoutArgs parsed;
//     const TCliOption options[] = {
//         TCliOption::Real("--from", parsed.FromMs).Required(),
//         TCliOption::Real("--to", parsed.ToMs).Required(),
//         TCliOption::Int("--channel", parsed.Channel, 1, kMaxChannels),
//         TCliOption::Choice("--kind", parsed.Kind, kKinds),
//     };
//     std::vector<std::string> files;
//     if (!ParseCliArgs(kReadoutSyntax, options, args, files, err))
//         return 2;
//
// and adds {&kReadoutSyntax, RunReadout} to the command table of CliCommands.cpp, which help
// lists. The rules every subcommand shares:
// - an argument that begins with "--" is an option, every other one a file, in order; "--"
//   alone ends the options, so that the arguments after it are files even when they begin
//   with "--";
// - an option that takes a value takes the next argument, whatever it looks like
//   ("--from -5"); given twice, the later value holds;
// - numbers are read as the system reads them everywhere (text/Numbers.h: a point for the
//   decimals, whatever the locale): whole numbers within the option's range, reals finite and,
//   where the option asks, above 0;
// - errors go to err as "vk27-cli NAME: reason"; a call of the wrong shape (too few or too many
//   files, a required option missing) adds the usage line "usage: vk27-cli NAME USAGE". What a
//   subcommand finds wrong with a file it writes as "vk27-cli NAME: FILE: reason" (CliError).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vk27 {

/// MaxFiles of a subcommand that takes any number of files.
inline constexpr std::size_t kAnyFileCount = std::numeric_limits<std::size_t>::max();

/// How a subcommand is called.
struct TCliSyntax {
    std::string_view Command; ///< the subcommand's name, as typed after vk27-cli
    std::string_view Usage;   ///< its arguments as the usage line and help show them
    std::string_view Summary; ///< what it gives, for help
    std::size_t MinFiles = 1;
    std::size_t MaxFiles = 1; ///< kAnyFileCount: no limit
};

/// Which reals an option takes: any finite number, or only those above 0.
enum class TRealLimit { Finite, Positive };

/// One row of a subcommand's option table: the option's name ("--channel") and where its value
/// goes. The target must outlive the parse.
class TCliOption {
public:
    /// No value: target becomes true when the option is given.
    static TCliOption Flag(std::string_view name, bool& target);
    /// A whole number from min to max.
    static TCliOption Int(std::string_view name, std::int32_t& target,
                          std::int32_t min = std::numeric_limits<std::int32_t>::min(),
                          std::int32_t max = std::numeric_limits<std::int32_t>::max());
    static TCliOption Int(std::string_view name, std::optional<std::int32_t>& target,
                          std::int32_t min = std::numeric_limits<std::int32_t>::min(),
                          std::int32_t max = std::numeric_limits<std::int32_t>::max());
    /// A finite real (above 0 with TRealLimit::Positive).
    static TCliOption Real(std::string_view name, double& target, TRealLimit limit = TRealLimit::Finite);
    static TCliOption Real(std::string_view name, std::optional<double>& target,
                           TRealLimit limit = TRealLimit::Finite);
    /// Any text but the empty one.
    static TCliOption Text(std::string_view name, std::string& target);
    /// One of the choices, compared exactly.
    static TCliOption Choice(std::string_view name, std::string& target,
                             std::span<const std::string_view> choices);

    /// The same option, which the call must give.
    [[nodiscard]] TCliOption Required() const;

    std::string_view Name() const { return OptionName; }
    bool TakesValue() const { return !std::holds_alternative<bool*>(Target); }
    bool IsRequired() const { return MustBeGiven; }
    /// Stores value in the target; false, and the target unchanged, when the option does not
    /// take it. A flag ignores value.
    [[nodiscard]] bool Take(std::string_view value) const;

private:
    using TTarget = std::variant<bool*, std::int32_t*, std::optional<std::int32_t>*, double*,
                                 std::optional<double>*, std::string*>;

    TCliOption(std::string_view name, TTarget target) : OptionName(name), Target(target) {}

    std::string_view OptionName;
    TTarget Target;
    std::int32_t MinInt = std::numeric_limits<std::int32_t>::min();
    std::int32_t MaxInt = std::numeric_limits<std::int32_t>::max();
    TRealLimit RealLimit = TRealLimit::Finite;
    std::span<const std::string_view> Choices; ///< empty: any text but ""
    bool MustBeGiven = false;
};

/// Reads args (the arguments after the subcommand's name) by the option table: the options'
/// values into their targets, the other arguments into files, in order. False, with the reason
/// on err, for an unknown option, a value missing or not taken, an empty file name, too few or
/// too many files, or a required option not given.
[[nodiscard]] bool ParseCliArgs(const TCliSyntax& syntax, std::span<const TCliOption> options,
                                std::span<const std::string_view> args, std::vector<std::string>& files,
                                std::ostream& err);

/// Writes "usage: vk27-cli NAME USAGE" and a line end.
void PrintUsage(const TCliSyntax& syntax, std::ostream& err);

/// Starts an error line: "vk27-cli NAME: ", or "vk27-cli NAME: FILE: " with a file. The caller
/// writes the reason and the line end.
std::ostream& CliError(std::ostream& err, std::string_view command, std::string_view fileName = {});

} // namespace vk27
