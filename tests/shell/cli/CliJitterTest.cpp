/*
 * Runs the jitter subcommand through RunCli on a recorded fixture, so command dispatch is
 * exercised along with the measurement. RunJitterCli captures the code and both streams, and
 * CrLfLines splits the output for line checks. One test pins the table for a single interval and
 * for several tokens; the other pins the calls that must be refused.
 */
#include "shell/cli/CliJitter.h"

#include "shell/cli/CliCommands.h"
#include "tests/shell/cli/CliRun.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

const std::string kPeriodic = std::string(VK27_TIMEDOMAIN_FIXTURES) + "/jitter/periodic.wav";

using test::TCliRun;

TCliRun RunJitterCli(std::vector<std::string_view> args)
{
    return test::RunCaptured(RunCli, std::vector<std::string>(args.begin(), args.end()));
}

/// The lines of text, each of which must end with CR LF.
std::vector<std::string> CrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    // After the loop, from stands just past the last CR LF. For "a\r\nb" that is 3 while the size
    // is 4, so the check below fails; empty text gives no lines and passes.
    for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    EXPECT_EQ(from, text.size()) << "the last line lacks its CR LF";
    return lines;
}

TEST(CliJitter, PrintsTheClipboardTable)
{
    // 16 kHz: 100 ms and 900.03 ms are samples 1600 and 14400.
    const TCliRun one = RunJitterCli({"jitter", kPeriodic, "--from", "100", "--to", "900.03"});
    ASSERT_EQ(one.Code, 0) << one.Err;
    const std::vector<std::string> lines = CrLfLines(one.Out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], kPeriodic);
    // At 16 kHz 900.03 ms is 14400.48 samples, so the end is printed as the time of sample 14400,
    // not as typed.
    EXPECT_EQ(lines[1], "Initl\t100.000\tFinal\t900.000\tms");
    EXPECT_EQ(lines[2], "F0\tppd\tjit\t%jit\t%shm\tsnr\ttrk\terr");
    // A period of 8.104 ms is 1000 / 8.104 = 123.4 Hz. The snr, trk and err columns are left
    // unchecked.
    EXPECT_TRUE(lines[3].starts_with("123.4\t8.104\t0.000\t0.00\t0.00\t")) << lines[3];

    const TCliRun five =
        RunJitterCli({"jitter", kPeriodic, "--from", "0", "--to", "1000", "--tokens", "5", "--newjit"});
    ASSERT_EQ(five.Code, 0) << five.Err;
    const std::vector<std::string> rows = CrLfLines(five.Out);
    // Three heading lines, then one row for each of the four statistics.
    ASSERT_EQ(rows.size(), 7u);
    const char* const labels[] = {"\t\t\tAvg", "\tMin", "\tMax", "\t\t\tStD"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(rows[static_cast<std::size_t>(3 + i)].ends_with(labels[i]))
            << rows[static_cast<std::size_t>(3 + i)];
    EXPECT_TRUE(rows[3].starts_with("123.4\t8.104\t"));
}

TEST(CliJitter, RefusesWhatTheWindowRefuses)
{
    struct TCase {
        std::vector<std::string_view> Args;
        int Code;
        // Null asks only that some error is printed, whatever its wording.
        const char* Err;
    };
    // Code 2 is for arguments that cannot be accepted, 1 for a file or interval that cannot be
    // measured. Two periods of 50 Hz take 40 ms, more than the 30 ms given.
    const TCase cases[] = {
        {{"jitter", kPeriodic, "--from", "0", "--to", "500", "--tokens", "1"},
         2,
         "vk27-cli jitter: --tokens: non-zero value must be 2 or greater\n"},
        {{"jitter", kPeriodic, "--from", "0", "--to", "500", "--tokens", "-2"},
         2,
         "vk27-cli jitter: --tokens: non-zero value must be 2 or greater\n"},
        {{"jitter", kPeriodic, "--from", "0", "--to", "500", "--channel", "2"}, 2, nullptr},
        {{"jitter", kPeriodic, "--from", "0"}, 2, nullptr},
        // 30 ms is short of the two periods of 50 Hz either tracker starts on.
        {{"jitter", kPeriodic, "--from", "100", "--to", "130"}, 1, nullptr},
        {{"jitter", "no such file.wav", "--from", "0", "--to", "500"}, 1, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Args));
        const TCliRun r = RunJitterCli(c.Args);
        EXPECT_EQ(r.Code, c.Code);
        EXPECT_TRUE(r.Out.empty());
        if (c.Err != nullptr)
            EXPECT_EQ(r.Err, c.Err);
        else
            EXPECT_FALSE(r.Err.empty());
    }
    EXPECT_NE(RunJitterCli({"jitter", kPeriodic, "--from", "100", "--to", "130"}).Err.find("no period found"),
              std::string::npos);
}

} // namespace
} // namespace vk27
