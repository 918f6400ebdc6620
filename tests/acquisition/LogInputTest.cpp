#include "acquisition/LogInput.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace vk27 {
namespace {

// The rule in long double, before rounding and saturation.
long double Exact(std::int32_t x, double l)
{
    return 16384.0L * (std::exp2l(l * x / 32768.0L) - 1.0L) / (std::exp2l(l / 2.0L) - 1.0L);
}

TEST(LogInput, FixedPointsAndExtremes)
{
    for (const double l : {-16.0, -6.0, -0.5, 1e-300, 0.5, 6.0, 16.0, 1000.0, -1000.0, 1e4}) {
        SCOPED_TRACE(l);
        EXPECT_EQ(ExpandLogInput(0, l), 0);
        EXPECT_EQ(ExpandLogInput(16384, l), 16384);
    }
    // A positive L stays in range at both ends of the 15-bit input.
    EXPECT_EQ(ExpandLogInput(16383, 6.0),
              static_cast<std::int16_t>(std::nearbyint(static_cast<double>(Exact(16383, 6.0)))));
    EXPECT_EQ(ExpandLogInput(-16384, 6.0), -2048); // 16384 (2^-3 - 1) / (2^3 - 1)
    // A negative L drives the low end far past 16 bits: it saturates instead of wrapping.
    EXPECT_LT(Exact(-16384, -6.0), -32768.0L);
    EXPECT_EQ(ExpandLogInput(-16384, -6.0), -32768);
    EXPECT_GT(Exact(32767, 6.0), 32767.0L); // a positive L drives the high end of a 16-bit count past it
    EXPECT_EQ(ExpandLogInput(32767, 6.0), 32767);
    EXPECT_EQ(ExpandLogInput(-32768, 1000.0), 0); // (2^-1000 - 1) / (2^500 - 1) rounds to nothing
    // Linear or unusable L: the count as it came.
    for (const double l :
         {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(ExpandLogInput(-1234, l), -1234);
}

TEST(LogInput, FollowsTheRuleEverywhere)
{
    for (const double l : {-6.0, 3.0, 10.0}) {
        SCOPED_TRACE(l);
        for (std::int32_t x = -32768; x <= 32767; x += 7) {
            const long double exact = Exact(x, l);
            const long double clamped = std::fmin(std::fmax(exact, -32768.0L), 32767.0L);
            // The double computation may land on the other side of a half only when the exact
            // value is within a few ulps of it.
            ASSERT_LE(std::fabs(ExpandLogInput(static_cast<std::int16_t>(x), l) - clamped), 0.5L + 1e-9L)
                << x;
        }
    }
}

TEST(LogInput, TableGivesTheSameResults)
{
    for (const double l : {-12.0, 0.0, 2.5, 8.0}) {
        SCOPED_TRACE(l);
        const TLogExpansion table(l);
        std::vector<std::int16_t> counts(65536);
        for (std::int32_t i = 0; i < 65536; ++i)
            counts[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i - 32768);
        table.Apply(counts);
        for (std::int32_t i = 0; i < 65536; ++i) {
            const auto x = static_cast<std::int16_t>(i - 32768);
            ASSERT_EQ(counts[static_cast<std::size_t>(i)], ExpandLogInput(x, l)) << x;
            ASSERT_EQ(table(x), counts[static_cast<std::size_t>(i)]);
        }
    }
}

} // namespace
} // namespace vk27
