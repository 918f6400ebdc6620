/*
 * Runs the spectrum command of the command line on a recorded 10 kHz signal and checks its exit
 * code, its output and its error text. Each test builds an argument list and sends it through
 * RunSpectrumCli, which hands back all three as a TCliRun. One test compares whole result texts,
 * one compares the printed table with reference levels from a fixture, and the last covers refused
 * arguments, a missing file and reversed times. The tests share only the constant path of the
 * recording, so they can run in any order.
 */
#include "shell/cli/CliSpectrum.h"

#include "shell/cli/CliCommands.h"
#include "tests/shell/cli/CliRun.h"
#include "tests/spectral/SpectralTestUtil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

// 10 kHz, 4000 samples: two sines and noise (make_slice.py).
const std::string kSignal = std::string(VK27_SPECTRAL_FIXTURES) + "/slice_signal.wav";

using test::TCliRun;

// The views are copied into strings of their own, because RunCaptured is given a vector of
// std::string.
TCliRun RunSpectrumCli(std::vector<std::string_view> args)
{
    return test::RunCaptured(RunCli, std::vector<std::string>(args.begin(), args.end()));
}

TEST(CliSpectrum, PrintsTheResultTextOfEachVariant)
{
    struct TCase {
        std::vector<std::string_view> Options;
        const char* Text;
    };
    // 100 ms to 169.9 ms are samples 1000 ... 1699; 100 ms to 200 ms hold 19 windows of 20 ms
    // at half overlap.
    const TCase cases[] = {
        {{}, "Spec:dB\t-7.0\tpwr\t-12.6\tTw\t69.900\r\n\r\n"},
        {{"--kind", "lpc"}, "Spec:dB\t-7.0\tgain\t9.3\tTw\t69.900\r\n\r\n"},
        {{"--kind", "lta"}, "Spec:dB\t-7.0\tpwr\t-12.7\tTw\t19.900\r\n\r\n"},
        {{"--post", "DCT"},
         "Spec:dB\t-7.0\tpwr\t-12.6\tTw\t69.900\r\nnDCT\t10\tavgdB\t-55.06\r\n"
         "-9.10\t-0.01\t-4.55\t-1.13\t-2.49\t-2.29\t-1.58\t-2.42\t-0.39\t1.72\r\n"},
        {{"--post", "Mmt"},
         "Spec:dB\t-7.0\tpwr\t-12.6\tTw\t69.900\r\nmean\t2.016\tstd\t1.053\tskew\t0.067\tkurt\t0.263\r\n"},
        {{"--post", "avg"},
         "Spec:dB\t-7.0\tpwr\t-12.6\tTw\t69.900\r\nnband\t5\r\n-18.7\t-34.3\t-14.4\t-26.1\t-25.4"},
        {{"--kind", "lta", "--post", "avg"},
         "Spec:dB\t-7.0\tpwr\t-12.7\tTw\t19.900\r\nnband\t5\r\n-18.6\t-33.2\t-14.6\t-26.7\t-25.4"},
    };
    for (const TCase& c : cases) {
        // Only the second option is examined, so an lta case must list --kind first; placed later,
        // it would run to 169.9 ms and miss its expected text.
        const bool lta = c.Options.size() >= 2 && c.Options[1] == "lta";
        std::vector<std::string_view> args = {"spectrum", kSignal, "--from",
                                              "100",      "--to",  lta ? "200" : "169.9"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TCliRun r = RunSpectrumCli(args);
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_EQ(r.Out, c.Text);
    }
}

// Compares the printed levels with the reference bin by bin, after adding the 6.02 dB that the
// range of 2 takes away.
TEST(CliSpectrum, TableGivesEveryBinAsNumpyComputesIt)
{
    // The file's 16-bit samples are read with range 2: the bins lie 20 log10 2 dB under those
    // of make_slice.py, which takes the range as 1.
    std::map<std::string, std::vector<double>> ref;
    const std::string text = test::ReadFixture("slice.txt");
    std::vector<double> want;
    for (std::string_view line : test::Lines(text)) {
        std::string_view tag;
        std::vector<double> values = test::Numbers(line, tag);
        if (tag == "hamming_db")
            want = values;
    }
    // 513 is 1024 / 2 + 1: the bins from 0 Hz to 5000 Hz, both ends included.
    ASSERT_EQ(want.size(), 513u);
    // At 0.1 ms per sample these times are samples 1000.1 and 1699.1, so the result also depends
    // on how a time between two samples is resolved.
    const TCliRun r = RunSpectrumCli({"spectrum", kSignal, "--from", "100.01", "--to", "169.91", "--table"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    std::istringstream rows(r.Out);
    std::string row;
    int k = 0;
    for (; std::getline(rows, row); ++k) {
        // Must come before want[k] is read: a table with too many rows would otherwise index past
        // the reference.
        ASSERT_LT(k, 513);
        const std::size_t tab = row.find('\t');
        ASSERT_NE(tab, std::string::npos) << row;
        // The tolerance fits a frequency rounded to three decimals: bin 1 lies at 9.765625 Hz, and
        // 9.766 is 0.000375 off.
        EXPECT_NEAR(std::stod(row.substr(0, tab)), k * 10000.0 / 1024.0, 5.1e-4) << row;
        EXPECT_NEAR(std::stod(row.substr(tab + 1)) + 20.0 * std::log10(2.0), want[k], 0.01) << row;
    }
    // The loop alone would accept a table that ends early; the count catches that.
    EXPECT_EQ(k, 513);
}

TEST(CliSpectrum, RefusesWhatItCannotDo)
{
    struct TCase {
        std::vector<std::string_view> Args;
        int Code;
        // A fragment that must occur somewhere in the error text, not the whole message.
        const char* Err;
    };
    // Arguments the command cannot use give code 2; a wave file that is not there gives code 1.
    const TCase cases[] = {
        {{"spectrum", kSignal, "--from", "100", "--to", "169.9", "--kind", "lpc", "--post", "Mmt"},
         2,
         "no post-processing"},
        {{"spectrum", kSignal, "--from", "100", "--to", "169.9", "--kind", "fft"}, 2, "--kind"},
        {{"spectrum", kSignal, "--from", "100"}, 2, "--to"},
        {{"spectrum", kSignal, "--from", "100", "--to", "169.9", "--channel", "2"}, 2, "1 channel"},
        {{"spectrum", "no-such.wav", "--from", "100", "--to", "169.9"}, 1, "file not found"},
    };
    for (const TCase& c : cases) {
        const TCliRun r = RunSpectrumCli(c.Args);
        EXPECT_EQ(r.Code, c.Code) << r.Err;
        EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
        // A refused run must leave the output empty, so that no partial result is taken for a real
        // one.
        EXPECT_TRUE(r.Out.empty());
    }
    // Reversed times leave no frame: silence, and the window length in place of the frame's.
    const TCliRun reversed = RunSpectrumCli({"spectrum", kSignal, "--from", "169.9", "--to", "100"});
    // Unlike the cases above, reversed times are no error.
    EXPECT_EQ(reversed.Code, 0);
    EXPECT_EQ(reversed.Out, "Spec:dB\t0.0\tpwr\t0.0\tTw\t20.000\r\n\r\n");
}

} // namespace
} // namespace vk27
