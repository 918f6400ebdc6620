// vk27-cli epochs and f0 on a wave of glottal-like pulses in memory, and their failures.
#include "shell/cli/CliEpochs.h"

#include "tests/ScratchFolder.h"
#include "tests/timedomain/EpochTestSource.h"
#include "tests/wavefile/WaveBytes.h"
#include "text/Numbers.h"
#include "wavefile/ByteStream.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::WaveBlock;
using test::Words;

/// One second at 10 kHz: 100 Hz pulses for 0.5 s, then silence; range 20, so 5 units peak.
std::string PulseWave()
{
    std::vector<float> values = Pulses(10000, 100, 0.5, 5.0);
    values.resize(10000, 0.0f);
    std::vector<std::int16_t> words;
    for (float v : values)
        words.push_back(static_cast<std::int16_t>(std::nearbyint(v * 32768.0 / 20.0)));
    return WaveBlock({"NSAMP=10000", "NCHAN=1", "sample_ms=0.1", "CH=1", "CHname=mic", "units_name=Pa",
                      "range=20"}) +
           Words(words);
}

/// The tab-separated numbers of each line.
std::vector<std::vector<double>> Lines(const std::string& text)
{
    std::vector<std::vector<double>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<double> fields;
        std::size_t from = 0;
        while (from <= line.size()) {
            const std::size_t tab = std::min(line.find('\t', from), line.size());
            double v = 0.0;
            EXPECT_TRUE(ParseDouble(std::string_view(line).substr(from, tab - from), v)) << line;
            fields.push_back(v);
            from = tab + 1;
        }
        lines.push_back(fields);
    }
    return lines;
}

class CliEpochsTest : public testing::Test {
protected:
    CliEpochsTest() { Files.Add("a.wav", PulseWave()); }

    int Run(bool f0, std::vector<std::string_view> args)
    {
        TWaveReadEnv env{&Files, &Templates};
        const std::vector<std::string> folders = {Folders};
        return f0 ? RunF0(args, Out, Err, env, nullptr, folders)
                  : RunEpochs(args, Out, Err, env, nullptr, folders);
    }

    TMemoryOpener Files;
    THeaderTemplates Templates;
    std::string Folders = "/nonexistent-vk27-plugins"; ///< where --finder looks for modules
    std::ostringstream Out, Err;
};

TEST_F(CliEpochsTest, EpochsAreOnePerPulseAtItsRate)
{
    ASSERT_EQ(Run(false, {"a.wav"}), 0);
    EXPECT_EQ(Err.str(), "");
    const auto lines = Lines(Out.str());
    ASSERT_GT(lines.size(), 40u);
    EXPECT_LE(lines.size(), 50u);
    for (const auto& l : lines) {
        ASSERT_EQ(l.size(), 3u);
        EXPECT_LT(l[0], 510.0); // nothing in the silent half
        if (l[2] > 0.0) {
            EXPECT_NEAR(l[1], 10.0, 0.15); // 100 samples of 0.1 ms, give or take one
            EXPECT_NEAR(l[2], 100.0, 1.1);
        }
    }
    // Fixed-point columns: 3, 3 and 1 decimals.
    const std::string first = Out.str().substr(0, Out.str().find('\n'));
    EXPECT_EQ(first.size() - first.rfind('.'), 2u);
}

TEST_F(CliEpochsTest, F0IsThePitchFileForm)
{
    ASSERT_EQ(Run(true, {"a.wav", "--channel", "1"}), 0);
    EXPECT_EQ(Err.str(), "");
    const auto lines = Lines(Out.str());
    ASSERT_GT(lines.size(), 2u);
    // Runs start at 0, go forward, and alternate values; the trace ends unvoiced.
    EXPECT_EQ(lines.front()[0], 0.0);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_GT(lines[i][0], lines[i - 1][0]);
        EXPECT_NE(lines[i][1], lines[i - 1][1]);
    }
    EXPECT_EQ(lines.back()[1], 0.0);
    EXPECT_LT(lines.back()[0], 520.0);
    double voicedMs = 0.0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i][1] == 0.0)
            continue;
        EXPECT_NEAR(lines[i][1], 100.0, 1.1);
        voicedMs += lines[i + 1][0] - lines[i][0];
    }
    EXPECT_GT(voicedMs, 400.0);
}

TEST_F(CliEpochsTest, PitchFilesAreWrittenAsTheWindowSavesThemAndReadBack)
{
    TScratchFolder folder;
    const std::string name = folder / "a.F0";
    ASSERT_EQ(Run(true, {"a.wav", "--out", name}), 0) << Err.str();
    const std::string printed = Out.str();
    std::string crlf;
    for (char c : printed)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ReadBytes(name), crlf);

    // Read back, the runs are the same; an edited file gives its own runs on the same grid.
    Out.str("");
    ASSERT_EQ(Run(true, {"a.wav", "--read", name}), 0) << Err.str();
    EXPECT_EQ(Out.str(), printed);
    WriteBytes(name, "100.04\t120\r\n50.0\t1\r\nnan\t3\r\n200.0\t0\r\n");
    Out.str("");
    ASSERT_EQ(Run(true, {"a.wav", "--read", name}), 0) << Err.str();
    // 120 Hz is held as the nearest count of 2000 / 32768 Hz, as the window holds it.
    EXPECT_EQ(Out.str(), "0.000\t0.000\n100.000\t119.995\n200.000\t0.000\n");

    struct TFailure {
        const char* Name;
        std::vector<std::string_view> Args;
        int Code;
    };
    const std::string missing = folder / "none/a.F0";
    const TFailure failures[] = {
        {"unwritable", {"a.wav", "--out", missing}, 1},
        {"unreadable", {"a.wav", "--read", missing}, 1},
        {"folder", {"a.wav", "--read", folder.Path.c_str()}, 1},
        {"out_without_value", {"a.wav", "--out"}, 2},
    };
    for (const TFailure& f : failures) {
        SCOPED_TRACE(f.Name);
        Err.str("");
        EXPECT_EQ(Run(true, f.Args), f.Code);
        EXPECT_NE(Err.str(), "");
    }
    EXPECT_NE(Err.str().find("vk27-cli f0: "), std::string::npos);
    // The pitch-file options are the f0 command's alone.
    Err.str("");
    EXPECT_EQ(Run(false, {"a.wav", "--out", name}), 2);
}

struct TCase {
    const char* Name;
    std::vector<std::string_view> Args;
    int Code;
};

const TCase kFailures[] = {
    {"no_file", {}, 2},
    {"two_files", {"a.wav", "b.wav"}, 2},
    {"channel_zero", {"a.wav", "--channel", "0"}, 2},
    {"channel_absent", {"a.wav", "--channel", "2"}, 2},
    {"channel_not_a_number", {"a.wav", "--channel", "x"}, 2},
    {"channel_without_value", {"a.wav", "--channel"}, 2},
    {"unknown_option", {"a.wav", "--from", "0"}, 2},
    {"missing_file", {"missing.wav"}, 1},
    {"finder_without_value", {"a.wav", "--finder"}, 2},
    {"finder_name_with_a_path", {"a.wav", "--finder", "../strict"}, 2},
    {"finder_name_in_capitals", {"a.wav", "--finder", "Strict"}, 2},
    // No finder module in the plug-in folders given: named, it must not fall back silently.
    {"finder_module_absent", {"a.wav", "--finder", "strict"}, 1},
};

TEST_F(CliEpochsTest, StrictFinderComesFromItsModuleWithEpochsOnThePulses)
{
    Folders = VK27_STRICT_MODULE_DIR;
    ASSERT_EQ(Run(false, {"a.wav", "--finder", "strict"}), 0) << Err.str();
    const std::vector<std::vector<double>> epochs = Lines(Out.str());
    Out.str("");
    ASSERT_EQ(Run(false, {"a.wav", "--finder", "builtin"}), 0) << Err.str();
    const std::vector<std::vector<double>> builtin = Lines(Out.str());
    // The same frames and tracking: the voiced epochs of both end on the same pulses, 10 ms apart
    // (the first begins where its period says, which the two may measure differently).
    int voiced = 0;
    for (const auto& e : epochs) {
        if (e[2] == 0.0)
            continue;
        ++voiced;
        EXPECT_NEAR(e[1], 10.0, 0.2);
        EXPECT_NEAR(e[2], 100.0, 1.0);
        const bool shared = std::any_of(builtin.begin(), builtin.end(), [&](const auto& b) {
            return std::fabs(b[0] + b[1] - e[0] - e[1]) < 1e-6;
        });
        EXPECT_TRUE(shared) << "epoch at " << e[0] << " ms";
    }
    EXPECT_GT(voiced, 40);
}

TEST_F(CliEpochsTest, WrongArgumentsAndFilesFail)
{
    for (bool f0 : {false, true}) {
        for (const TCase& c : kFailures) {
            SCOPED_TRACE(std::string(c.Name) + (f0 ? " f0" : " epochs"));
            Out.str("");
            Err.str("");
            EXPECT_EQ(Run(f0, c.Args), c.Code);
            EXPECT_EQ(Out.str(), "");
            EXPECT_NE(Err.str(), "");
        }
    }
}

} // namespace
} // namespace vk27
