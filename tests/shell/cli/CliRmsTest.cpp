#include "shell/cli/CliRms.h"

#include "shell/cli/CliCommands.h"
#include "tests/wavefile/WaveBytes.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::WaveBlock;
using test::Words;

/// Two channels at 10 kHz, 100 samples: mic a constant 8192 raw steps (0.5 Pa of range 2),
/// flow silent.
std::string TwoChannels()
{
    std::vector<std::int16_t> words;
    for (int i = 0; i < 100; ++i) {
        words.push_back(8192);
        words.push_back(0);
    }
    return WaveBlock({"NSAMP=100", "NCHAN=2", "sample_ms=0.1", "CH=1", "CHname=mic", "units_name=Pa",
                      "range=2", "CH=2", "CHname=flow", "units_name=l/s", "range=2"}) +
           Words(words);
}

struct TRun {
    int Code = 0;
    std::vector<std::string> Lines;
    std::string Err;
};

TRun RunRmsOn(std::vector<std::string_view> args)
{
    TMemoryOpener files;
    THeaderTemplates templates;
    files.Add("a.wav", TwoChannels());
    std::ostringstream out, err;
    TRun run;
    run.Code = RunRms(args, out, err, TWaveReadEnv{&files, &templates});
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        run.Lines.push_back(line);
    run.Err = err.str();
    return run;
}

TEST(CliRms, PrintsOneLinePerSampleOfTheTrace)
{
    // 1 ms: b = 5. Away from the ends the constant gives itself; the trace's readout shows a
    // range of 2 with 3 decimals and dB with 1.
    const TRun linear = RunRmsOn({"a.wav", "--window-ms", "1"});
    ASSERT_EQ(linear.Code, 0) << linear.Err;
    ASSERT_EQ(linear.Lines.size(), 100u);
    EXPECT_EQ(linear.Lines[50], "5.000\t0.500");
    EXPECT_EQ(linear.Lines[0].rfind("0.000\t", 0), 0u);
    EXPECT_NE(linear.Lines[0], "0.000\t0.500") << "the window reaches the zeros before the signal";
    // 20 log10(4 x 0.5 / 2) = 0 dB; the reference is added.
    EXPECT_EQ(RunRmsOn({"a.wav", "--window-ms", "1", "--db"}).Lines[50], "5.000\t0.0");
    // A calibrated trace is named "dB cal": its readout shows the decimals of a range of 200.
    EXPECT_EQ(RunRmsOn({"a.wav", "--window-ms", "1", "--db", "--db-ref", "94"}).Lines[50], "5.000\t94.00");
    // Silence has no level.
    EXPECT_EQ(RunRmsOn({"a.wav", "--channel", "2", "--db"}).Lines[50], "5.000\t-100.0");
    // The cosine window gets twice the default length: 40 ms reaches every sample of 10 ms.
    const TRun hamming = RunRmsOn({"a.wav", "--hamming"});
    const TRun wide = RunRmsOn({"a.wav", "--hamming", "--window-ms", "40"});
    EXPECT_EQ(hamming.Lines, wide.Lines);
    EXPECT_NE(hamming.Lines, RunRmsOn({"a.wav", "--hamming", "--window-ms", "20"}).Lines);
}

TEST(CliRms, RefusesWrongCalls)
{
    struct TCase {
        std::vector<std::string_view> Args;
        int Code;
        const char* Err; // nullptr: anything
    };
    const TCase cases[] = {
        {{"a.wav", "--channel", "3"}, 2, "vk27-cli rms: a.wav has 2 channels\n"},
        {{"a.wav", "--window-ms", "0"}, 2, nullptr},
        {{"a.wav", "--window-ms", "nan"}, 2, nullptr},
        {{"a.wav", "--db-ref"}, 2, "vk27-cli rms: --db-ref needs a value\n"},
        {{"a.wav", "--linear"}, 2, nullptr},
        {{}, 2, nullptr},
        {{"missing.wav"}, 1, "vk27-cli rms: missing.wav: file not found\n"},
    };
    for (const TCase& c : cases) {
        const TRun run = RunRmsOn(c.Args);
        SCOPED_TRACE(run.Err);
        EXPECT_EQ(run.Code, c.Code);
        EXPECT_TRUE(run.Lines.empty());
        if (c.Err != nullptr)
            EXPECT_EQ(run.Err, c.Err);
        else
            EXPECT_NE(run.Err, "");
    }
}

// praat's "To Intensity" is 10 log10(mean square / (2e-5)^2) of samples whose full scale is 1;
// the trace's dB is 20 log10(4 RMS / range), whose full scale is range / 2. So praat reads
// 20 log10(1 / (2 x 2e-5)) = 87.9588 dB more, whatever the range: that reference makes the two
// equal. praat's window for a minimum pitch of 100 Hz (Kaiser) comes closest to the cosine
// window of 48 ms; what is left is the difference of the two shapes where the level moves.
TEST(CliRms, AgreesWithPraatsIntensity)
{
    const std::string dir = VK27_TIMEDOMAIN_FIXTURES;
    const std::string wave = dir + "/voice_16k.wav";
    const std::vector<std::string_view> args = {"rms",         wave, "--db",     "--hamming",
                                                "--window-ms", "48", "--db-ref", "87.9588"};
    std::ostringstream out, err;
    ASSERT_EQ(RunCli(args, out, err), 0) << err.str();
    std::map<std::int64_t, double> ours; // by sample index
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        ours[std::llround(std::stod(line.substr(0, tab)) * 16.0)] = std::stod(line.substr(tab + 1));
    }
    ASSERT_EQ(ours.size(), 32000u);

    std::vector<std::pair<double, double>> praat; // s, dB
    std::ifstream in(dir + "/voice_16k_intensity.txt");
    for (double t = 0.0, level = 0.0; in >> t >> level;)
        praat.emplace_back(t, level);
    ASSERT_GT(praat.size(), 200u);
    double loudest = 0.0;
    for (const auto& [t, level] : praat)
        loudest = std::max(loudest, level);
    // The speech, not the pauses, where praat and the trace both take the log of next to
    // nothing.
    std::vector<double> differences;
    for (const auto& [t, level] : praat)
        if (level >= loudest - 30.0)
            differences.push_back(std::abs(ours.at(std::llround(t * 16000.0)) - level));
    ASSERT_GT(differences.size(), 150u);
    std::sort(differences.begin(), differences.end());
    EXPECT_LT(differences[differences.size() / 2], 0.05);
    EXPECT_LT(differences[differences.size() * 95 / 100], 0.25);
    EXPECT_LT(differences.back(), 1.0);
}

} // namespace
} // namespace vk27
