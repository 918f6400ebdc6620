// World coordinates inside a pixel rectangle: the mapping of the 2-D plots both ways, and the
// places of their grid lines.
#pragma once

#include <cstdint>
#include <vector>

namespace vk27 {

/// The pixel rectangle, the world values at its edges and the two scales (pixels per world
/// unit). A scale is 1 when its range is empty or the rectangle narrower than 2 pixels.
class TPlotMap {
public:
    /// World points map at most this many pixels beyond the rectangle's corner: NaN, infinite
    /// and huge values land there instead of overflowing the rounding.
    static constexpr double kPixelReach = 1 << 20;

    void SetRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void SetRanges(float xLeft, float xRight, float yTop, float yBottom);
    void SetXLeft(float x);
    void SetXRight(float x);
    void SetYTop(float y);
    void SetYBottom(float y);

    /// Whether both ranges are non-empty: an empty one draws nothing.
    bool HasArea() const { return XLeft != XRight && YTop != YBottom; }
    std::int32_t XToPixel(double x) const;
    std::int32_t YToPixel(double y) const;
    double PixelToX(std::int32_t p) const { return (p - Left) / ScaleX + XLeft; }
    double PixelToY(std::int32_t q) const { return (q - Top) / ScaleY + YTop; }
    /// The pixel columns of vertical grid lines spaced by spacing (world units), and the rows
    /// of horizontal ones.
    std::vector<std::int32_t> GridColumns(double spacing) const;
    std::vector<std::int32_t> GridRows(double spacing) const;

    std::int32_t GetLeft() const { return Left; }
    std::int32_t GetTop() const { return Top; }
    std::int32_t GetRight() const { return Right; }
    std::int32_t GetBottom() const { return Bottom; }
    float GetXLeft() const { return XLeft; }
    float GetXRight() const { return XRight; }
    float GetYTop() const { return YTop; }
    float GetYBottom() const { return YBottom; }
    double GetScaleX() const { return ScaleX; }
    double GetScaleY() const { return ScaleY; }

private:
    void Rescale();

    std::int32_t Left = 0, Top = 0, Right = 100, Bottom = 100;
    float XLeft = 0.0f, YTop = 0.0f, XRight = 1.0f, YBottom = 1.0f;
    double ScaleX = 1.0, ScaleY = 1.0;
};

/// The multiples of spacing between from and to (either way round, with a tolerance of
/// spacing x 1e-6), in world units: none for a spacing of 0 or less, nor when neighbours
/// would lie less than a pixel apart at pixelsPerUnit.
std::vector<double> GridLines(double from, double to, double spacing, double pixelsPerUnit);

} // namespace vk27
