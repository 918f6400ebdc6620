#include "ui/framework/GenDraw.h"

#include "ui/framework/GenDef.h"

namespace vk27 {

namespace {

// The adapter, or null when the object is not attached (every call then does nothing).
IWindowAdapter* Target(bool attached)
{
    return attached ? WindowAdapter() : nullptr;
}

} // namespace

TWndBitmap::~TWndBitmap()
{
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !Bitmap.IsNone())
        adapter->DestroyBitmap(Bitmap);
}

void TWndBitmap::Resize(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0 || (width == Width && height == Height))
        return;
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return;
    if (!Bitmap.IsNone())
        adapter->DestroyBitmap(Bitmap);
    Bitmap = adapter->CreateBitmap(width, height);
    Width = Bitmap.IsNone() ? 0 : width;
    Height = Bitmap.IsNone() ? 0 : height;
}

TWndDraw::~TWndDraw()
{
    Detach();
}

void TWndDraw::AttachDC(TDC dc)
{
    Detach();
    DC = dc;
    Attached = true;
}

void TWndDraw::AttachWindow(TWndHandle window)
{
    Detach();
    DC = TDC{window};
    Window = window;
    Attached = true;
}

void TWndDraw::AttachBitmap(const TWndBitmap& bitmap)
{
    Detach();
    DC = bitmap.GetDC();
    Attached = true;
}

void TWndDraw::Detach()
{
    if (!Attached)
        return;
    // The context's state lives in this object, so restoring it is going back to the defaults
    // every attachment starts from.
    Reset();
    Window = {};
    DC = {};
    Attached = false;
}

void TWndDraw::Reset()
{
    PenWidth = 1;
    PenColour = 0;
    BkColour = RGB(255, 255, 255);
    TextColour = 0;
    Transparent = false;
    FontHeight = 0;
    DrawMode = R2_COPYPEN;
    Position = {};
}

void TWndDraw::SetPen(std::int32_t width, TColour colour)
{
    PenWidth = width <= 0 ? 1 : width;
    PenColour = colour;
}

void TWndDraw::SetBkColour(TColour colour)
{
    BkColour = colour;
}
void TWndDraw::SetTextColour(TColour colour)
{
    TextColour = colour;
}
void TWndDraw::SetBkTransparent(bool transparent)
{
    Transparent = transparent;
}
void TWndDraw::UseStandardFont()
{
    FontHeight = 0;
}
void TWndDraw::SetFontHeight(std::int32_t height)
{
    FontHeight = height <= 0 ? 0 : height;
}

void TWndDraw::SetDrawMode(std::int32_t rasterOperation)
{
    if (rasterOperation == R2_NOT || rasterOperation == R2_XORPEN || rasterOperation == R2_COPYPEN)
        DrawMode = rasterOperation;
}

void TWndDraw::MoveTo(std::int32_t x, std::int32_t y)
{
    Position = {x, y};
}

void TWndDraw::LineTo(std::int32_t x, std::int32_t y)
{
    if (IWindowAdapter* adapter = Target(Attached))
        adapter->DrawLine(DC.Surface, Position.X, Position.Y, x, y, TPen{PenWidth, PenColour, DrawMode});
    Position = {x, y};
}

void TWndDraw::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

void TWndDraw::Polyline(const TPoint* points, std::int32_t count)
{
    IWindowAdapter* adapter = Target(Attached);
    if (adapter == nullptr || points == nullptr || count < 2)
        return;
    const TPen pen{PenWidth, PenColour, DrawMode};
    for (std::int32_t i = 1; i < count; ++i)
        adapter->DrawLine(DC.Surface, points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y, pen);
}

void TWndDraw::TextOut(std::string_view text, std::int32_t x, std::int32_t y)
{
    if (IWindowAdapter* adapter = Target(Attached))
        adapter->DrawText(DC.Surface, x, y, text, TTextStyle{FontHeight, TextColour, BkColour, !Transparent});
}

std::int32_t TWndDraw::TextWidth(std::string_view text)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr ? adapter->MeasureText(text, FontHeight).Width : 0;
}

std::int32_t TWndDraw::TextHeight(std::string_view text)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr ? adapter->MeasureText(text, FontHeight).Height : 0;
}

void TWndDraw::FillRect(const TRect& rect, TBrush brush)
{
    if (IWindowAdapter* adapter = Target(Attached))
        adapter->FillRect(DC.Surface, rect, brush.Colour);
}

void TWndDraw::CopyFrom(const TWndBitmap& bitmap, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, std::int32_t sourceX, std::int32_t sourceY)
{
    if (IWindowAdapter* adapter = Target(Attached))
        adapter->CopySurface(DC.Surface, x, y, width, height, bitmap.GetDC().Surface, sourceX, sourceY);
}

} // namespace vk27
