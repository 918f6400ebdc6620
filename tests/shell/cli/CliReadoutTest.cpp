/*
 * Runs the readout subcommand on a small two-channel wave held in memory and compares exit code,
 * printed text and error text with a table of cases. Each row becomes a test of its own, with
 * freshly filled files, so the rows share no state. The expected numbers follow from the two ramps
 * that TwoChannels builds, scaled by range / 32768. Both ends of an interval count: the mean of
 * flow over samples 10 to 50 is -3000 raw steps, or -0.183. A last test goes through the command
 * table to a wave on disk.
 */
#include "shell/cli/CliReadout.h"

#include "shell/cli/CliCommands.h"
#include "tests/wavefile/WaveBytes.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::WaveBlock;
using test::Words;

/// Two channels at 8 kHz, 100 samples: mic rises by 10 raw steps a sample, flow falls by 100.
std::string TwoChannels()
{
    // Samples alternate mic, flow, as the two-channel block expects. The slopes and ranges are
    // chosen to meet: sample 10 is 100 x 20 / 32768 = 0.061 Pa in mic and -1000 x 2 / 32768 =
    // -0.061 l/s in flow.
    std::vector<std::int16_t> words;
    for (std::int16_t i = 0; i < 100; ++i) {
        words.push_back(static_cast<std::int16_t>(10 * i));
        words.push_back(static_cast<std::int16_t>(-100 * i));
    }
    return WaveBlock({"NSAMP=100", "NCHAN=2", "sample_ms=0.125", "CH=1", "CHname=mic", "units_name=Pa",
                      "range=20", "CH=2", "CHname=flow", "units_name=l/s", "range=2"}) +
           Words(words);
}

struct TCase {
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char* Name;
    std::vector<std::string_view> Args;
    int Code;
    const char* Out;
    const char* Err; // nullptr: anything
};

// 1.25 ms and 6.25 ms are samples 10 and 50.
const TCase kCases[] = {
    {"every_channel_endpoints",
     {"a.wav", "--from", "1.25", "--to", "6.25"},
     0,
     "Ch 1 mic:\tInitl\t0.061\tFinal\t0.305\tDif\t0.244\tPa\n"
     "Ch 2 flow:\tInitl\t-0.061\tFinal\t-0.305\tDif\t-0.244\tl/s\n",
     ""},
    {"one_channel_stats",
     {"a.wav", "--kind", "stats", "--channel", "2", "--from", "1.25", "--to", "6.25"},
     0,
     "Ch 2 flow:\tMean\t-0.183\tMin\t-0.305\tMax\t-0.061\r\n\tStd\t0.072\tl/s\n",
     ""},
    {"rms_db",
     {"a.wav", "--from", "1.25", "--to", "6.25", "--kind", "RMS_dB", "--channel", "1"},
     0,
     "Ch 1 mic:\tRMS\t0.197\tPa\t-28.1\tdB\n",
     ""},
    // Times round to the nearest sample: 1.3 ms is sample 10.4, so 10.
    {"times_round",
     {"a.wav", "--from", "1.3", "--to", "6.2", "--channel", "1"},
     0,
     "Ch 1 mic:\tInitl\t0.061\tFinal\t0.305\tDif\t0.244\tPa\n",
     ""},
    {"no_to", {"a.wav", "--from", "1"}, 2, "", nullptr},
    {"no_file", {"--from", "1", "--to", "2"}, 2, "", nullptr},
    {"value_missing", {"a.wav", "--from", "1", "--to"}, 2, "", "vk27-cli readout: --to needs a value\n"},
    {"kind_unknown",
     {"a.wav", "--from", "1", "--to", "2", "--kind", "rms_db"},
     2,
     "",
     "vk27-cli readout: --kind: bad value 'rms_db'\n"},
    {"time_not_a_number", {"a.wav", "--from", "nan", "--to", "2"}, 2, "", nullptr},
    {"time_past_every_index", {"a.wav", "--from", "0", "--to", "1e300"}, 2, "", nullptr},
    {"channel_zero", {"a.wav", "--from", "0", "--to", "2", "--channel", "0"}, 2, "", nullptr},
    {"channel_absent",
     {"a.wav", "--from", "0", "--to", "2", "--channel", "3"},
     2,
     "",
     "vk27-cli readout: a.wav has 2 channels\n"},
    {"unknown_option", {"a.wav", "--from", "0", "--to", "2", "--all"}, 2, "", nullptr},
    {"two_files", {"a.wav", "b.wav", "--from", "0", "--to", "2"}, 2, "", nullptr},
    {"missing_file",
     {"missing.wav", "--from", "0", "--to", "2"},
     1,
     "",
     "vk27-cli readout: missing.wav: file not found\n"},
    {"not_a_sound_file",
     {"notes.txt", "--from", "0", "--to", "2"},
     1,
     "",
     "vk27-cli readout: notes.txt: not a sound file\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in TCase's namespace.
// Without it a failing row would be shown as raw bytes.
void PrintTo(const TCase& c, std::ostream* os)
{
    *os << c.Name;
}

class CliReadoutTest : public testing::TestWithParam<TCase> {};

TEST_P(CliReadoutTest, PrintsTheTextsOrFails)
{
    const TCase& c = GetParam();
    TMemoryOpener files;
    THeaderTemplates templates;
    // missing.wav is left out on purpose, so its row gets the file-not-found error.
    files.Add("a.wav", TwoChannels());
    files.Add("notes.txt", "hello");
    std::ostringstream out, err;
    EXPECT_EQ(RunReadout(c.Args, out, err, TWaveReadEnv{&files, &templates}), c.Code);
    EXPECT_EQ(out.str(), c.Out);
    // A null Err still asks for some message; an empty string asks for none.
    if (c.Err != nullptr)
        EXPECT_EQ(err.str(), c.Err);
    else
        EXPECT_NE(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Cli, CliReadoutTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(CliReadoutCommandTest, RunsFromTheCommandTableOnARealFile)
{
    // args holds views, so the joined path needs a named string that outlives the call.
    const std::string path = std::string(VK27_TIMEDOMAIN_FIXTURES) + "/speech_16k.wav";
    // Samples 0..15999 at 0.0625 ms: the whole second.
    const std::vector<std::string_view> args = {"readout", path,       "--from", "0",
                                                "--to",    "999.9375", "--kind", "RMS_dB"};
    std::ostringstream out, err;
    // RunCli picks the subcommand from the first argument, whereas RunReadout above is given the
    // arguments without it.
    EXPECT_EQ(RunCli(args, out, err), 0);
    EXPECT_EQ(out.str(), "Ch 1 mic:\tRMS\t1.954\tPa\t-8.2\tdB\n");
    EXPECT_EQ(err.str(), "");
}

} // namespace
} // namespace vk27
