// Checks that the comma locale is really in force, so the number tables beside it prove
// something, and that reading and writing ignore it.
#include "text/Numbers.h"
#include "text/StrDef.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vk27 {
namespace {

TEST(CommaLocale, IsInForceForTheCLibrary)
{
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // What a locale-bound reader and writer would do here.
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.0);
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1,5");
}

TEST(CommaLocale, KeyValuesReadAndWriteWithAPoint)
{
    double rangeValue = 0.0;
    EXPECT_TRUE(MatchDouble("range=20.5", "range=", rangeValue));
    EXPECT_EQ(rangeValue, 20.5);
    EXPECT_FALSE(MatchDouble("range=7,25", "range=", rangeValue));
    EXPECT_EQ(rangeValue, 20.5);
    EXPECT_EQ(FormatReal(-1234.5678, 10, 3), " -1234.568");
}

} // namespace
} // namespace vk27
