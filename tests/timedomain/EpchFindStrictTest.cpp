// The strict finder on its own: sustained vowels stay voiced whatever their level (its noise
// floor must not mistake a steady vowel for noise), a vowel far below the loudest one is
// silence, and the F0 is that of the pulses.
#include "timedomain/EpchFindStrict.h"

#include "tests/timedomain/EpochTestSource.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

struct TLevelCase {
    const char* Name;
    double FirstAmplitude;  ///< the first second of pulses at 120 Hz
    double SecondAmplitude; ///< the second second
    bool SecondVoiced;
};

const TLevelCase kLevelCases[] = {
    {"steady_vowel", 5.0, 5.0, true},
    {"vowel_20_dB_down", 5.0, 0.5, true},
    {"vowel_40_dB_down_is_silence", 5.0, 0.05, false},
    {"quiet_vowel_alone", 0.5, 0.5, true},
};

class EpochStrictLevelTest : public testing::TestWithParam<TLevelCase> {};

TEST_P(EpochStrictLevelTest, VoicedShareOfEachSecond)
{
    const TLevelCase& c = GetParam();
    constexpr double kRateHz = 16000.0;
    std::vector<float> values = Pulses(kRateHz, 120.0, 2.0, 1.0);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] *= static_cast<float>(i < values.size() / 2 ? c.FirstAmplitude : c.SecondAmplitude);
    TRef<TEpochStrict> finder = New<TEpochStrict>();
    TRef<TMemorySource> source = New<TMemorySource>(values, 1000.0 / kRateHz);
    finder->Connect(source.Get());
    double voiced[2] = {0.0, 0.0};
    for (std::size_t calls = 0; !finder->AtEnd() && calls < values.size(); ++calls) {
        std::int32_t start = 0, length = 0, segStart = 0, segLength = 0;
        double f0 = 0.0;
        if (!finder->FindNext(&start, &length, &f0, &segStart, &segLength) || f0 == 0.0)
            continue;
        // A frame across a sudden drop of 40 dB holds one period and a trace: not scored.
        if (std::abs(start - kRateHz) > 0.05 * kRateHz) {
            EXPECT_NEAR(f0, 120.0, 2.0) << "epoch at " << start;
        }
        voiced[start < kRateHz ? 0 : 1] += length / kRateHz;
    }
    EXPECT_GT(voiced[0], 0.9);
    if (c.SecondVoiced)
        EXPECT_GT(voiced[1], 0.9);
    else
        EXPECT_LT(voiced[1], 0.05);
}

INSTANTIATE_TEST_SUITE_P(Levels, EpochStrictLevelTest, testing::ValuesIn(kLevelCases),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace
} // namespace vk27
