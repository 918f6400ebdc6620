#include "plots/PlotMap.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace vk27 {
namespace {

TEST(PlotMap, GridLinesAreTheMultiplesInsideTheRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        const char* Name;
        double From, To, Spacing, PixelsPerUnit;
        std::vector<double> Lines;
    };
    const TCase cases[] = {
        {"through_zero", -2.5, 3.5, 1.0, 10.0, {-2, -1, 0, 1, 2, 3}},
        {"reversed", 3.5, -2.5, 1.0, -10.0, {-2, -1, 0, 1, 2, 3}}, // y runs downwards
        {"without_zero", 12.5, 15.2, 1.0, 10.0, {13, 14, 15}},
        {"negative_only", -7.0, -5.5, 0.5, 10.0, {-7.0, -6.5, -6.0, -5.5}},
        {"edges_within_tolerance", 0.9999999, 3.0000001, 1.0, 10.0, {1, 2, 3}},
        {"none_inside", 0.2, 0.8, 1.0, 100.0, {}},
        {"no_spacing", 0.0, 10.0, 0.0, 10.0, {}},
        {"negative_spacing", 0.0, 10.0, -1.0, 10.0, {}},
        {"nan_spacing", 0.0, 10.0, nan, 10.0, {}},
        {"sub_pixel", 0.0, 1000.0, 1.0, 0.5, {}}, // lines half a pixel apart
        {"exactly_one_pixel", 0.0, 3.0, 1.0, 1.0, {0, 1, 2, 3}},
        {"nan_range", nan, 10.0, 1.0, 10.0, {}},
        {"huge_range", -1e30, 1e30, 1.0, 1.0, {}}, // far too many to be anything but sub-pixel
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GridLines(c.From, c.To, c.Spacing, c.PixelsPerUnit), c.Lines);
    }
}

TEST(PlotMap, ScalesAndPixelsBothWays)
{
    TPlotMap map;
    map.SetRect(10, 20, 111, 71); // 101 x 51 pixels
    map.SetRanges(-1.0f, 1.0f, 5.0f, 0.0f);
    EXPECT_DOUBLE_EQ(map.GetScaleX(), 50.0);
    EXPECT_DOUBLE_EQ(map.GetScaleY(), -10.0);
    EXPECT_EQ(map.XToPixel(-1.0), 10);
    EXPECT_EQ(map.XToPixel(1.0), 110);
    EXPECT_EQ(map.YToPixel(5.0), 20);
    EXPECT_EQ(map.YToPixel(0.0), 70);
    EXPECT_DOUBLE_EQ(map.PixelToX(60), 0.0);
    EXPECT_DOUBLE_EQ(map.PixelToY(45), 2.5);
    EXPECT_EQ(map.GridColumns(0.5), (std::vector<std::int32_t>{10, 35, 60, 85, 110}));
    EXPECT_EQ(map.GridRows(2.0), (std::vector<std::int32_t>{70, 50, 30}));

    // Values no pixel can hold land at the reach, and NaN at the origin, instead of overflowing.
    const auto reach = static_cast<std::int32_t>(TPlotMap::kPixelReach);
    EXPECT_EQ(map.XToPixel(1e30), 10 + reach);
    EXPECT_EQ(map.XToPixel(-std::numeric_limits<double>::infinity()), 10 - reach);
    EXPECT_EQ(map.XToPixel(std::nan("")), 10);
    EXPECT_EQ(map.YToPixel(1e38), 20 - reach);

    // An empty range, or a rectangle under 2 pixels, has scale 1 and no area.
    map.SetXRight(-1.0f);
    EXPECT_DOUBLE_EQ(map.GetScaleX(), 1.0);
    EXPECT_FALSE(map.HasArea());
    map.SetRanges(0.0f, 1.0f, 0.0f, 1.0f);
    map.SetRect(0, 0, 1, 100);
    EXPECT_DOUBLE_EQ(map.GetScaleX(), 1.0);
    EXPECT_DOUBLE_EQ(map.GetScaleY(), 99.0);
}

} // namespace
} // namespace vk27
