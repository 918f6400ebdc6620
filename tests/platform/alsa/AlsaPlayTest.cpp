// Playback on ALSA itself: a file plugin over the null device writes what is played into a
// file, so that the whole data path (configuration text, open, writes, position, close) runs
// through the real library without sound hardware.
#include "acquisition/PlayLoop.h"
#include "platform/alsa/AlsaPlayback.h"
#include "tests/ScratchFolder.h"
#include "tests/acquisition/PlayTestKit.h"

#include <gtest/gtest.h>

namespace vk27 {
namespace {

/// A playback PCM t_out writing file.
std::string PlaybackConfig(const std::string& file)
{
    return "pcm.t_out { type file slave { pcm { type null } } file \"" + file +
           "\" format \"raw\" perm 0644 }\n";
}

struct TAlsaPlayBench : TPlayBench {
    TAlsaPlayBench() { UseDevice(MakeAlsaPlayback(), Loop, "t_out", PlaybackConfig(OutFile)); }

    TScratchFolder Folder;
    std::string OutFile = Folder / "out.raw";
    TPlayLoop Loop;
};

TEST(AlsaPlay, MonoAndStereoReachTheDeviceBitExact)
{
    const std::vector<float> left = test::Ramp(40000, -15000.0f);
    const std::vector<float> right = test::Ramp(40000, 300.0f);
    for (const bool stereo : {false, true}) {
        TAlsaPlayBench bench;
        bench.SetChannels({{left}, {right, stereo ? "take.dat" : "other.wav"}});
        bench.SetCursors(1234, 38000);
        ASSERT_TRUE(bench.Player->PlayPair(*bench.Set, 0, false)) << stereo;
        bench.Loop.Run(*bench.Player);
        EXPECT_TRUE(bench.Loop.Shown().empty());
        EXPECT_EQ(bench.Done.Told, std::vector<std::int32_t>{0});
        std::vector<std::int16_t> expected;
        for (std::size_t i = 1234; i < 38000; ++i) {
            expected.push_back(static_cast<std::int16_t>(left[i]));
            if (stereo)
                expected.push_back(static_cast<std::int16_t>(right[i]));
        }
        EXPECT_EQ(ReadWords16(bench.OutFile), expected) << stereo;
    }
}

TEST(AlsaPlay, AMissingDeviceCannotBeOpened)
{
    TAlsaPlayBench bench;
    bench.UseDevice(MakeAlsaPlayback(), bench.Loop, "no_such_pcm", PlaybackConfig(bench.OutFile));
    bench.SetChannels({{test::Ramp(1000)}});
    bench.SetCursors(0, 500);
    EXPECT_FALSE(bench.Player->PlayMono(*bench.Set, 0, false));
    EXPECT_EQ(bench.Loop.Shown(), std::vector<std::string>{"Play: Cannot open audio device"});
}

TEST(AlsaPlay, OddRatesOpen)
{
    // 1000 / 0.0907 ms is 11025 Hz after rounding; 1000 / 0.3 ms rounds to 3333 Hz.
    for (const double period : {0.0907, 0.3}) {
        TAlsaPlayBench bench;
        bench.SetChannels({{test::Ramp(3000), "take.wav", period}});
        bench.SetCursors(0, 2000);
        ASSERT_TRUE(bench.Player->PlayMono(*bench.Set, 0, false)) << period;
        bench.Loop.Run(*bench.Player);
        EXPECT_EQ(ReadWords16(bench.OutFile).size(), 2000u) << period;
    }
}

} // namespace
} // namespace vk27
