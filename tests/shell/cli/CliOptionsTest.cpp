// The option parser every subcommand reads its arguments with: one table of calls over a small
// syntax that has each kind of option, what each call leaves in the targets, and its errors.
#include "shell/cli/CliOptions.h"

#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

// The closing 1 and 2 are the least and the most files a call may name; the no_file and
// too_many_files rows fall just outside them.
constexpr TCliSyntax kDemo{"demo", "FILE [FILE] [--n N] [--x X] [--bw HZ] [--kind a|b] [--name T] [--loud]",
                           "a syntax with each kind of option", 1, 2};
constexpr std::string_view kKinds[] = {"a", "b"};
// Repeats the argument text of kDemo, so the two must change together. Being a plain char pointer,
// it can only be joined to a message that is already a std::string, hence the wrapping in the
// rows.
constexpr const char* kUsageLine = "usage: vk27-cli demo FILE [FILE] [--n N] [--x X] [--bw HZ] [--kind a|b] "
                                   "[--name T] [--loud]\n";

// The rows name the leading fields of what they expect; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct TParsed {
    std::int32_t N = 1;
    // Empty means the option was not given, which no number could say, 0 included.
    std::optional<double> X;
    double BandwidthHz = 300.0;
    std::string Kind = "a";
    std::string Name;
    bool Loud = false;
    std::vector<std::string> Files;

    // Compares every field, so a row also fails when the parser touches a target that its
    // arguments never named.
    bool operator==(const TParsed&) const = default;
};

struct TCase {
    const char* Name;
    std::vector<std::string_view> Args;
    bool Ok;
    TParsed Expected;  // when Ok
    std::string Error; // when not Ok: the exact text
};

// Puts the file names into an expected result whose options were given in braces. The names
// replace whatever the braces held in that field, so a row may stop at the last option it cares
// about.
TParsed Files(std::vector<std::string> files, TParsed parsed = {})
{
    parsed.Files = std::move(files);
    return parsed;
}

// Calls that parse come first, then those that fail. The limits of --n are 1 and 32, so 32 passes
// while 33 and 0 do not. The 32-bit row uses 4294967298, which is 2^32 + 2: cut to 32 bits it
// would be 2, inside the range, so the range check has to see the full number.
const TCase kCases[] = {
    {"file_only", {"a.wav"}, true, Files({"a.wav"}), ""},
    {"options_around_files",
     {"--n", "7", "a.wav", "--kind", "b", "--loud", "b.wav", "--x", "-2.5", "--name", "t"},
     true,
     Files({"a.wav", "b.wav"}, {7, -2.5, 300.0, "b", "t", true, {}}),
     ""},
    // A value is the next argument whatever it looks like, so negative numbers need no quoting.
    {"value_looks_like_an_option",
     {"--name", "--loud", "a.wav"},
     true,
     Files({"a.wav"}, {1, {}, 300.0, "a", "--loud"}),
     ""},
    {"later_value_holds", {"a.wav", "--n", "2", "--n", "3"}, true, Files({"a.wav"}, {3}), ""},
    {"double_dash_ends_options", {"--n", "4", "--", "--loud", "--"}, true, Files({"--loud", "--"}, {4}), ""},
    {"double_dash_first", {"--", "-"}, true, Files({"-"}), ""},
    {"single_dash_is_a_file", {"-x.wav"}, true, Files({"-x.wav"}), ""},
    {"blanks_around_a_number", {"a.wav", "--n", " 5 "}, true, Files({"a.wav"}, {5}), ""},
    {"int_limits", {"a.wav", "--n", "32"}, true, Files({"a.wav"}, {32}), ""},

    {"unknown_option", {"a.wav", "--lound"}, false, {}, "vk27-cli demo: unknown option --lound\n"},
    {"value_missing", {"a.wav", "--n"}, false, {}, "vk27-cli demo: --n needs a value\n"},
    {"int_above_range", {"a.wav", "--n", "33"}, false, {}, "vk27-cli demo: --n: bad value '33'\n"},
    {"int_below_range", {"a.wav", "--n", "0"}, false, {}, "vk27-cli demo: --n: bad value '0'\n"},
    {"int_with_a_fraction", {"a.wav", "--n", "2.0"}, false, {}, "vk27-cli demo: --n: bad value '2.0'\n"},
    {"int_past_32_bits",
     {"a.wav", "--n", "4294967298"},
     false,
     {},
     "vk27-cli demo: --n: bad value '4294967298'\n"},
    {"int_with_text_after", {"a.wav", "--n", "3x"}, false, {}, "vk27-cli demo: --n: bad value '3x'\n"},
    {"real_decimal_comma", {"a.wav", "--x", "1,5"}, false, {}, "vk27-cli demo: --x: bad value '1,5'\n"},
    {"real_nan", {"a.wav", "--x", "nan"}, false, {}, "vk27-cli demo: --x: bad value 'nan'\n"},
    {"real_inf", {"a.wav", "--x", "-inf"}, false, {}, "vk27-cli demo: --x: bad value '-inf'\n"},
    {"real_past_double", {"a.wav", "--x", "1e400"}, false, {}, "vk27-cli demo: --x: bad value '1e400'\n"},
    {"real_empty", {"a.wav", "--x", ""}, false, {}, "vk27-cli demo: --x: bad value ''\n"},
    {"positive_zero", {"a.wav", "--bw", "0"}, false, {}, "vk27-cli demo: --bw: bad value '0'\n"},
    {"positive_negative", {"a.wav", "--bw", "-300"}, false, {}, "vk27-cli demo: --bw: bad value '-300'\n"},
    {"choice_case_differs", {"a.wav", "--kind", "A"}, false, {}, "vk27-cli demo: --kind: bad value 'A'\n"},
    {"text_empty", {"a.wav", "--name", ""}, false, {}, "vk27-cli demo: --name: bad value ''\n"},
    // A call of the wrong shape also shows how it is called.
    {"no_file", {"--loud"}, false, {}, std::string("vk27-cli demo: needs at least a file\n") + kUsageLine},
    {"only_double_dash",
     {"--"},
     false,
     {},
     std::string("vk27-cli demo: needs at least a file\n") + kUsageLine},
    {"too_many_files",
     {"a", "b", "c"},
     false,
     {},
     std::string("vk27-cli demo: too many files: c\n") + kUsageLine},
    {"empty_file_name", {""}, false, {}, std::string("vk27-cli demo: empty file name\n") + kUsageLine},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TCase.
// Without it a failing row would be shown as raw bytes.
void PrintTo(const TCase& c, std::ostream* os)
{
    *os << c.Name;
}

class CliOptionsTest : public testing::TestWithParam<TCase> {};

TEST_P(CliOptionsTest, FillsTheTargetsOrSaysWhy)
{
    const TCase& c = GetParam();
    // Starts from the same defaults as the expected values, so options left out of a call compare
    // equal. It is declared ahead of the options because they are bound to its fields.
    TParsed parsed;
    const TCliOption options[] = {
        TCliOption::Int("--n", parsed.N, 1, 32),
        TCliOption::Real("--x", parsed.X),
        TCliOption::Real("--bw", parsed.BandwidthHz, TRealLimit::Positive),
        TCliOption::Choice("--kind", parsed.Kind, kKinds),
        TCliOption::Text("--name", parsed.Name),
        TCliOption::Flag("--loud", parsed.Loud),
    };
    std::ostringstream err;
    const bool ok = ParseCliArgs(kDemo, options, c.Args, parsed.Files, err);
    EXPECT_EQ(ok, c.Ok);
    if (c.Ok) {
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(parsed, c.Expected);
    } else {
        // What a failed call leaves in the targets is not checked, only its exact error text.
        EXPECT_EQ(err.str(), c.Error);
    }
}

// The row names become the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cli, CliOptionsTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(CliOptionsRequiredTest, AMissingRequiredOptionShowsTheUsage)
{
    // The least and most files are both 2 here, which changes the message from "needs at least a
    // file" to "needs 2 files".
    constexpr TCliSyntax kCopy{"copy", "IN OUT --format N", "", 2, 2};
    // Lies outside the accepted 0 to 4, so it cannot be mistaken for a parsed value.
    std::int32_t format = -1;
    const TCliOption options[] = {TCliOption::Int("--format", format, 0, 4).Required()};
    std::vector<std::string> files;
    std::ostringstream err;
    // The file count is right, leaving the absent option as the only thing to complain of.
    const std::vector<std::string_view> withoutFormat = {"a", "b"};
    EXPECT_FALSE(ParseCliArgs(kCopy, options, withoutFormat, files, err));
    EXPECT_EQ(err.str(), "vk27-cli copy: --format is required\nusage: vk27-cli copy IN OUT --format N\n");

    // Empties the stream, since the next comparison is against the whole text and would otherwise
    // include the previous error.
    err.str("");
    const std::vector<std::string_view> oneFile = {"a", "--format", "2"};
    EXPECT_FALSE(ParseCliArgs(kCopy, options, oneFile, files, err));
    EXPECT_EQ(err.str(), "vk27-cli copy: needs 2 files\nusage: vk27-cli copy IN OUT --format N\n");

    err.str("");
    const std::vector<std::string_view> whole = {"--format", "2", "a", "b"};
    EXPECT_TRUE(ParseCliArgs(kCopy, options, whole, files, err));
    EXPECT_EQ(format, 2);
    // The same vector went through both failed calls, so this also requires that no names from
    // them remain or are repeated after a call that succeeds.
    EXPECT_EQ(files, (std::vector<std::string>{"a", "b"}));
}

} // namespace
} // namespace vk27
