// Channels of one interleaved file filled side by side (one pass over each block fills every
// channel being filled) must hold exactly what a read of that channel alone gives.
#include "tests/wavefile/WaveBytes.h"
#include "wave/MultiCh.h"
#include "wave/WaveImg.h"
#include "wavefile/BlockCache.h"
#include "wavefile/GetWave.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

/// Words that differ from frame to frame and channel to channel, over the whole 16-bit range.
std::int16_t WordAt(std::int64_t frame, std::int32_t channel)
{
    std::uint32_t x =
        static_cast<std::uint32_t>(frame) * 2654435761u + static_cast<std::uint32_t>(channel) * 40503u;
    x ^= x >> 13;
    return static_cast<std::int16_t>(x & 0xFFFF);
}

struct TCase {
    const char* Name;
    std::int32_t Channels;
    const char* Entry; // one header entry besides NCHAN=, or ""
    bool BigEndian;
    std::int32_t Step;                         // samples a channel asks for at a time, as a plot's step does
    std::int16_t (*Stored)(std::int16_t word); // the 15-bit sample a word becomes
};

std::int16_t AsIs(std::int16_t word)
{
    return word;
}

std::int16_t Res12(std::int16_t word)
{
    return static_cast<std::int16_t>(std::clamp(word * 8, -32768, 32767));
}

std::int16_t Res16(std::int16_t word)
{
    return static_cast<std::int16_t>(word >> 1);
}

const TCase kCases[] = {
    {"thirty_two_channels", 32, "", false, 16384, AsIs},
    {"thirty_two_big_endian", 32, "byte_order=10", true, 16384, AsIs},
    {"thirty_two_res12_shifted_left", 32, "RES=12", false, 16384, Res12},
    {"thirty_two_res16_shifted_right", 32, "RES=16", false, 999, Res16},
    {"eleven_channels_eight_and_three", 11, "", false, 5000, AsIs},
    {"three_channels_frames_cut_by_blocks", 3, "", false, 70001, AsIs},
    {"one_channel", 1, "", false, 16384, AsIs},
};

class InterleavedFillTest : public testing::TestWithParam<TCase> {
protected:
    void SetUp() override
    {
        const TCase& row = GetParam();
        // Two and a half blocks of the file, so that runs cross block ends (mid-frame for 3).
        Frames = static_cast<std::int32_t>(5 * TBlockCache::kBlockBytes / 4 / row.Channels) + 333;
        const std::int32_t kFrames = Frames;
        std::vector<std::int16_t> words(static_cast<std::size_t>(kFrames) *
                                        static_cast<std::size_t>(row.Channels));
        for (std::int64_t f = 0; f < kFrames; ++f)
            for (std::int32_t c = 0; c < row.Channels; ++c)
                words[static_cast<std::size_t>(f * row.Channels + c)] = WordAt(f, c);
        // An empty entry ends the header where it stands, as the last one.
        Files.Add("f.wav", test::WaveBlock({"NCHAN=" + std::to_string(row.Channels), row.Entry}) +
                               test::Words(words, row.BigEndian));
    }

    /// A set with every channel of the file, none filled.
    TRef<TMultiCh> Open()
    {
        TRef<TMultiCh> set = New<TMultiCh>(TMultiChPorts{});
        const TWaveReadEnv env{&Files, nullptr};
        EXPECT_GT(ReadWaveFile(set->GetReader(), "f.wav", false, env), 0);
        EXPECT_EQ(set->GetChannelCount(), GetParam().Channels);
        return set;
    }

    static std::vector<std::int16_t> Samples(TMultiCh& set, std::int32_t channel)
    {
        IWaveImg* image = set.GetChannel(channel)->GetImage();
        std::vector<std::int16_t> samples(static_cast<std::size_t>(image->GetFilled()));
        image->ReadRaw(samples.data(), 1, 0, image->GetFilled());
        return samples;
    }

    /// Channel alone: a fresh set in which only that channel's image is filled.
    std::vector<std::int16_t> ReadAlone(std::int32_t channel)
    {
        TRef<TMultiCh> set = Open();
        IWaveImg* image = set->GetChannel(channel)->GetImage();
        while (image->Fill(GetParam().Step)) {
        }
        for (std::int32_t c = 1; c <= set->GetChannelCount(); ++c)
            EXPECT_EQ(set->GetChannel(c)->GetImage()->GetFilled(), c == channel ? Frames : 0);
        return Samples(*set, channel);
    }

    TMemoryOpener Files;
    std::int32_t Frames = 0;
};

TEST_P(InterleavedFillTest, ChannelsFilledInTurnHoldWhatEachReadsAlone)
{
    const std::int32_t channels = GetParam().Channels;
    TRef<TMultiCh> set = Open();
    for (bool more = true; more;) {
        more = false;
        for (std::int32_t c = 1; c <= channels; ++c)
            more = set->GetChannel(c)->GetImage()->Fill(GetParam().Step) || more;
    }
    for (std::int32_t c = 1; c <= channels; ++c) {
        SCOPED_TRACE(c);
        const std::vector<std::int16_t> together = Samples(*set, c);
        ASSERT_EQ(together.size(), static_cast<std::size_t>(Frames));
        for (std::int32_t f = 0; f < Frames; ++f)
            ASSERT_EQ(together[static_cast<std::size_t>(f)], GetParam().Stored(WordAt(f, c - 1))) << f;
        ASSERT_EQ(together, ReadAlone(c));
    }
}

TEST_P(InterleavedFillTest, ChannelsThatFallBehindOrNeverAskStayCorrect)
{
    const std::int32_t channels = GetParam().Channels;
    TRef<TMultiCh> set = Open();
    IWaveImg* laggard = set->GetChannel(1)->GetImage();
    laggard->Fill(100);
    // Every other channel but the last is filled to the end; the last never asks.
    for (bool more = true; more;) {
        more = false;
        for (std::int32_t c = 2; c < channels; ++c)
            more = set->GetChannel(c)->GetImage()->Fill(GetParam().Step) || more;
    }
    if (channels > 1) {
        EXPECT_EQ(set->GetChannel(channels)->GetImage()->GetFilled(), 0) << "filled without being asked";
    }
    while (laggard->Fill(GetParam().Step)) {
    }
    ASSERT_EQ(Samples(*set, 1), ReadAlone(1));
    if (channels > 2) {
        ASSERT_EQ(Samples(*set, 2), ReadAlone(2));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, InterleavedFillTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace
} // namespace vk27
