// The 2-D plots: data in world coordinates drawn inside a pixel rectangle. TPlot2DSup draws up
// to 256 polylines over a grid with a point cursor; TPlot2DOverlay paints through an off-screen
// bitmap with drawing primitives in world coordinates, for plots that draw their own content.
#pragma once

#include "plots/PlotMap.h"
#include "ui/framework/GenClss.h"
#include "ui/framework/GenDraw.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vk27 {

/// The mapping of a plot window: the rectangle and the world values at its edges.
class TPlotBase : public TGenSup {
public:
    void SetRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    /// The rectangle becomes the client area (on creation and resize too).
    void FitToWindow();
    // Setting a world value repaints.
    void SetXLeft(float x);
    void SetYTop(float y);
    void SetXRight(float x);
    void SetYBottom(float y);
    void SetRanges(float xLeft, float xRight, float yTop, float yBottom);
    double PixelToX(std::int32_t p) const { return Map.PixelToX(p); }
    double PixelToY(std::int32_t q) const { return Map.PixelToY(q); }
    const TPlotMap& GetMap() const { return Map; }

    void WindowCreated() override;
    void Resized() override;

protected:
    ~TPlotBase() = default;

    /// The same world ranges mapped onto another rectangle (a printer page, an image copy).
    TPlotMap MapOnto(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) const;

    TPlotMap Map;
};

/// Curve kinds of SetCurve: arrays of 32-bit or 64-bit floats.
inline constexpr std::int32_t kCurveFloat32 = 4;
inline constexpr std::int32_t kCurveFloat64 = 5;

class TPlot2DSup : public TPlotBase {
public:
    static constexpr std::int32_t kMaxCurves = 256;
    static constexpr TColour kGridColour = vk27::RGB(160, 160, 164);
    /// Slot 0's colour: the background, and what a curve is erased with.
    static constexpr TColour kEraseColour = vk27::RGB(192, 192, 192);

    TPlot2DSup();

    /// Stores count points from xs and ys, each an array of kind kCurveFloat32 or
    /// kCurveFloat64 (any other kind stores zeros); the curve is drawn in the second pass.
    void SetCurve(std::int32_t slot, const void* xs, const void* ys, std::int32_t count, std::int32_t xKind,
                  std::int32_t yKind);
    /// The points of from into to, drawn in the first pass.
    void CopyCurve(std::int32_t from, std::int32_t to);
    void SetCurveColour(std::int32_t slot, TColour colour);
    std::int32_t CurvePointCount(std::int32_t slot) const;
    /// 0 outside the curve.
    float CurveX(std::int32_t slot, std::int32_t i) const;
    float CurveY(std::int32_t slot, std::int32_t i) const;
    /// Spacing in world units; 0 or less: no lines that way.
    void SetGridX(float spacing);
    void SetGridY(float spacing);
    /// The cursor on a point of slot's curve; an index outside the curve clears it (the slot
    /// is kept).
    void SetCursor(std::int32_t slot, std::int32_t index);
    std::int32_t CursorSlot() const { return Cursor.Slot; }
    std::int32_t CursorIndex() const { return Cursor.Index; }
    /// The point of the cursor's curve whose x is nearest to that of the pixel column (the
    /// first of equal ones); -1 when the cursor has no curve.
    std::int32_t NearestPoint(std::int32_t pixelX) const;
    /// Grid, curves and the cursor as a vertical line, drawn into another device's rectangle
    /// with lines 2 trunc((width + 1) / 1100) + 1 pixels wide.
    void DrawOn(TWndDraw& draw, std::int32_t left, std::int32_t top, std::int32_t width,
                std::int32_t height) const;
    /// The plot at the window's size on the clipboard, as SVG and PNG.
    void CopyImage();

    void Paint(TWndDraw& draw, const TRect& rect) override;
    /// A left click puts the cursor on the nearest point of its curve.
    void MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind) override;
    void TypeName(std::string& text) override { text = "TPlot2DSup"; }

protected:
    ~TPlot2DSup() = default;

private:
    struct TCurve {
        TColour Colour = 0;
        std::vector<float> X, Y;
        bool FirstPass = false;
    };
    struct TCursor {
        std::int32_t Slot = 0;
        std::int32_t Index = -1;
        TColour Colour = 0;
    };

    static bool IsCurveSlot(std::int32_t slot) { return slot >= 1 && slot <= kMaxCurves; }
    void DrawAll(TWndDraw& draw, const TPlotMap& map, std::int32_t lineWidth) const;
    void DrawCurve(TWndDraw& draw, const TPlotMap& map, const TCurve& curve, std::int32_t lineWidth) const;

    float GridX = 1.0f, GridY = 1.0f;
    TCursor Cursor;
    std::array<TCurve, kMaxCurves + 1> Curves;
};

/// A plot that draws its own content (DrawContent, then DrawOverlay) with world-coordinate
/// primitives. On screen it paints into an off-screen bitmap that the window copies; DrawOn
/// draws the same content straight onto another device. The bounding box of the pixels drawn
/// is collected on the way.
class TPlot2DOverlay : public TPlotBase {
public:
    void MoveTo(double y, double x);
    void LineTo(double y, double x);
    void Line(double y1, double x1, double y2, double x2);
    /// A rectangle of height x width world units centred at (x, y).
    void Box(double height, double width, double y, double x);
    void SetPen(std::int32_t width, TColour colour);

    /// Clears the bitmap, draws the content and the overlay into it and shows it.
    void Repaint();
    void DrawOn(TWndDraw& draw, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    /// What the last drawing covered; empty (right < left) when nothing was drawn.
    TRect GetDrawnBox() const { return Drawn; }

    void Paint(TWndDraw& draw, const TRect& rect) override;
    void Resized() override;
    void TypeName(std::string& text) override { text = "TPlot2DOverlay"; }

protected:
    ~TPlot2DOverlay() = default;

    virtual void DrawContent(bool onScreen) = 0;
    virtual void DrawOverlay(bool /*onScreen*/) {}

private:
    void DrawWith(TWndDraw& draw, const TPlotMap& map, bool onScreen);
    void Cover(TPoint p);

    TWndBitmap Bitmap;
    TWndDraw* Target = nullptr;
    const TPlotMap* TargetMap = nullptr;
    TRect Drawn{0, 0, -1, -1};
};

} // namespace vk27
