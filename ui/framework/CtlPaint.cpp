/*
 * Paints the raised or sunken look and the arrows of controls, and releases their pictures. The
 * drawing functions keep no state: they work with one-pixel pens on the surface and rectangle the
 * caller passes. Releasing a picture instead fetches the current adapter itself and empties the
 * caller's handle.
 */
#include "ui/framework/CtlPaint.h"

#include "ui/framework/GenDraw.h"

#include <algorithm>
#include <utility>

namespace vk27 {
namespace {

constexpr TColour kShadow = RGB(128, 128, 128);
constexpr TColour kHighlight = RGB(255, 255, 255);
constexpr TColour kDark = RGB(0, 0, 0);

} // namespace

void DrawFrame(IWindowAdapter& adapter, TWndHandle surface, const TRect& rect, bool pushed, TColour face)
{
    adapter.FillRect(surface, rect, face);
    if (rect.IsEmpty())
        return;
    // The light falls from the upper left. Pushing turns it round: top and left become grey,
    // bottom and right white.
    const TPen light{1, pushed ? kShadow : kHighlight, R2_COPYPEN};
    const TPen dark{1, pushed ? kHighlight : kDark, R2_COPYPEN};
    const std::int32_t right = rect.Right - 1, bottom = rect.Bottom - 1;
    adapter.DrawLine(surface, rect.Left, rect.Top, right, rect.Top, light);
    adapter.DrawLine(surface, rect.Left, rect.Top, rect.Left, bottom, light);
    // Runs one further than the top line so that the dark edge also takes the lower right corner.
    adapter.DrawLine(surface, rect.Left, bottom, right + 1, bottom, dark);
    adapter.DrawLine(surface, right, rect.Top, right, bottom, dark);
}

void DrawArrow(IWindowAdapter& adapter, TWndHandle surface, const TRect& rect, TArrowDirection direction)
{
    const std::int32_t width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
    // In a 12 x 12 rect size is 4; an Up arrow then has rows 1, 3, 5 and 7 pixels wide at y = 4 to
    // 7. The minimum of 1 leaves a dot in tiny rects.
    const std::int32_t size = std::max(1, std::min(width, height) / 3);
    const std::int32_t cx = rect.Left + width / 2, cy = rect.Top + height / 2;
    const TPen pen{1, kDark, R2_COPYPEN};
    for (std::int32_t i = 0; i < size; ++i) {
        switch (direction) {
        case TArrowDirection::Up:
            adapter.DrawLine(surface, cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i, pen);
            break;
        case TArrowDirection::Down:
            adapter.DrawLine(surface, cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i, pen);
            break;
        case TArrowDirection::Left:
            adapter.DrawLine(surface, cx - size / 2 + i, cy - i, cx - size / 2 + i, cy + i + 1, pen);
            break;
        case TArrowDirection::Right:
            adapter.DrawLine(surface, cx + size / 2 - i, cy - i, cx + size / 2 - i, cy + i + 1, pen);
            break;
        }
    }
}

void DestroyPicture(TWndHandle& picture)
{
    IWindowAdapter* adapter = WindowAdapter();
    // The handle is emptied before the bitmap goes, so a second call does nothing.
    if (adapter != nullptr && !picture.IsNone())
        adapter->DestroyBitmap(std::exchange(picture, TWndHandle{}));
}

} // namespace vk27
