/*
 * Feeds sound files held in memory to RunInfo and compares the exit code, the tab-separated table
 * and the error text it gives. A test adds bytes under a name to Files, then Run hands RunInfo an
 * environment pointing at that store and at the header templates. GoogleTest builds a new fixture
 * for each test, so neither files nor templates carry over from one to the next.
 */
#include "shell/cli/CliInfo.h"

#include "tests/wavefile/WaveBytes.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::WaveBlock;
using test::Words;

struct TRun {
    int Code;
    std::string Out;
    std::string Err;
};

class CliInfoTest : public testing::Test {
protected:
    TRun Run(std::vector<std::string_view> args)
    {
        std::ostringstream out, err;
        const int code = RunInfo(args, out, err, Env);
        return {code, out.str(), err.str()};
    }

    TMemoryOpener Files;
    THeaderTemplates Templates;
    TWaveReadEnv Env{&Files, &Templates};
};

TEST_F(CliInfoTest, ShowsEveryChannelOfTheChain)
{
    Files.Add("a.wav",
              WaveBlock({"NCHAN=2", "sample_ms=0.05", "start_ms=2", "link_ext=.w2", "CH=1", "CHname=mic\tx",
                         "range=5", "CH=2", "CHname=flow", "units_name=l/s", "offset=-0.5"}) +
                  Words({1, 2, 3, 4, 5, 6}));
    Files.Add("a.w2", WaveBlock({"RES=12", "sample_ms=1"}) + Words({1}));
    const TRun run = Run({"a.wav"});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Err, "");
    // Six words over two channels give a count of 3 each, and the channel of the linked a.w2 goes
    // on as number 3. The tab inside the first name must come out as a space, or it would shift
    // the columns after it. Channel 2 is expected to show the range of 5 given under CH=1.
    EXPECT_EQ(run.Out, "a.wav\tVK27 wave\t3 channels\n"
                       "channel\tcount\tperiod_ms\tstart_ms\trange\toffset\tunits\tname\tresolution\tfile\n"
                       "1\t3\t0.050000000\t2.000000\t5.000000\t0.000000\tVolts\tmic x\t15\ta.wav\n"
                       "2\t3\t0.050000000\t2.000000\t5.000000\t-0.500000\tl/s\tflow\t15\ta.wav\n"
                       "3\t1\t1.000000000\t0.000000\t20.000000\t0.000000\tVolts\t\t12\ta.w2\n");
}

TEST_F(CliInfoTest, NotASoundFileFailsClearly)
{
    Files.Add("a.wav", WaveBlock({}) + Words({1}));
    Files.Add("notes.txt", "hello");
    Files.Add("bad.wav", WaveBlock({"DCHAN=0", "CH=1", "DCHAN=0"}) + Words({1}));
    const TRun run = Run({"notes.txt", "a.wav", "missing.wav", "bad.wav"});
    EXPECT_EQ(run.Code, 1);
    // Errors come in argument order, and a bad file must not stop the good one between them from
    // being listed.
    EXPECT_EQ(run.Err, "vk27-cli info: notes.txt: not a sound file\n"
                       "vk27-cli info: missing.wav: file not found\n"
                       "vk27-cli info: bad.wav: not a sound file\n");
    EXPECT_NE(run.Out.find("a.wav\tVK27 wave\t1 channel\n"), std::string::npos);
    // Code 2 marks a wrong call, here one without files; 1 marks files that failed.
    EXPECT_EQ(Run({}).Code, 2);
}

TEST_F(CliInfoTest, DecodedFilesSayTheirEncodingAndTheReduction)
{
    const auto fixture = [](const char* name) {
        std::ifstream in(std::string(VK27_WAVEFILE_FIXTURES) + "/decoded/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    Files.Add("a.flac", fixture("flac24_stereo_16k.flac"));
    Files.Add("b.aiff", fixture("aiff16_stereo_11k.aiff"));
    const TRun run = Run({"a.flac", "b.aiff"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_NE(run.Out.find("a.flac\tFLAC (Free Lossless Audio Codec), Signed 24 bit PCM\t2 channels\n"
                           "note\tsamples reduced to 15 bits\n"),
              std::string::npos)
        << run.Out;
    // The match runs straight from the title line into the column heads, so a note between them
    // would fail it.
    EXPECT_NE(run.Out.find("b.aiff\tAIFF (Apple/SGI), Signed 16 bit PCM\t2 channels\nchannel\t"),
              std::string::npos)
        << "a 16-bit file is not reduced: " << run.Out;
}

TEST_F(CliInfoTest, HeaderBeforeItsRawFile)
{
    Files.Add("egg.hdr", "QMRA92Hdr\r\nsample_ms=0.1\r\nunits_name=mV\r\nRES=16\r\n");
    Files.Add("r.egg", Words({1, 2, 3, 4}));
    // The order matters: the period, units and resolution in r.egg's row come from the header
    // opened before it.
    const TRun run = Run({"egg.hdr", "r.egg"});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Out, "egg.hdr\tASCII waveform header\topened as header\n"
                       "r.egg\theaderless samples (header template)\t1 channel\n"
                       "channel\tcount\tperiod_ms\tstart_ms\trange\toffset\tunits\tname\tresolution\tfile\n"
                       "1\t4\t0.100000000\t0.000000\t20.000000\t0.000000\tmV\t\t16\tr.egg\n");
}

} // namespace
} // namespace vk27
