/*
 * Matches a subcommand's arguments, from left to right in one pass, against its table of options.
 * Each option carries a typed pointer to a field of the caller, and the type of that pointer
 * decides how Take reads the text and what it accepts. Values are stored as soon as they are read,
 * while file counts and required options are checked after the pass. A call that fails may
 * therefore have changed some targets already, so the caller must drop them when ParseCliArgs
 * returns false.
 */
#include "shell/cli/CliOptions.h"

#include "text/Numbers.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace vk27 {
namespace {

// Joins several lambdas into one visitor, so that std::visit picks the one whose parameter matches
// the pointer held.
template <class... TVisitors>
struct TOverloaded : TVisitors... {
    using TVisitors::operator()...;
};
template <class... TVisitors>
TOverloaded(TVisitors...) -> TOverloaded<TVisitors...>;

/// Stores a value that was read; false, and the target unchanged, when there is none.
template <class TField, class TValue>
bool Assign(TField* target, std::optional<TValue> value)
{
    // When the target is itself an optional, the assignment below also engages it, which is how a
    // caller tells an option that was given from one left out.
    if (!value)
        return false;
    *target = std::move(*value);
    return true;
}

/// A call of the wrong shape: the reason, then the usage line.
bool ShapeError(const TCliSyntax& syntax, std::string_view reason, std::ostream& err)
{
    CliError(err, syntax.Command) << reason << '\n';
    PrintUsage(syntax, err);
    // The constant false lets ParseCliArgs report and fail in a single return statement.
    return false;
}

// Worded to follow "needs ": 1 gives "a file", 2 gives "2 files".
std::string FileCount(std::size_t count)
{
    return count == 1 ? std::string("a file") : FormatInt(static_cast<std::int64_t>(count)) + " files";
}

} // namespace

TCliOption TCliOption::Flag(std::string_view name, bool& target)
{
    return TCliOption(name, &target);
}

TCliOption TCliOption::Int(std::string_view name, std::int32_t& target, std::int32_t min, std::int32_t max)
{
    // The pointer's type selects the variant's alternative, and with it the conversion that Take
    // applies.
    TCliOption option(name, &target);
    option.MinInt = min;
    option.MaxInt = max;
    return option;
}

TCliOption TCliOption::Int(std::string_view name, std::optional<std::int32_t>& target, std::int32_t min,
                           std::int32_t max)
{
    TCliOption option(name, &target);
    option.MinInt = min;
    option.MaxInt = max;
    return option;
}

TCliOption TCliOption::Real(std::string_view name, double& target, TRealLimit limit)
{
    TCliOption option(name, &target);
    option.RealLimit = limit;
    return option;
}

TCliOption TCliOption::Real(std::string_view name, std::optional<double>& target, TRealLimit limit)
{
    TCliOption option(name, &target);
    option.RealLimit = limit;
    return option;
}

TCliOption TCliOption::Text(std::string_view name, std::string& target)
{
    return TCliOption(name, &target);
}

// Only the span is kept, so the array of choices must outlive the option. An empty span would lift
// the restriction and take any text but the empty one.
TCliOption TCliOption::Choice(std::string_view name, std::string& target,
                              std::span<const std::string_view> choices)
{
    TCliOption option(name, &target);
    option.Choices = choices;
    return option;
}

TCliOption TCliOption::Required() const
{
    // Working on a copy lets the call be chained onto a factory's temporary inside a const table.
    TCliOption option = *this;
    option.MustBeGiven = true;
    return option;
}

bool TCliOption::Take(std::string_view value) const
{
    // Both bounds are inclusive: with a range from 1, "0" is refused and "1" is taken.
    const auto wholeNumber = [&]() -> std::optional<std::int32_t> {
        std::int32_t number = 0;
        if (!ParseInt(value, number) || number < MinInt || number > MaxInt)
            return std::nullopt;
        return number;
    };
    // Infinities and NaN are refused under either limit; Positive refuses 0 as well.
    const auto real = [&]() -> std::optional<double> {
        double number = 0.0;
        if (!ParseDouble(value, number) || !std::isfinite(number) ||
            (RealLimit == TRealLimit::Positive && !(number > 0.0)))
            return std::nullopt;
        return number;
    };
    const auto text = [&]() -> std::optional<std::string> {
        const bool taken = Choices.empty()
                               ? !value.empty()
                               : std::find(Choices.begin(), Choices.end(), value) != Choices.end();
        if (!taken)
            return std::nullopt;
        return std::string(value);
    };
    // Only the conversion for the held pointer runs. A flag has none and returns the true it has
    // just stored, so it cannot fail.
    return std::visit(TOverloaded{
                          [](bool* flag) { return *flag = true; },
                          [&](std::int32_t* target) { return Assign(target, wholeNumber()); },
                          [&](std::optional<std::int32_t>* target) { return Assign(target, wholeNumber()); },
                          [&](double* target) { return Assign(target, real()); },
                          [&](std::optional<double>* target) { return Assign(target, real()); },
                          [&](std::string* target) { return Assign(target, text()); },
                      },
                      Target);
}

bool ParseCliArgs(const TCliSyntax& syntax, std::span<const TCliOption> options,
                  std::span<const std::string_view> args, std::vector<std::string>& files, std::ostream& err)
{
    files.clear();
    // Runs parallel to options, index for index, and serves the check of required options at the
    // end.
    std::vector<bool> given(options.size(), false);
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Only the first "--" is dropped; a second one arrives with optionsEnded set and is taken
        // as a file name.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // A single dash does not make an option, so "-x" counts as a file.
        if (optionsEnded || !arg.starts_with("--")) {
            if (arg.empty())
                return ShapeError(syntax, "empty file name", err);
            if (files.size() >= syntax.MaxFiles)
                return ShapeError(syntax, "too many files: " + std::string(arg), err);
            files.emplace_back(arg);
            continue;
        }
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&](const TCliOption& o) { return o.Name() == arg; });
        if (option == options.end()) {
            CliError(err, syntax.Command) << "unknown option " << arg << '\n';
            return false;
        }
        std::string_view value;
        if (option->TakesValue()) {
            if (i + 1 >= args.size()) {
                CliError(err, syntax.Command) << arg << " needs a value\n";
                return false;
            }
            // Advancing i keeps the loop from reading the value again as an argument. In "--from
            // --to" the text "--to" is thus the value of --from, and is refused as a number.
            value = args[++i];
        }
        if (!option->Take(value)) {
            CliError(err, syntax.Command) << arg << ": bad value '" << value << "'\n";
            return false;
        }
        given[static_cast<std::size_t>(option - options.begin())] = true;
    }
    // Comes before the required options, so a call that lacks both hears about the files first.
    // Limits of 1 and 1 give "needs a file"; a minimum of 2 with a larger maximum gives "needs at
    // least 2 files".
    if (files.size() < syntax.MinFiles)
        return ShapeError(syntax,
                          (syntax.MinFiles == syntax.MaxFiles ? "needs " : "needs at least ") +
                              FileCount(syntax.MinFiles),
                          err);
    // Stops at the first one missing in table order, so one error is reported at a time.
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].IsRequired() && !given[i])
            return ShapeError(syntax, std::string(options[i].Name()) + " is required", err);
    return true;
}

void PrintUsage(const TCliSyntax& syntax, std::ostream& err)
{
    err << "usage: vk27-cli " << syntax.Command;
    if (!syntax.Usage.empty())
        err << ' ' << syntax.Usage;
    err << '\n';
}

std::ostream& CliError(std::ostream& err, std::string_view command, std::string_view fileName)
{
    err << "vk27-cli " << command << ": ";
    if (!fileName.empty())
        err << fileName << ": ";
    return err;
}

} // namespace vk27
