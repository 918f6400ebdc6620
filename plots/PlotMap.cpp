/*
 * Maps world values to pixels with one linear scale per axis, and lists where grid lines fall.
 * Each setter stores its edges and goes through Rescale, so the scales always match the current
 * rectangle and ranges. GridColumns and GridRows take world positions from GridLines and pass them
 * through the same mapping as the points, which keeps grid and curve aligned.
 */
#include "plots/PlotMap.h"

#include <algorithm>
#include <cmath>

namespace vk27 {
namespace {

/// Lines more than this are sub-pixel on any device there is.
constexpr double kMaxGridLines = 100000.0;

// The far edge maps to the last pixel inside the rectangle: 0 to 100 pixels over 0 to 10 gives 99
// / 10 = 9.9, so 10 lands on 99. A range that runs downwards gives a negative scale, which flips
// the axis. The fallback of 1 keeps PixelToX and PixelToY from dividing by 0.
double Scale(std::int32_t low, std::int32_t high, float from, float to)
{
    const double pixels = static_cast<double>(high) - low;
    const double range = static_cast<double>(to) - from;
    if (pixels < 2.0 || range == 0.0 || !std::isfinite(range))
        return 1.0;
    return (pixels - 1.0) / range;
}

std::int32_t ToPixel(double world, float origin, double scale, std::int32_t offset)
{
    double v = (world - origin) * scale;
    // Has to come before the clamp, which lets NaN through to the integer cast.
    if (std::isnan(v))
        v = 0.0;
    v = std::clamp(v, -TPlotMap::kPixelReach, TPlotMap::kPixelReach);
    return static_cast<std::int32_t>(std::nearbyint(v)) + offset;
}

} // namespace

void TPlotMap::Rescale()
{
    ScaleX = Scale(Left, Right, XLeft, XRight);
    ScaleY = Scale(Top, Bottom, YTop, YBottom);
}

void TPlotMap::SetRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    Left = left;
    Top = top;
    Right = right;
    Bottom = bottom;
    Rescale();
}

void TPlotMap::SetRanges(float xLeft, float xRight, float yTop, float yBottom)
{
    XLeft = xLeft;
    XRight = xRight;
    YTop = yTop;
    YBottom = yBottom;
    Rescale();
}

void TPlotMap::SetXLeft(float x)
{
    SetRanges(x, XRight, YTop, YBottom);
}

void TPlotMap::SetXRight(float x)
{
    SetRanges(XLeft, x, YTop, YBottom);
}

void TPlotMap::SetYTop(float y)
{
    SetRanges(XLeft, XRight, y, YBottom);
}

void TPlotMap::SetYBottom(float y)
{
    SetRanges(XLeft, XRight, YTop, y);
}

std::int32_t TPlotMap::XToPixel(double x) const
{
    return ToPixel(x, XLeft, ScaleX, Left);
}

std::int32_t TPlotMap::YToPixel(double y) const
{
    return ToPixel(y, YTop, ScaleY, Top);
}

std::vector<std::int32_t> TPlotMap::GridColumns(double spacing) const
{
    std::vector<std::int32_t> columns;
    for (const double x : GridLines(XLeft, XRight, spacing, ScaleX))
        columns.push_back(XToPixel(x));
    return columns;
}

std::vector<std::int32_t> TPlotMap::GridRows(double spacing) const
{
    std::vector<std::int32_t> rows;
    for (const double y : GridLines(YTop, YBottom, spacing, ScaleY))
        rows.push_back(YToPixel(y));
    return rows;
}

std::vector<double> GridLines(double from, double to, double spacing, double pixelsPerUnit)
{
    std::vector<double> lines;
    // The negated tests also refuse NaN, and fabs allows for the negative scale of a flipped axis.
    if (!(spacing > 0.0) || !std::isfinite(spacing) || !(std::fabs(spacing * pixelsPerUnit) >= 1.0))
        return lines;
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    // Saves a line on an edge that float rounding moved inwards: 0.7f is about 0.69999999, so at
    // spacing 0.1 the floor would be 6 without it and is 7 with it.
    const double tolerance = spacing * 1e-6;
    const double first = std::ceil((low - tolerance) / spacing);
    const double last = std::floor((high + tolerance) / spacing);
    if (!std::isfinite(first) || !std::isfinite(last) || last - first + 1.0 > kMaxGridLines)
        return lines;
    // k counts multiples, so each line is one product and rounding errors don't add up. From -1 to
    // 1 at 0.5, k runs from -2 to 2.
    for (double k = first; k <= last; k += 1.0)
        lines.push_back(k * spacing);
    return lines;
}

} // namespace vk27
