#include "spectral/FrameLpc.h"

#include "tests/spectral/SyntheticVowel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace vk27 {
namespace {

// A vowel at 16 kHz: pulses every 128 samples (125 Hz) through resonators at 600, 1700 and 2600 Hz.
std::vector<float> Vowel(int count)
{
    const std::vector<double> x = test::SyntheticVowel(static_cast<std::size_t>(count), 16000.0, 128.0,
                                                       {{600, 60}, {1700, 90}, {2600, 120}});
    return std::vector<float>(x.begin(), x.end());
}

class FrameLpcTest : public testing::Test {
protected:
    TLpcAnalyser Analyser;
    TLpcRootFinder Finder;
    std::vector<double> Coefs = std::vector<double>(kMaxLpcOrder + 1);
};

TEST_F(FrameLpcTest, PitchPeriodOfAVowelGivesItsFormants)
{
    const std::vector<float> signal = Vowel(2048);
    // No pre-emphasis: the analysis differences the signal already, and a second tilt of 6 dB per
    // octave pulls F1 up by 7 % in so short a frame.
    const TFrameLpcSettings settings{14, 0.0, 2.0, 4.0};
    const int frameLength = 128, frameStart = 1024 - frameLength / 4;
    const std::span<const float> buffer(signal.data() + frameStart - settings.Order - 2,
                                        frameLength + settings.Order + 2);
    TFFBFrame record(14, 14);
    record.FrameStart = frameStart;
    record.FrameLength = frameLength;
    ASSERT_TRUE(LpcIntoFrame(Analyser, settings, buffer, frameLength, Coefs, record));
    EXPECT_EQ(record.CoefCount, 14);
    EXPECT_EQ(record.PoleCount, 0);
    EXPECT_GT(record.LevelDb, -100.f);
    ASSERT_TRUE(FormantsIntoFrame(Finder, 0.0625, record));
    // The differenced signal tilts the envelope, so the peaks move a little (F1 by ~2 %); 5 % of each
    // frequency is still well inside a formant's bandwidth.
    EXPECT_NEAR(record.F1, 0.6f, 0.03f);
    EXPECT_NEAR(record.F2, 1.7f, 0.085f);
    EXPECT_NEAR(record.F3, 2.6f, 0.13f);
    EXPECT_EQ(record.F1Initial, record.F1);
    EXPECT_EQ(record.F3Initial, record.F3);
    EXPECT_EQ(record.SamplePeriod, 0.0625);
    EXPECT_EQ(2 * record.PoleCount + record.RealCount + record.CoefCount, 14);
}

// The frame-level edge cases, each through both stages: what the record holds afterwards.
struct TFrameCase {
    const char* Name;
    int Order;
    int Length;       // frame samples
    bool Silent;      // zeros instead of the vowel
    int PolesAtLeast; // complex pairs expected after root finding
};

class FrameEdgeTest : public testing::TestWithParam<TFrameCase> {};

TEST_P(FrameEdgeTest, RecordHoldsWhatTheFrameAllows)
{
    const TFrameCase& row = GetParam();
    std::vector<float> signal = Vowel(1024);
    if (row.Silent)
        std::fill(signal.begin(), signal.end(), 0.0f);
    const TFrameLpcSettings settings{row.Order, 0.0, 2.0, 4.0};
    const std::span<const float> buffer(signal.data() + 500 - row.Order - 2, row.Length + row.Order + 2);
    TLpcAnalyser analyser;
    TLpcRootFinder finder;
    std::vector<double> coefs(kMaxLpcOrder + 1);
    TFFBFrame record(row.Order, row.Order);
    record.FrameLength = row.Length;
    ASSERT_TRUE(LpcIntoFrame(analyser, settings, buffer, row.Length, coefs, record));
    EXPECT_EQ(record.CoefCount, row.Order);
    EXPECT_EQ(record.LevelDb > -100.f, !row.Silent && row.Length > 0);
    ASSERT_TRUE(FormantsIntoFrame(finder, 0.0625, record));
    EXPECT_GE(record.PoleCount, row.PolesAtLeast);
    EXPECT_LE(2 * record.PoleCount + record.RealCount + record.CoefCount, row.Order);
    for (float v : record.Values)
        EXPECT_TRUE(std::isfinite(v));
    if (row.PolesAtLeast == 0) {
        EXPECT_EQ(record.F1, 0.f);
        EXPECT_EQ(record.F2, 0.f);
        EXPECT_EQ(record.F3, 0.f);
    }
}

const TFrameCase kFrameCases[] = {
    {"order_0_has_no_roots_and_no_formants", 0, 128, false, 0},
    // One sample: the predictor stays c0 = 1, whose polynomial z^p has only roots at 0.
    {"one_sample_is_not_analysed", 14, 1, false, 0},
    {"silence_gives_no_formants", 14, 128, true, 0},
    {"order_2_is_one_quadratic", 2, 128, false, 0},
    {"vowel_order_14", 14, 128, false, 3},
    {"vowel_order_48", 48, 128, false, 3},
    {"vowel_order_256_long_frame", 256, 400, false, 3},
};

INSTANTIATE_TEST_SUITE_P(Frames, FrameEdgeTest, testing::ValuesIn(kFrameCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(FrameLpcTest, WritersRespectTheRecord)
{
    const std::vector<float> signal = Vowel(512);
    const TFrameLpcSettings settings{14, 1.0, 2.0, 4.0};
    TFFBFrame small(10, 14);
    EXPECT_FALSE(LpcIntoFrame(Analyser, settings, signal, 200, Coefs, small)) << "capacity 10 < order 14";
    EXPECT_EQ(small.CoefCount, 0);
    EXPECT_EQ(small.LevelDb, -100.f);

    // A record without analysis keeps what it has.
    TFFBFrame unvoiced(14, 14);
    unvoiced.F1 = 0.5f;
    EXPECT_TRUE(FormantsIntoFrame(Finder, 0.0625, unvoiced));
    EXPECT_EQ(unvoiced.F1, 0.5f);
    EXPECT_EQ(unvoiced.F1Initial, 0.f);

    // Counts that claim more than the record holds give short views, never reads past the end.
    TFFBFrame bad(4, 14);
    bad.PoleCount = 3;
    bad.RealCount = -2;
    bad.CoefCount = 100;
    EXPECT_EQ(bad.Poles().size(), 4u);
    EXPECT_EQ(bad.Reals().size(), 0u);
    EXPECT_EQ(bad.Coefs().size(), 0u);
    bad.FrameLength = 50;
    EXPECT_TRUE(FormantsIntoFrame(Finder, 0.0625, bad)) << "an empty polynomial";
    EXPECT_EQ(bad.PoleCount + bad.RealCount + bad.CoefCount, 0);
}

} // namespace
} // namespace vk27
