// The sound-card recorder on a fake capture device: buffer sizes, the data path from interleaved
// frames to channel images, the stop that keeps what was captured, overruns, and the common
// recorder's end (owner told, plot released, cursors).
#include "acquisition/SoundRecImg.h"

#include "tests/acquisition/RecTestKit.h"
#include "tests/support/FakePcmInput.h"

#include <gtest/gtest.h>
#include <thread>

namespace vk27 {
namespace {

struct TBufCase {
    const char* Name;
    double RateHz;
    std::int32_t NScan;
    std::int32_t Words;
};

const TBufCase kBufCases[] = {
    {"stereo_22050", 22050.0, 2, 1764},
    {"three_at_10k", 10000.0, 3, 1800},
    {"nine_at_1k", 1000.0, 9, 1620},
    {"eight_at_48k_capped", 48000.0, 8, 4096},
    {"three_at_48k_whole_frames", 48000.0, 3, 4095},
    // A period past 40 ms rounds to no frame; a buffer still holds one.
    {"slow_rate_one_frame", 20.0, 2, 2},
};

class SoundBufWordsTable : public testing::TestWithParam<TBufCase> {};

TEST_P(SoundBufWordsTable, HoldsAboutTwentyMsOfWholeFrames)
{
    EXPECT_EQ(SoundBufWords(1000.0 / GetParam().RateHz, GetParam().NScan), GetParam().Words);
}

INSTANTIATE_TEST_SUITE_P(Presets, SoundBufWordsTable, testing::ValuesIn(kBufCases),
                         [](const auto& row) { return std::string(row.param.Name); });

/// Interleaved frames whose every sample is distinct: frame f, channel c holds f * 8 + c - 3000
/// times an odd factor, so that odd and negative values both appear.
std::vector<std::int16_t> TestFrames(std::int32_t frames, std::int32_t channels)
{
    std::vector<std::int16_t> data(static_cast<std::size_t>(frames * channels));
    for (std::int32_t f = 0; f < frames; ++f)
        for (std::int32_t c = 0; c < channels; ++c)
            data[static_cast<std::size_t>(f * channels + c)] =
                static_cast<std::int16_t>((f * 8 + c - 3000) * 7);
    return data;
}

/// Channel c (0-based) of interleaved frames, halved as the recorder stores it.
std::vector<std::int16_t> Halved(const std::vector<std::int16_t>& frames, std::int32_t channels,
                                 std::int32_t c, std::size_t count)
{
    std::vector<std::int16_t> out;
    for (std::size_t i = c; i < frames.size() && out.size() < count; i += channels)
        out.push_back(static_cast<std::int16_t>(frames[i] >> 1));
    return out;
}

constexpr std::string_view kStereo = "NCHAN=2\nNSCAN=2\nsample_Hz=8000\nbufsec=0.5\ndspsec=0.25\n"
                                     "CH=1\nCHname=mic\nCH=2\nCHname=egg\n";

struct SoundRec : testing::Test {
    TmmRecImg* Make(TRecBench& bench, TFakePcmScript script, std::int32_t purpose = kPurposeRecord,
                    TSoundSettings settings = {})
    {
        Log = std::make_shared<TFakePcmLog>();
        return New<TmmRecImg>(bench.Loop, bench.Set->GetReader(), purpose, bench.Preset.Get(), &bench.Owner,
                              std::make_unique<TFakePcmInput>(std::move(script), Log), settings);
    }
    std::shared_ptr<TFakePcmLog> Log;
};

TEST_F(SoundRec, ImagesAreTheDeinterleavedFramesHalved)
{
    TRecBench bench(kStereo);
    TFakePcmScript script;
    script.Frames = TestFrames(4000, 2); // exactly bufsec at 8 kHz
    TSoundSettings settings;
    settings.Device = "t_in";
    ASSERT_TRUE(bench.StartAndRun(Make(bench, script, kPurposeRecord, settings)));

    EXPECT_EQ(Log->Request.Device, "t_in");
    EXPECT_EQ(Log->Request.Channels, 2);
    EXPECT_EQ(Log->Request.RateHz, 8000);
    EXPECT_EQ(Log->Request.PeriodFrames, 160 * 2); // 20 ms of both channels
    EXPECT_TRUE(Log->Closed);
    EXPECT_EQ(bench.Samples(1), Halved(script.Frames, 2, 0, 4000));
    EXPECT_EQ(bench.Samples(2), Halved(script.Frames, 2, 1, 4000));
    EXPECT_EQ(bench.Owner.Told, std::vector<std::int32_t>{kPurposeRecord});
    EXPECT_TRUE(bench.Loop.Shown().empty());
    const TRecLosses losses = bench.Recorder->Losses();
    EXPECT_EQ(losses.Xruns, 0);
    EXPECT_EQ(losses.LostSamples, 0);
    // The update list no longer holds the recorder, and the plot may change again.
    EXPECT_EQ(bench.Loop.UpdateCount(), 0);
    EXPECT_TRUE(bench.Set->CanDiscard(true));
    EXPECT_TRUE(bench.Preset->Recorded());
}

TEST_F(SoundRec, MissingDeviceOrChangedRateRefusesTheStart)
{
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "rate changed");
        TRecBench bench(kStereo);
        TFakePcmScript script;
        script.Missing = missing;
        script.DeviceRateHz = missing ? 0 : 44100;
        TRef<TRecImg> recorder = Make(bench, script);
        EXPECT_FALSE(recorder->Start());
        EXPECT_EQ(bench.Loop.Shown(), std::vector<std::string>{kCannotOpenAudioText});
        EXPECT_TRUE(bench.Owner.Told.empty());
        EXPECT_FALSE(Log->Started);
    }
}

TEST_F(SoundRec, MoreChannelsThanScannedRefusesTheStart)
{
    // Channel 3 would read a third word of two-word frames.
    TRecBench bench("NCHAN=3\nNSCAN=2\nsample_Hz=8000\nbufsec=0.5\n");
    TRef<TRecImg> recorder = Make(bench, {});
    EXPECT_FALSE(recorder->Start());
    EXPECT_FALSE(Log->Opened);
    EXPECT_EQ(bench.Set->GetChannelCount(), 1);
}

TEST_F(SoundRec, StopKeepsThePartialBufferAndTheResidue)
{
    TRecBench bench(kStereo);
    TFakePcmScript script;
    script.Frames = TestFrames(500, 2); // one buffer of 320 frames and 180 of the next
    script.WaitAfterFrames = true;
    script.Residue = TestFrames(30, 2);
    TmmRecImg* recorder = Make(bench, script);
    bool stopped = false;
    ASSERT_TRUE(bench.StartAndRun(recorder, 10.0, 1'000'000, [&](std::int64_t) {
        if (!stopped && Log->Waiting) {
            recorder->Close();
            stopped = true;
        }
        std::this_thread::yield();
    }));
    std::vector<std::int16_t> expected = Halved(script.Frames, 2, 0, 500);
    const std::vector<std::int16_t> residue = Halved(script.Residue, 2, 0, 30);
    expected.insert(expected.end(), residue.begin(), residue.end());
    EXPECT_EQ(bench.Samples(1), expected);
    EXPECT_TRUE(Log->Drained);
    // The take is as long as what was recorded; the cursors span it.
    IWaveObj* first = bench.Set->GetChannel(1);
    EXPECT_EQ(first->GetCount(), 1024); // an image is never shorter
    EXPECT_EQ(bench.Owner.Told, std::vector<std::int32_t>{kPurposeRecord});
}

TEST_F(SoundRec, OverrunsAreCountedAndReported)
{
    TRecBench bench(kStereo);
    TFakePcmScript script;
    script.Frames = TestFrames(6000, 2);
    script.XrunAt = 1000;
    script.XrunLost = 100;
    ASSERT_TRUE(bench.StartAndRun(Make(bench, script)));
    EXPECT_EQ(bench.Recorder->Losses().Xruns, 1);
    EXPECT_EQ(bench.Loop.Shown(), std::vector<std::string>{"Audio input overran 1 time: samples were lost"});
    EXPECT_EQ(bench.Samples(1).size(), 4000u);
}

TEST_F(SoundRec, PlotIsStillRecordingUntilTheEnd)
{
    TRecBench bench(kStereo);
    TFakePcmScript script;
    script.Frames = TestFrames(100, 2);
    script.WaitAfterFrames = true;
    TmmRecImg* recorder = Make(bench, script);
    bool asked = false;
    ASSERT_TRUE(bench.StartAndRun(recorder, 10.0, 1'000'000, [&](std::int64_t) {
        if (asked || !Log->Waiting)
            return;
        asked = true;
        // Opening another wave asks the set first: refused while the recorder runs.
        EXPECT_FALSE(bench.Set->CanDiscard(true));
        EXPECT_EQ(bench.Loop.Shown(), std::vector<std::string>{kStillRecordingText});
        EXPECT_EQ(bench.Set->GetReader()->BeginNew(), nullptr);
        recorder->Close();
    }));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(bench.Set->CanDiscard(true));
}

TEST_F(SoundRec, NullMeasurementSeesRawLevelsAndPlaysNoPrompt)
{
    for (const std::int32_t purpose : {kPurposeRecord, kPurposeNull}) {
        SCOPED_TRACE(purpose);
        TRecBench bench(kStereo);
        TRef<TCalPreset> cal = New<TCalPreset>();
        cal->ReadPreset(SectionOf("CHname=mic\noffset=2.5\n").Get());
        bench.Preset->SetCalPreset(cal.Get());
        bench.Preset->ReadPreset(SectionOf(std::string(kStereo) + "prompt=say_a.wav\n").Get(), "take");
        TFakePcmScript script;
        script.Frames = TestFrames(4000, 2);
        ASSERT_TRUE(bench.StartAndRun(Make(bench, script, purpose)));
        EXPECT_DOUBLE_EQ(bench.Recorder->ChannelImage(1)->GetOffset(), purpose == kPurposeNull ? 0.0 : 2.5);
        EXPECT_EQ(bench.Loop.PlayedSounds().size(), purpose == kPurposeNull ? 0u : 1u);
        EXPECT_EQ(bench.Owner.Told, std::vector<std::int32_t>{purpose});
    }
}

} // namespace
} // namespace vk27
