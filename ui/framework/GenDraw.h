// Drawing on a window's surface: a drawing object undoes every change it made when detached, so
// that pens, fonts and colours never leak between paints.
#pragma once

#include "platform/WindowTypes.h"

#include <cstdint>
#include <string_view>

namespace vk27 {

/// A device context: the surface of a window.
struct TDC {
    TWndHandle Surface;
    bool IsNone() const { return Surface.IsNone(); }
    friend bool operator==(const TDC&, const TDC&) = default;
};

/// A brush is its colour; stock brushes and solid brushes need no freeing.
struct TBrush {
    TColour Colour = 0;
};

// Raster operations of SetDrawMode.
inline constexpr std::int32_t R2_NOT = 6;
inline constexpr std::int32_t R2_XORPEN = 7;
inline constexpr std::int32_t R2_COPYPEN = 13;

/// An off-screen bitmap compatible with the screen: plots draw into it and copy it to their window
/// in one block.
class TWndBitmap {
public:
    TWndBitmap() = default;
    ~TWndBitmap();
    TWndBitmap(const TWndBitmap&) = delete;
    TWndBitmap& operator=(const TWndBitmap&) = delete;

    /// A new bitmap of that size (its content is not kept); nothing for a size of 0 or less or
    /// the size it has.
    void Resize(std::int32_t width, std::int32_t height);
    std::int32_t GetWidth() const { return Width; }
    std::int32_t GetHeight() const { return Height; }
    /// Its drawing context; none before the first Resize.
    TDC GetDC() const { return TDC{Bitmap}; }

private:
    TWndHandle Bitmap;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

class TWndDraw {
public:
    TWndDraw() = default;
    ~TWndDraw();
    TWndDraw(const TWndDraw&) = delete;
    TWndDraw& operator=(const TWndDraw&) = delete;

    /// Each first detaches, then attaches.
    void AttachDC(TDC dc);
    void AttachWindow(TWndHandle window);
    void AttachBitmap(const TWndBitmap& bitmap);
    /// Restores the context's pen, font, colours and mode; the drawing object is then free.
    void Detach();
    bool InUse() const { return Attached; }
    TDC GetDC() const { return DC; }

    /// width <= 0 counts as 1.
    void SetPen(std::int32_t width, TColour colour);
    void SetBkColour(TColour colour);
    void SetTextColour(TColour colour);
    /// Text drawn without filling its cell first.
    void SetBkTransparent(bool transparent);
    /// The system's stock variable-width font.
    void UseStandardFont();
    /// A font of that character height in pixels (<= 0: the stock font).
    void SetFontHeight(std::int32_t height);
    /// R2_COPYPEN, R2_XORPEN or R2_NOT; lines only.
    void SetDrawMode(std::int32_t rasterOperation);

    void MoveTo(std::int32_t x, std::int32_t y);
    /// A line from the current position, the end point excluded; the end becomes the position.
    void LineTo(std::int32_t x, std::int32_t y);
    void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    /// Nothing below 2 points.
    void Polyline(const TPoint* points, std::int32_t count);
    void TextOut(std::string_view text, std::int32_t x, std::int32_t y);
    std::int32_t TextWidth(std::string_view text);
    std::int32_t TextHeight(std::string_view text);
    void FillRect(const TRect& rect, TBrush brush);
    /// Plain copy of the bitmap's (sourceX, sourceY, width, height) to (x, y).
    void CopyFrom(const TWndBitmap& bitmap, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height, std::int32_t sourceX, std::int32_t sourceY);

private:
    void Reset();

    TDC DC;
    TWndHandle Window;
    bool Attached = false;
    std::int32_t PenWidth = 1;
    TColour PenColour = 0;
    TColour BkColour = RGB(255, 255, 255);
    TColour TextColour = 0;
    bool Transparent = false;
    std::int32_t FontHeight = 0;
    std::int32_t DrawMode = R2_COPYPEN;
    TPoint Position;
};

} // namespace vk27
