// vk27-cli play through ALSA's file plugin: the device gets the channels' samples as the
// images hold them (the file's 16-bit values at 15 bits), interleaved for a pair, and every
// refusal says what it was.
#include "shell/cli/CliPlay.h"

#include "tests/ScratchFolder.h"
#include "tests/acquisition/RecTestKit.h"
#include "tests/shell/cli/CliRun.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

constexpr std::int32_t kFrames = 9000;

// Climbs by 37 a sample from -30000 and wraps before 30000, so the cast to 16 bits loses nothing:
// Left(1621) is 29977, Left(1622) is -29986.
std::int16_t Left(std::int32_t i)
{
    return static_cast<std::int16_t>((i * 37) % 60000 - 30000);
}
// Falls by 11 a sample within -19999 to 20000. Its slope differs from Left's, so swapped or
// doubled channels break the comparison.
std::int16_t Right(std::int32_t i)
{
    return static_cast<std::int16_t>(20000 - (i * 11) % 40000);
}

// Writes the low bytes of value, least significant first, as RIFF wants them: 8000 in 4 bytes
// becomes 40 1f 00 00.
void Put(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out.put(static_cast<char>((value >> (8 * b)) & 0xff));
}

/// A 16-bit stereo WAV at 8 kHz of Left and Right.
void WriteStereoWav(const std::string& name)
{
    std::ofstream out(name, std::ios::binary);
    const std::uint32_t data = kFrames * 4;
    out << "RIFF";
    // The RIFF size leaves out its own tag and size field: 4 bytes of WAVE, 24 of the fmt chunk
    // and 8 of the data header make 36, then come 36000 bytes of samples.
    Put(out, 36 + data, 4);
    out << "WAVEfmt ";
    Put(out, 16, 4);
    Put(out, 1, 2);
    Put(out, 2, 2);
    Put(out, 8000, 4);
    Put(out, 8000 * 4, 4);
    Put(out, 4, 2);
    Put(out, 16, 2);
    out << "data";
    Put(out, data, 4);
    for (std::int32_t i = 0; i < kFrames; ++i) {
        Put(out, static_cast<std::uint16_t>(Left(i)), 2);
        Put(out, static_cast<std::uint16_t>(Right(i)), 2);
    }
}

class CliPlayTest : public testing::Test {
protected:
    void SetUp() override
    {
        WriteStereoWav(Wav);
        // The temporary stream closes at the end of the statement, so the configuration is on disk
        // before a run reads it. The null slave takes the place of a sound card while the file
        // plugin copies the samples to Out.
        std::ofstream(Folder / "alsa.conf") << "pcm.t_out { type file slave { pcm { type null } } file \""
                                            << Out << "\" format \"raw\" perm 0644 }\n";
    }

    using TRun = test::TCliRun;
    TRun Run(const std::vector<std::string>& args) { return test::RunCaptured(RunPlay, args); }
    TRun Play(std::vector<std::string> args)
    {
        for (const std::string& arg : {std::string("--device"), std::string("t_out"),
                                       std::string("--alsa-config"), Folder / "alsa.conf"})
            args.push_back(arg);
        return Run(args);
    }

    // Must stay ahead of Wav and Out, whose initialisers use it.
    TScratchFolder Folder;
    std::string Wav = Folder / "take.wav";
    std::string Out = Folder / "out.raw";
};

TEST_F(CliPlayTest, TheDeviceGetsTheChannelsAsTheImagesHoldThem)
{
    struct TCase {
        std::vector<std::string> Args;
        std::int32_t From, To;
        bool Stereo;
        std::string Said;
    };
    // Milliseconds times 8 give the indices: 100 to 1000 ms is 800 to 8000, so 7200 scans. To is
    // exclusive; with no interval given it is the last sample's index, hence 8999 scans out of
    // 9000.
    const TCase cases[] = {
        {{"--stereo"}, 0, kFrames - 1, true, "played 8999 scans of 2 channels at 8000 Hz\n"},
        {{"--binaural", "--from", "100", "--to", "1000"},
         800,
         8000,
         true,
         "played 7200 scans of 2 channels at 8000 Hz\n"},
        {{"--from", "10", "--to", "20", "--channel", "2"},
         80,
         160,
         false,
         "played 80 scans of 1 channel at 8000 Hz\n"},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args = {Wav};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TRun run = Play(args);
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Out, c.Said);
        const bool secondOnly = !c.Stereo && c.Args.back() == "2";
        std::vector<std::int16_t> expected;
        for (std::int32_t i = c.From; i < c.To; ++i) {
            // The shift rounds down: Left(1) is -29963 and becomes -14982, where a division by 2
            // would give -14981.
            expected.push_back(static_cast<std::int16_t>((secondOnly ? Right(i) : Left(i)) >> 1));
            if (c.Stereo)
                expected.push_back(static_cast<std::int16_t>(Right(i) >> 1));
        }
        // The cases share Out, so a match also needs the former output gone: the last case expects
        // 80 words after one of 14400.
        EXPECT_EQ(ReadWords16(Out), expected) << c.Said;
    }
}

TEST_F(CliPlayTest, RefusalsSayWhy)
{
    std::ofstream(Folder / "empty.conf");
    struct TCase {
        std::vector<std::string> Args;
        int Code;
        std::string Err;
    };
    const TCase cases[] = {
        {{Wav, "--stereo", "--channel", "1"},
         2,
         "vk27-cli play: --channel, --stereo and --binaural exclude each other\n"},
        {{Wav, "--from", "50", "--to", "10", "--device", "t_out", "--alsa-config", Folder / "alsa.conf"},
         1,
         "vk27-cli play: " + Wav + ": the interval holds no sample\n"},
        {{Wav, "--device", "no_such_pcm", "--alsa-config", Folder / "empty.conf"},
         1,
         "vk27-cli play: Play: Cannot open audio device\n"},
        {{Wav, "--alsa-config", Folder / "missing.conf"},
         1,
         "vk27-cli play: " + (Folder / "missing.conf") + ": cannot be read\n"},
        {{Folder / "none.wav"}, 1, "vk27-cli play: " + (Folder / "none.wav") + ": file not found\n"},
    };
    for (const TCase& c : cases) {
        const TRun run = Run(c.Args);
        EXPECT_EQ(run.Code, c.Code) << c.Err;
        // Drops the usage text that may follow the message. Without one, find returns npos and
        // substr keeps the whole text.
        EXPECT_EQ(run.Err.substr(0, run.Err.find("usage:")), c.Err);
    }
}

} // namespace
} // namespace vk27
