/*
 * Draws plots by mapping world coordinates to pixels through a TPlotMap, on screen or on another
 * device. TPlotBase keeps the map fitted to the client area and repaints when a world range
 * changes. TPlot2DSup stores its curves, so each setter only changes data and invalidates, and
 * DrawAll rebuilds the picture for both the window and other devices. TPlot2DOverlay stores pixels
 * instead: Repaint runs the derived class's drawing into a bitmap and Paint merely copies from it,
 * so changed content shows only after another Repaint. Its primitives work only inside DrawWith,
 * which sets their target and map.
 */
#include "plots/ui/PlotSup.h"

#include "platform/WindowAdapter.h"
#include "ui/framework/GenDef.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vk27 {
namespace {

/// Line width on a device width pixels wide: 1 on screen, thicker on a print page.
std::int32_t LineWidthFor(std::int32_t width)
{
    // Integer division makes the width grow in odd steps: 1098 pixels give 1, 1099 give 3, and
    // 2400 give 2 * 2 + 1 = 5.
    return 2 * ((width + 1) / 1100) + 1;
}

float Coordinate(const void* values, std::int32_t kind, std::int32_t i)
{
    // A null array reads as zeros, so a curve can be set with one coordinate missing. The index is
    // not checked here: a non-null array must hold as many values as the count given to SetCurve.
    if (values == nullptr)
        return 0.0f;
    if (kind == kCurveFloat32)
        return static_cast<const float*>(values)[i];
    if (kind == kCurveFloat64)
        return static_cast<float>(static_cast<const double*>(values)[i]);
    return 0.0f;
}

} // namespace

void TPlotBase::SetRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    // Changes the map without repainting, unlike the setters of world values below.
    Map.SetRect(left, top, right, bottom);
}

void TPlotBase::FitToWindow()
{
    const TRect client = GetClientRect();
    Map.SetRect(client.Left, client.Top, client.Right, client.Bottom);
}

void TPlotBase::SetXLeft(float x)
{
    Map.SetXLeft(x);
    InvalidateAll();
}

void TPlotBase::SetYTop(float y)
{
    Map.SetYTop(y);
    InvalidateAll();
}

void TPlotBase::SetXRight(float x)
{
    Map.SetXRight(x);
    InvalidateAll();
}

void TPlotBase::SetYBottom(float y)
{
    Map.SetYBottom(y);
    InvalidateAll();
}

void TPlotBase::SetRanges(float xLeft, float xRight, float yTop, float yBottom)
{
    Map.SetRanges(xLeft, xRight, yTop, yBottom);
    InvalidateAll();
}

void TPlotBase::WindowCreated()
{
    FitToWindow();
}

void TPlotBase::Resized()
{
    // The map is fitted first, so that whatever the base class does on a resize already meets the
    // new rectangle.
    FitToWindow();
    TGenSup::Resized();
}

TPlotMap TPlotBase::MapOnto(std::int32_t left, std::int32_t top, std::int32_t width,
                            std::int32_t height) const
{
    // Works on a copy, so drawing on a page leaves the window's own map as it was.
    TPlotMap map = Map;
    map.SetRect(left, top, left + width, top + height);
    return map;
}

TPlot2DSup::TPlot2DSup()
{
    Curves[0].Colour = kEraseColour;
}

void TPlot2DSup::SetCurve(std::int32_t slot, const void* xs, const void* ys, std::int32_t count,
                          std::int32_t xKind, std::int32_t yKind)
{
    if (!IsCurveSlot(slot))
        return;
    TCurve& curve = Curves[static_cast<std::size_t>(slot)];
    // A negative count becomes 0 and empties the curve. X and Y are resized together; the other
    // methods rely on their equal length and take the point count from X alone.
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    curve.X.resize(n);
    curve.Y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        curve.X[i] = Coordinate(xs, xKind, static_cast<std::int32_t>(i));
        curve.Y[i] = Coordinate(ys, yKind, static_cast<std::int32_t>(i));
    }
    curve.FirstPass = false;
    // The whole picture is painted again: the old curve goes with the background, and the
    // new one lies above the first-pass curves as before.
    InvalidateAll();
}

void TPlot2DSup::CopyCurve(std::int32_t from, std::int32_t to)
{
    // Copying a slot onto itself is ignored, which also keeps that curve from moving to the first
    // pass.
    if (!IsCurveSlot(from) || !IsCurveSlot(to) || from == to)
        return;
    TCurve& target = Curves[static_cast<std::size_t>(to)];
    target.X = Curves[static_cast<std::size_t>(from)].X;
    target.Y = Curves[static_cast<std::size_t>(from)].Y;
    // Only points are copied: the target keeps its own colour, and being in the first pass it lies
    // beneath the curves stored by SetCurve.
    target.FirstPass = true;
    InvalidateAll();
}

void TPlot2DSup::SetCurveColour(std::int32_t slot, TColour colour)
{
    if (!IsCurveSlot(slot))
        return;
    Curves[static_cast<std::size_t>(slot)].Colour = colour;
    InvalidateAll();
}

std::int32_t TPlot2DSup::CurvePointCount(std::int32_t slot) const
{
    return IsCurveSlot(slot) ? static_cast<std::int32_t>(Curves[static_cast<std::size_t>(slot)].X.size()) : 0;
}

float TPlot2DSup::CurveX(std::int32_t slot, std::int32_t i) const
{
    // An invalid slot has a point count of 0, so this one test guards both the slot and the index.
    return i >= 0 && i < CurvePointCount(slot)
               ? Curves[static_cast<std::size_t>(slot)].X[static_cast<std::size_t>(i)]
               : 0.0f;
}

float TPlot2DSup::CurveY(std::int32_t slot, std::int32_t i) const
{
    return i >= 0 && i < CurvePointCount(slot)
               ? Curves[static_cast<std::size_t>(slot)].Y[static_cast<std::size_t>(i)]
               : 0.0f;
}

void TPlot2DSup::SetGridX(float spacing)
{
    GridX = spacing;
    InvalidateAll();
}

void TPlot2DSup::SetGridY(float spacing)
{
    GridY = spacing;
    InvalidateAll();
}

void TPlot2DSup::SetCursor(std::int32_t slot, std::int32_t index)
{
    if (!IsCurveSlot(slot))
        return;
    // The band from the old cursor's column to the new one's is painted again.
    std::int32_t from = std::numeric_limits<std::int32_t>::max();
    std::int32_t to = std::numeric_limits<std::int32_t>::min();
    const auto cover = [&] {
        if (Cursor.Index < 0)
            return;
        const std::int32_t column = Map.XToPixel(CurveX(Cursor.Slot, Cursor.Index));
        // The margin leaves room for the line on both sides of its column. Moving from column 40
        // to 100 repaints 38 up to 103.
        from = std::min(from, column - 2);
        to = std::max(to, column + 3);
    };
    // Called once before Cursor changes and once after, so the band takes in both the line to be
    // removed and the one to be drawn.
    cover();
    Cursor.Slot = slot;
    if (index < 0 || index >= CurvePointCount(slot)) {
        Cursor.Index = -1;
    } else {
        Cursor.Index = index;
        // The colour is copied at this moment; a later SetCurveColour reaches the cursor only when
        // it is set again.
        Cursor.Colour = Curves[static_cast<std::size_t>(slot)].Colour;
    }
    cover();
    if (from < to) {
        const TRect client = GetClientRect();
        InvalidateRect(TRect{from, client.Top, to, client.Bottom});
    }
}

std::int32_t TPlot2DSup::NearestPoint(std::int32_t pixelX) const
{
    const std::int32_t count = CurvePointCount(Cursor.Slot);
    if (count == 0)
        return -1;
    const double x = Map.PixelToX(pixelX);
    std::int32_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::int32_t i = 0; i < count; ++i) {
        const double distance = std::fabs(CurveX(Cursor.Slot, i) - x);
        // The strict comparison keeps the first of equally near points: with x values 1, 2 and 3,
        // a click at 1.5 gives index 0. All points are searched because nothing requires x to be
        // sorted.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void TPlot2DSup::MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind)
{
    // The slot outlives a cleared cursor, so a click can bring the cursor back on the same curve.
    // For an empty curve NearestPoint gives -1, which clears it.
    if (kind == 1 && IsCurveSlot(Cursor.Slot))
        SetCursor(Cursor.Slot, NearestPoint(x));
    TPlotBase::MouseButton(x, y, kind);
}

void TPlot2DSup::DrawCurve(TWndDraw& draw, const TPlotMap& map, const TCurve& curve,
                           std::int32_t lineWidth) const
{
    // A single point makes no line, so such a curve stays invisible, though the cursor can still
    // be put on it.
    if (curve.X.size() < 2)
        return;
    std::vector<TPoint> points(curve.X.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = TPoint{map.XToPixel(curve.X[i]), map.YToPixel(curve.Y[i])};
    draw.SetPen(lineWidth, curve.Colour);
    draw.Polyline(points.data(), static_cast<std::int32_t>(points.size()));
}

void TPlot2DSup::DrawAll(TWndDraw& draw, const TPlotMap& map, std::int32_t lineWidth) const
{
    // The background is filled before the area test, so a map without area still wipes out the old
    // picture.
    draw.FillRect(TRect{map.GetLeft(), map.GetTop(), map.GetRight(), map.GetBottom()}, TBrush{kEraseColour});
    if (!map.HasArea())
        return;
    draw.SetPen(lineWidth, kGridColour);
    for (const std::int32_t column : map.GridColumns(GridX))
        draw.Line(column, map.GetTop(), column, map.GetBottom());
    for (const std::int32_t row : map.GridRows(GridY))
        draw.Line(map.GetLeft(), row, map.GetRight(), row);
    // Later drawing covers earlier: the grid lies lowest, then copied curves, then set ones, and
    // within a pass a higher slot lies above a lower one.
    for (const bool firstPass : {true, false})
        for (std::int32_t slot = 1; slot <= kMaxCurves; ++slot)
            if (Curves[static_cast<std::size_t>(slot)].FirstPass == firstPass)
                DrawCurve(draw, map, Curves[static_cast<std::size_t>(slot)], lineWidth);
    if (Cursor.Index >= 0) {
        const std::int32_t x = map.XToPixel(CurveX(Cursor.Slot, Cursor.Index));
        const std::int32_t y = map.YToPixel(CurveY(Cursor.Slot, Cursor.Index));
        draw.SetPen(lineWidth, Cursor.Colour);
        // The cursor line runs from the top edge down to its point and stops there, which marks
        // the y value as well as the x.
        draw.Line(x, map.GetTop(), x, y);
    }
}

void TPlot2DSup::Paint(TWndDraw& draw, const TRect&)
{
    // The update rectangle is not used; the whole picture is drawn each time.
    DrawAll(draw, Map, 1);
}

void TPlot2DSup::DrawOn(TWndDraw& draw, std::int32_t left, std::int32_t top, std::int32_t width,
                        std::int32_t height) const
{
    DrawAll(draw, MapOnto(left, top, width, height), LineWidthFor(width));
}

void TPlot2DSup::CopyImage()
{
    IWindowAdapter* adapter = WindowAdapter();
    const TRect client = GetClientRect();
    const std::int32_t width = client.Right - client.Left;
    const std::int32_t height = client.Bottom - client.Top;
    if (adapter == nullptr || width <= 0 || height <= 0)
        return;
    const TWndHandle recording = adapter->CreateRecording(width, height);
    if (recording.IsNone())
        return;
    TWndDraw draw;
    draw.AttachDC(TDC{recording});
    DrawOn(draw, 0, 0, width, height);
    // The drawing is detached before the recording is handed to the clipboard, and the recording
    // is destroyed only after that, as its handle is needed until then.
    draw.Detach();
    adapter->SetClipboardImage(recording);
    adapter->DestroyRecording(recording);
}

void TPlot2DOverlay::Cover(TPoint p)
{
    // The first point replaces the empty box instead of being merged with it, or each box would
    // stretch to the origin. Points (50, 60) and (30, 80) give left 30, top 60, right 50, bottom
    // 80, with right and bottom being pixels reached, not one past them.
    if (Drawn.Right < Drawn.Left) {
        Drawn = TRect{p.X, p.Y, p.X, p.Y};
        return;
    }
    Drawn.Left = std::min(Drawn.Left, p.X);
    Drawn.Top = std::min(Drawn.Top, p.Y);
    Drawn.Right = std::max(Drawn.Right, p.X);
    Drawn.Bottom = std::max(Drawn.Bottom, p.Y);
}

void TPlot2DOverlay::MoveTo(double y, double x)
{
    // Outside DrawWith there is no target and the call does nothing. Note that y comes before x,
    // in all these primitives.
    if (Target == nullptr)
        return;
    const TPoint p{TargetMap->XToPixel(x), TargetMap->YToPixel(y)};
    Target->MoveTo(p.X, p.Y);
    // A move counts towards the box even if no line follows it.
    Cover(p);
}

void TPlot2DOverlay::LineTo(double y, double x)
{
    if (Target == nullptr)
        return;
    const TPoint p{TargetMap->XToPixel(x), TargetMap->YToPixel(y)};
    Target->LineTo(p.X, p.Y);
    Cover(p);
}

void TPlot2DOverlay::Line(double y1, double x1, double y2, double x2)
{
    MoveTo(y1, x1);
    LineTo(y2, x2);
}

void TPlot2DOverlay::Box(double height, double width, double y, double x)
{
    const double top = y - height / 2.0, bottom = y + height / 2.0;
    const double left = x - width / 2.0, right = x + width / 2.0;
    // The path returns to its first corner to close the outline; the inside is not filled.
    MoveTo(top, left);
    LineTo(top, right);
    LineTo(bottom, right);
    LineTo(bottom, left);
    LineTo(top, left);
}

void TPlot2DOverlay::SetPen(std::int32_t width, TColour colour)
{
    if (Target != nullptr)
        Target->SetPen(width, colour);
}

void TPlot2DOverlay::DrawWith(TWndDraw& draw, const TPlotMap& map, bool onScreen)
{
    // Both pointers refer to objects of the caller, in DrawOn a local map, so they hold only for
    // this call and are cleared at its end.
    Target = &draw;
    TargetMap = &map;
    // The box starts empty for each drawing, on screen or not, so after DrawOn it is in the pixels
    // of that device.
    Drawn = TRect{0, 0, -1, -1};
    if (map.HasArea()) {
        DrawContent(onScreen);
        DrawOverlay(onScreen);
    }
    Target = nullptr;
    TargetMap = nullptr;
}

void TPlot2DOverlay::Repaint()
{
    const TRect client = GetClientRect();
    // The bitmap takes the client area's size before drawing, since the map is fitted to the same
    // area and its pixels are used in the bitmap unchanged.
    Bitmap.Resize(client.Right - client.Left, client.Bottom - client.Top);
    TWndDraw* draw = nullptr;
    if (!BeginBitmapDraw(Bitmap, draw))
        return;
    draw->FillRect(TRect{0, 0, Bitmap.GetWidth(), Bitmap.GetHeight()}, TBrush{kButtonFaceColour});
    DrawWith(*draw, Map, true);
    // The drawing is ended before the window is invalidated, so Paint copies a finished bitmap.
    EndDraw(draw);
    InvalidateAll();
}

void TPlot2DOverlay::DrawOn(TWndDraw& draw, std::int32_t left, std::int32_t top, std::int32_t width,
                            std::int32_t height)
{
    const TPlotMap map = MapOnto(left, top, width, height);
    DrawWith(draw, map, false);
}

void TPlot2DOverlay::Paint(TWndDraw& draw, const TRect& rect)
{
    // Before the first Repaint the bitmap has no width and nothing is copied. Source and
    // destination positions are equal, as bitmap and window share their coordinates.
    if (Bitmap.GetWidth() > 0)
        draw.CopyFrom(Bitmap, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top, rect.Left,
                      rect.Top);
}

void TPlot2DOverlay::Resized()
{
    // The order matters: Repaint draws with Map, which must already fit the new size. Invalidating
    // alone would not do, because the old bitmap still has the old size.
    FitToWindow();
    Repaint();
}

} // namespace vk27
