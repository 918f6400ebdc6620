// The numbers panel: text drawn off screen and shown on request.
#include "ui/framework/PlotNum.h"

#include "ui/framework/CtlPaint.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"

#include <algorithm>
#include <string>

namespace vk27 {

// Keeps the panel's text in an off-screen bitmap, so that a repaint copies pixels and formats
// nothing. WM_CREATE runs SetUp, which sizes the bitmap to the client area of that moment; the
// text methods all end in TextAt, which draws into it. Nothing drawn appears until Show
// invalidates the window and WM_PAINT copies the part to be repainted. A repeated SetUp destroys
// the earlier bitmap first.
void TPlotNum::SetUp()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return;
    Area = GetClientRect();
    DestroyPicture(Picture);
    Picture = adapter->CreateBitmap(Area.Right - Area.Left, Area.Bottom - Area.Top);
    DefaultTextColour = 0;
    TextColour = DefaultTextColour;
    Clear();
}

void TPlotNum::Clear()
{
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !Picture.IsNone())
        adapter->FillRect(Picture, Area, kButtonFaceColour);
}

void TPlotNum::TextAt(std::int32_t x, std::int32_t y, std::string_view text)
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || Picture.IsNone())
        return;
    TTextStyle style;
    style.TextColour = TextColour;
    style.BkColour = kButtonFaceColour;
    adapter->DrawText(Picture, x, y, text, style);
}

void TPlotNum::TextRightAt(std::int32_t x, std::int32_t y, std::string_view text)
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return;
    // Text 30 wide with its right edge at 100 starts at 70.
    TextAt(x - adapter->MeasureText(text, 0).Width, y, text);
}

void TPlotNum::NumberRightAt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t decimals,
                             double value)
{
    std::string text = FormatFixed(value, decimals);
    // The clamp keeps a negative width from becoming a huge unsigned size. Width is a minimum:
    // "3.14" with width 6 gets two leading spaces, while a longer text is not cut.
    const auto wanted = static_cast<std::size_t>(std::clamp(width, 0, 64));
    if (text.size() < wanted)
        text.insert(0, wanted - text.size(), ' ');
    TextRightAt(x, y, text);
}

void TPlotNum::Show()
{
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !Handle.IsNone())
        adapter->InvalidateRect(Handle, &Area, false);
}

void TPlotNum::HandleMessage(TMessage& message)
{
    IWindowAdapter* adapter = WindowAdapter();
    switch (message.Id) {
    case WM_CREATE:
        SetUp();
        return;
    case WM_PAINT:
        if (adapter != nullptr) {
            const TRect rect = adapter->BeginPaint(Handle);
            // Source and target use the same coordinates, since the bitmap matches the client area
            // point for point.
            if (!Picture.IsNone())
                adapter->CopySurface(Handle, rect.Left, rect.Top, rect.Right - rect.Left,
                                     rect.Bottom - rect.Top, Picture, rect.Left, rect.Top);
            adapter->EndPaint(Handle);
        }
        return;
    case WM_DESTROY:
        DestroyPicture(Picture);
        TGenWnd::HandleMessage(message);
        return;
    default:
        TGenWnd::HandleMessage(message);
    }
}

} // namespace vk27
