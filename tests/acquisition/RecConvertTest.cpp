// The conversions every recorder makes: device words to 15-bit counts, and the strided layout.
#include "acquisition/RecConvert.h"

#include <gtest/gtest.h>
#include <vector>

namespace vk27 {
namespace {

TEST(RecConvert, HalvingRoundsTowardMinusInfinity)
{
    std::vector<std::int16_t> samples = {-1, -32768, 32767, 1, 0, -3};
    HalveCounts(samples);
    EXPECT_EQ(samples, (std::vector<std::int16_t>{-1, -16384, 16383, 0, 0, -2}));
}

struct TBoardCase {
    const char* Name;
    TBoardEncoding Encoding;
    std::uint16_t Word;
    std::int16_t Count;
};

const TBoardCase kBoardCases[] = {
    {"offset12_mid", {12, false}, 2048, 0},
    {"offset12_top", {12, false}, 4095, 16376},
    {"offset12_bottom", {12, false}, 0, -16384},
    {"offset12_high_bits_ignored", {12, false}, 0xF000 | 2048, 0},
    {"offset16_top", {16, false}, 65535, 16383},
    {"offset16_mid", {16, false}, 32768, 0},
    {"offset16_bottom", {16, false}, 0, -16384},
    {"twos12_minus_one", {12, true}, 0x0FFF, -8},
    {"twos16_minus_one", {16, true}, 0xFFFF, -1},
    {"twos16_top", {16, true}, 0x7FFF, 16383},
    // Resolutions other than 12 and 16 scale by the same rule.
    {"offset14_top", {14, false}, 16383, 16382},
    {"offset10_mid_plus_one", {10, false}, 513, 32},
    {"offset15_top", {15, false}, 32767, 16383},
};

class BoardConversion : public testing::TestWithParam<TBoardCase> {};

TEST_P(BoardConversion, GivesTheFifteenBitCount)
{
    const TBoardCase& row = GetParam();
    EXPECT_EQ(BoardToCount(row.Word, row.Encoding), row.Count);
    // The buffer form gives the same count as the one-word form.
    std::vector<std::int16_t> words = {static_cast<std::int16_t>(row.Word),
                                       static_cast<std::int16_t>(row.Word)};
    BoardToCounts(words, row.Encoding);
    EXPECT_EQ(words[0], row.Count);
    EXPECT_EQ(words[1], row.Count);
}

INSTANTIATE_TEST_SUITE_P(Words, BoardConversion, testing::ValuesIn(kBoardCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(RecConvert, StridedCountRoundsUpAndNeverGoesNegative)
{
    EXPECT_EQ(StridedCount(10, 0, 2), 5);
    EXPECT_EQ(StridedCount(10, 1, 2), 5);
    EXPECT_EQ(StridedCount(10, 3, 4), 2); // 3 and 7
    EXPECT_EQ(StridedCount(9, 3, 4), 2);
    // A first position at or past the end (an offset not below the step in a short buffer).
    EXPECT_EQ(StridedCount(3, 3, 2), 0);
    EXPECT_EQ(StridedCount(3, 5, 2), 0);
    EXPECT_EQ(StridedCount(10, -4, 2), 0);
}

} // namespace
} // namespace vk27
