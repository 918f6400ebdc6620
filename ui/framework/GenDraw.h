// Drawing on a window's surface: a drawing object undoes every change it made when detached, so
// that pens, fonts and colours never leak between paints.
#pragma once

#include "platform/WindowTypes.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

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

class TWndDraw;

/// One node of the list WriteColumn takes: a palette index and the next node (null at the end).
struct TByteNode {
    std::uint8_t Value = 0;
    const TByteNode* Next = nullptr;
};

/// An 8-bit palette bitmap, rows bottom first (row 0 is the bottom line), with a fixed grey
/// palette; its column operations wrap around the width (the spectrogram's ring buffer).
class TDIBitmap {
public:
    /// Larger sides are refused: they come from settings and would ask for gigabytes.
    static constexpr std::int32_t kMaxSide = 16384;

    /// Width, Height, Rows and Stride (bytes per row, a multiple of 4); 0 for a size of 0 or less.
    void SetSize(std::int32_t width, std::int32_t height);
    /// Frees the bits when this object allocated them.
    void FreeBits();
    /// Own bits of that size, all 0; false (and no bits) for a size outside 1..kMaxSide.
    bool Allocate(std::int32_t width, std::int32_t height);
    /// Bits of that size, all 0, for the bitmap section of a TWndBitmap (not owned here).
    bool SelectSection(std::int32_t width, std::int32_t height);
    /// The system's colours, then entries 64..191 a grey ramp 2 x (i - 64), 192 yellow, 193 green,
    /// 194 red.
    void MakePalette();
    bool HasPalette() const { return Palette; }
    const std::array<TColour, 256>& GetColourTable() const { return ColourTable; }

    /// Columns c0..c1 - 1 of rows r0..r1 - 1, columns taken as a ring of Width.
    void FillArea(std::int32_t firstColumn, std::int32_t endColumn, std::int32_t firstRow,
                  std::int32_t endRow, std::uint8_t value);
    /// A column >= Width is taken minus Width once; outside the bitmap nothing is written.
    void SetPixel(std::int32_t column, std::int32_t row, std::uint8_t value);
    /// Rows 0..min(Rows - 1, lastRow) take one value each from the list, from row 0 (fewer when
    /// the list ends first).
    void WriteColumn(std::int32_t column, const TByteNode* list, std::int32_t lastRow);
    /// For each of the first rows rows, the byte at the column is written into the |shift|
    /// columns after it (shift > 0) or before it (shift < 0), wrapping around the width.
    void SmearColumn(std::int32_t column, std::int32_t shift, std::int32_t rows);
    /// Draws source (sourceX, sourceY from the bottom, width, height) stretched onto the drawing
    /// object's context at (x, y, width, height), colours from the colour table, plain copy.
    void Stretch(TWndDraw& draw, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                 std::int32_t sourceHeight) const;

    std::int32_t GetWidth() const { return Width; }
    std::int32_t GetHeight() const { return Height; }
    std::int32_t GetStride() const { return Stride; }
    std::int32_t GetRows() const { return Rows; }
    /// Null while there are no bits of the present size.
    std::uint8_t* GetBits() { return HasBits() ? Storage.data() : nullptr; }
    const std::uint8_t* GetBits() const { return HasBits() ? Storage.data() : nullptr; }
    bool OwnsTheBits() const { return OwnsBits; }

private:
    bool HasBits() const;
    void FillClamped(std::int32_t firstColumn, std::int32_t endColumn, std::int32_t firstRow,
                     std::int32_t endRow, std::uint8_t value);

    std::array<TColour, 256> ColourTable{};
    bool Palette = false;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Stride = 0;
    std::int32_t Rows = 0;
    std::vector<std::uint8_t> Storage;
    bool OwnsBits = false;
};

/// An off-screen bitmap: compatible with the screen (plots draw into it and copy it to their
/// window in one block), or the section of a TDIBitmap (its bytes are the bitmap's pixels).
class TWndBitmap {
public:
    TWndBitmap() = default;
    ~TWndBitmap();
    TWndBitmap(const TWndBitmap&) = delete;
    TWndBitmap& operator=(const TWndBitmap&) = delete;

    /// A new bitmap of that size (its content is not kept), the section of dib when one is given
    /// (dib then holds the bytes and must stay while the bitmap uses it); nothing for a size of 0
    /// or less, or for the size and kind it has.
    void Resize(TDIBitmap* dib, std::int32_t width, std::int32_t height);
    void Resize(std::int32_t width, std::int32_t height) { Resize(nullptr, width, height); }
    std::int32_t GetWidth() const { return Width; }
    std::int32_t GetHeight() const { return Height; }
    bool IsDIB() const { return Dib != nullptr; }
    const TDIBitmap* GetDIB() const { return Dib; }
    /// Its drawing context; none before the first Resize and for a palette bitmap (whose bytes
    /// are written directly).
    TDC GetDC() const { return TDC{Bitmap}; }

private:
    TWndHandle Bitmap;
    TDIBitmap* Dib = nullptr;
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
    /// Columns of one brush as one shape: column i covers x + i w .. x + (i + 1) w - 1 and rows
    /// tops[i] .. bottoms[i] - 1 (w = columnWidth).
    void FillColumns(std::int32_t x, std::int32_t columnWidth, const std::int32_t* tops,
                     const std::int32_t* bottoms, std::int32_t count, TBrush brush);
    /// Draws a recorded drawing scaled into rect.
    void PlayRecording(const TRect& rect, TWndHandle recording);
    /// Plain copy of the bitmap's (sourceX, sourceY, width, height) to (x, y); a palette bitmap's
    /// rows are counted from the top here as for any other.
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
