// vk27-cli record through ALSA's file plugin and on the simulated boards: the take is the
// capture file's channels at 15 bits, bit for bit, and every failure says what it was.
#include "shell/cli/CliRecord.h"

#include "tests/ScratchFolder.h"
#include "tests/acquisition/RecTestKit.h"
#include "tests/shell/cli/CliRun.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace vk27 {
namespace {

const std::string kCapture = std::string(VK27_ACQUISITION_FIXTURES) + "/capture_2ch_8k.raw";

class CliRecordTest : public testing::Test {
protected:
    // Gives each test a preset list for sound-card input and the PCM t_in, whose file plugin
    // delivers kCapture in place of what the null slave would capture.
    void SetUp() override
    {
        WriteList("ADname=mmAudio\n");
        std::ofstream(Folder / "alsa.conf")
            << "pcm.t_in { type file slave { pcm { type null } } file \"/dev/null\" "
               "infile \""
            << kCapture << "\" format \"raw\" }\n";
    }
    // Opening the stream truncates list.pre, so a later call replaces the list from SetUp. device
    // is a whole line and must end in a newline, or CH=1 would run on in the same line.
    void WriteList(const std::string& device)
    {
        std::ofstream(Folder / "list.pre")
            << "VK27PresetList\npreset:plot=voice\n    NCHAN=2\n    sample_Hz=8000\n"
               "    save_format=nohdr\n    "
            << device << "    CH=1\n    CHname=mic\n    CH=2\n    CHname=egg\nend_preset\n";
    }

    using TRun = test::TCliRun;
    TRun Run(const std::vector<std::string>& args) { return test::RunCaptured(RunRecord, args); }

    TScratchFolder Folder;
};

TEST_F(CliRecordTest, TakeIsTheCaptureFileAtFifteenBits)
{
    const std::string outName = Folder / "take.raw";
    // 0.5 s at 8000 Hz is 4000 samples a channel, so 8000 interleaved words in the file.
    const TRun run = Run({outName, "--preset", Folder / "list.pre", "--seconds", "0.5", "--device", "t_in",
                          "--alsa-config", Folder / "alsa.conf"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, "channel 1 mic: 4000 samples\nchannel 2 egg: 4000 samples\n");
    std::vector<std::int16_t> expected = ReadWords16(kCapture);
    // Keeps the words of the first half second. A fixture shorter than 8000 words would be padded
    // with zeros here.
    expected.resize(2 * 4000);
    for (std::int16_t& word : expected)
        word = static_cast<std::int16_t>(word >> 1);
    // The preset's nohdr format lets the take be read as bare samples from its first byte.
    EXPECT_EQ(ReadWords16(outName), expected);
}

TEST_F(CliRecordTest, FailuresSayWhatFailed)
{
    const std::string list = Folder / "list.pre";
    const std::string out = Folder / "take.raw";
    TRun run = Run({out, "--preset", list, "--seconds", "0.5", "--device", "no_such_pcm"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, "vk27-cli record: Cannot open audio device\n");

    // alsa.conf exists and can be read but holds no preset, which sets this failure apart from a
    // missing file.
    run = Run({out, "--preset", Folder / "alsa.conf", "--seconds", "0.5"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, "vk27-cli record: " + (Folder / "alsa.conf") + ": no recording preset\n");

    run = Run({out, "--preset", list, "--seconds", "0.5", "--board", "DT9999"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, "vk27-cli record: Unsupported A/D: DT9999\n");

    // Leaving out --seconds is a usage error, so the code is 2 instead of 1. The search allows for
    // other text around the usage line.
    run = Run({out, "--preset", list});
    EXPECT_EQ(run.Code, 2);
    EXPECT_NE(run.Err.find("usage: vk27-cli record OUT"), std::string::npos);
}

TEST_F(CliRecordTest, BoardPresetsRecordOnlyFromANamedBoard)
{
    WriteList("ADname=DT2801\n");
    // Without --board the preset's own ADname decides, and the message names it.
    TRun refused = Run({Folder / "board.raw", "--preset", Folder / "list.pre", "--seconds", "0.05"});
    EXPECT_EQ(refused.Code, 1);
    EXPECT_EQ(refused.Err, "vk27-cli record: Unsupported A/D: DT2801\n");
    // With --board the same preset records: 0.05 s at 8000 Hz gives 400 samples a channel, 800
    // words for the pair. The sample values are not compared, just their number.
    for (const char* board : {"sim-queued", "sim-polled"}) {
        SCOPED_TRACE(board);
        const std::string out = Folder / "board.raw";
        const TRun run = Run({out, "--preset", Folder / "list.pre", "--seconds", "0.05", "--board", board});
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Out, "channel 1 mic: 400 samples\nchannel 2 egg: 400 samples\n");
        EXPECT_EQ(ReadWords16(out).size(), 800u);
    }
}

} // namespace
} // namespace vk27
