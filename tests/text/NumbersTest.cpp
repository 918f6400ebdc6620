// The number tables; this file is built into text_tests and, under a comma-decimal locale, into
// text_locale_tests.
#include "text/Numbers.h"

#include "tests/text/NumberCases.h"
#include "text/StrDef.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace vk27 {
namespace {

using namespace testing_numbers;

// Works for any row type with a Name field, which lets the three tables share it. Without it gtest
// would number the cases, and a failure would not tell which text broke.
template <class TCase>
std::string CaseName(const testing::TestParamInfo<TCase>& row)
{
    return row.param.Name;
}

class ParseIntTest : public testing::TestWithParam<TIntCase> {};

TEST_P(ParseIntTest, ReadsOrLeavesTheValue)
{
    const TIntCase& c = GetParam();
    // Starting from the sentinel lets one comparison serve both kinds of row: a good text must
    // replace it, a bad one must leave it.
    std::int32_t value = kUntouched;
    EXPECT_EQ(ParseInt(c.Text, value), c.Ok);
    EXPECT_EQ(value, c.Value);
}

INSTANTIATE_TEST_SUITE_P(Numbers, ParseIntTest, testing::ValuesIn(kIntCases), CaseName<TIntCase>);

class ParseRealTest : public testing::TestWithParam<TRealCase> {};

TEST_P(ParseRealTest, ReadsOrLeavesTheValue)
{
    const TRealCase& c = GetParam();
    double value = kUntouchedReal;
    EXPECT_EQ(ParseDouble(c.Text, value), c.Ok);
    // Exact equality is intended, because reading must give the nearest double and not merely a
    // close one.
    EXPECT_EQ(value, c.Value);

    float single = static_cast<float>(kUntouchedReal);
    EXPECT_EQ(ParseSingle(c.Text, single), c.Ok);
    // The single reads its own nearest value, not the double's rounded twice.
    EXPECT_EQ(single, c.Ok ? static_cast<float>(c.Value) : static_cast<float>(kUntouchedReal));
}

INSTANTIATE_TEST_SUITE_P(Numbers, ParseRealTest, testing::ValuesIn(kRealCases), CaseName<TRealCase>);

// The largest float is about 3.4e38, so 1e39 overflows a single but is an ordinary double. The
// refused call must leave 1.0f in place rather than store infinity.
TEST(ParseSingle, RejectsWhatOverflowsASingleOnly)
{
    float value = 1.0f;
    EXPECT_FALSE(ParseSingle("1e39", value));
    EXPECT_EQ(value, 1.0f);
    double wide = 1.0;
    EXPECT_TRUE(ParseDouble("1e39", wide));
    EXPECT_EQ(wide, 1e39);
}

class FormatRealTest : public testing::TestWithParam<TFormatCase> {};

TEST_P(FormatRealTest, WritesFixedPoint)
{
    const TFormatCase& c = GetParam();
    EXPECT_EQ(FormatReal(c.Value, c.Width, c.Decimals), c.Text);
}

INSTANTIATE_TEST_SUITE_P(Numbers, FormatRealTest, testing::ValuesIn(kFormatCases), CaseName<TFormatCase>);

// Six decimals round by at most half of 1e-6. For example 1/3 is written as 0.333333, which is
// about 3.3e-7 off and within the 5e-7 allowed.
TEST(FormatReal, ReadsBackWithinHalfTheLastDecimal)
{
    for (const double value : {0.1, -2.5e-3, 44100.0, 1.0 / 3.0, 123456.789}) {
        SCOPED_TRACE(value);
        double back = 0.0;
        ASSERT_TRUE(ParseDouble(FormatReal(value, 0, 6), back));
        EXPECT_NEAR(back, value, 0.5e-6);
    }
    // 18 decimals hold the 17 significant digits that identify a double of this size.
    double exact = 0.0;
    ASSERT_TRUE(ParseDouble(FormatReal(0.045351473922902494, 0, 18), exact));
    EXPECT_EQ(exact, 0.045351473922902494);
}

// The equals sign belongs to the key, so "CH =3" and "CHname=3" both fail to match "CH=". Blanks
// after the key are accepted because the number parser skips them.
TEST(MatchNumber, WritesTheValueOnlyWhenKeyAndNumberAreGood)
{
    std::int32_t count = kUntouched;
    EXPECT_TRUE(MatchInt("CH= 3", "CH=", count));
    EXPECT_EQ(count, 3);
    // Set back to the sentinel, since the 3 from the good match would otherwise hide what the
    // failing calls do.
    count = kUntouched;
    EXPECT_FALSE(MatchInt("CH=three", "CH=", count));
    EXPECT_EQ(count, kUntouched);
    EXPECT_FALSE(MatchInt("CHname=3", "CH=", count));
    EXPECT_FALSE(MatchInt("CH =3", "CH=", count));
    EXPECT_EQ(count, kUntouched);

    double rangeValue = kUntouchedReal;
    EXPECT_TRUE(MatchDouble("range=  20.5", "range=", rangeValue));
    EXPECT_EQ(rangeValue, 20.5);
    // The variable is deliberately not reset here: a bad number after a good key must keep the
    // earlier 20.5.
    EXPECT_FALSE(MatchDouble("range=20,5", "range=", rangeValue));
    EXPECT_EQ(rangeValue, 20.5);

    float bwHz = 1.0f;
    EXPECT_TRUE(MatchSingle("bw=-1.5e1", "bw=", bwHz));
    EXPECT_EQ(bwHz, -15.0f);
    // The key matches, but "nan" is not accepted as a number, so -15 stays.
    EXPECT_FALSE(MatchSingle("bw=nan", "bw=", bwHz));
    EXPECT_EQ(bwHz, -15.0f);
}

} // namespace
} // namespace vk27
