// The sound-card recorder on ALSA itself: a file plugin over the null device plays a prepared
// capture file into it, so that the whole data path (configuration text, open, reads, stop,
// close) runs through the real library without sound hardware.
#include "acquisition/SoundRecImg.h"
#include "platform/alsa/AlsaPcmInput.h"
#include "tests/acquisition/RecTestKit.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace vk27 {
namespace {

const std::string kCapture = std::string(VK27_FIXTURES) + "/capture_2ch_8k.raw";

/// A capture PCM t_in reading file.
std::string CaptureConfig(const std::string& file)
{
    return "pcm.t_in { type file slave { pcm { type null } } file \"/dev/null\" infile \"" + file +
           "\" format \"raw\" }\n";
}

std::vector<std::int16_t> ChannelHalved(const std::vector<std::int16_t>& frames, std::size_t c,
                                        std::size_t count)
{
    std::vector<std::int16_t> out;
    for (std::size_t i = c; i < frames.size() && out.size() < count; i += 2)
        out.push_back(static_cast<std::int16_t>(frames[i] >> 1));
    return out;
}

constexpr std::string_view kStereo =
    "NCHAN=2\nNSCAN=2\nsample_Hz=8000\nbufsec=0.5\nCH=1\nCHname=a\nCH=2\nCHname=b\n";

TmmRecImg* MakeRecorder(TRecBench& bench, const std::string& device)
{
    TSoundSettings settings;
    settings.Device = device;
    settings.ConfigText = CaptureConfig(kCapture);
    return New<TmmRecImg>(bench.Loop, bench.Set->GetReader(), kPurposeRecord, bench.Preset.Get(),
                          &bench.Owner, MakeAlsaPcmInput(), settings);
}

TEST(AlsaRecord, EachChannelIsItsShareOfTheFileHalved)
{
    TRecBench bench(kStereo);
    ASSERT_TRUE(bench.StartAndRun(MakeRecorder(bench, "t_in")));
    const std::vector<std::int16_t> frames = ReadWords16(kCapture);
    ASSERT_GE(frames.size(), 8000u); // the fixture holds more than the 4000 frames asked for
    EXPECT_EQ(bench.Samples(1), ChannelHalved(frames, 0, 4000));
    EXPECT_EQ(bench.Samples(2), ChannelHalved(frames, 1, 4000));
    EXPECT_TRUE(bench.Loop.Shown().empty());
    EXPECT_EQ(bench.Owner.Told, std::vector<std::int32_t>{kPurposeRecord});
}

TEST(AlsaRecord, MissingPcmCannotBeOpened)
{
    TRecBench bench(kStereo);
    TRef<TRecImg> recorder = MakeRecorder(bench, "no_such_pcm");
    EXPECT_FALSE(recorder->Start());
    EXPECT_EQ(bench.Loop.Shown(), std::vector<std::string>{kCannotOpenAudioText});
    EXPECT_TRUE(bench.Owner.Told.empty());
}

TEST(AlsaRecord, UnreadableConfigurationCannotBeOpened)
{
    std::unique_ptr<IPcmInput> input = MakeAlsaPcmInput();
    TPcmRequest request;
    request.Device = "t_in";
    request.ConfigText = "pcm.t_in { type file slave {";
    request.Channels = 2;
    request.RateHz = 8000;
    EXPECT_FALSE(input->Open(request));
}

TEST(AlsaRecord, StopKeepsWhatWasCaptured)
{
    TRecBench bench(kStereo);
    TmmRecImg* recorder = MakeRecorder(bench, "t_in");
    ASSERT_TRUE(bench.StartAndRun(recorder, 10.0, 1'000'000, [&](std::int64_t step) {
        if (step == 0)
            recorder->Close();
    }));
    // However far the thread got, the take is the file's beginning without a gap.
    const std::vector<std::int16_t> kept = bench.Samples(1);
    EXPECT_LE(kept.size(), 4000u);
    EXPECT_EQ(kept, ChannelHalved(ReadWords16(kCapture), 0, kept.size()));
    EXPECT_EQ(bench.Owner.Told, std::vector<std::int32_t>{kPurposeRecord});
}

TEST(AlsaRecord, InterruptEndsARead)
{
    std::unique_ptr<IPcmInput> input = MakeAlsaPcmInput();
    TPcmRequest request;
    request.Device = "t_in";
    request.ConfigText = CaptureConfig(kCapture);
    request.Channels = 2;
    request.RateHz = 8000;
    request.PeriodFrames = 160;
    ASSERT_TRUE(input->Open(request));
    ASSERT_TRUE(input->Start());
    std::vector<std::int16_t> buffer(2 * 160);
    ASSERT_EQ(input->Read(buffer.data(), 160), 160);
    input->Interrupt();
    input->Drain();
    // After a drain the device gives what it holds and then nothing: the loop ends.
    std::int32_t got = 0;
    for (int i = 0; i < 1000 && (got = input->Read(buffer.data(), 160)) > 0; ++i) {
    }
    EXPECT_EQ(got, 0);
    input->Close();
}

} // namespace
} // namespace vk27
