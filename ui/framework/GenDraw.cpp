/*
 * Supplies the drawing surfaces of the framework: an indexed bitmap of one byte per pixel in
 * memory, a wrapper around either such a bitmap or one made by the adapter, and a drawing object.
 * The drawing object keeps pen, colours, font and position itself and passes what is needed with
 * each call to the window adapter. The pixel writers change memory only; Stretch later sends the
 * bytes out together with the colour table. Columns form a ring, so that writing past the right
 * edge goes on at the left. The drawing object has to be attached first, and without that or
 * without an adapter nothing is drawn.
 */
#include "ui/framework/GenDraw.h"

#include "ui/framework/GenDef.h"

#include <algorithm>

namespace vk27 {

namespace {

// The adapter, or null when the object is not attached (every call then does nothing).
IWindowAdapter* Target(bool attached)
{
    return attached ? WindowAdapter() : nullptr;
}

} // namespace

// ---- TDIBitmap

namespace {

// The desktop's twenty static colours: the first ten and the last ten entries of its palette.
constexpr std::array<TColour, 10> kStaticLow = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
    RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240)};
constexpr std::array<TColour, 10> kStaticHigh = {
    RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),
    RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255), RGB(255, 255, 255)};

} // namespace

void TDIBitmap::SetSize(std::int32_t width, std::int32_t height)
{
    Width = width > 0 ? width : 0;
    Height = height > 0 ? height : 0;
    Rows = Height;
    // Rounds the row length up to a multiple of four bytes, as DIB rows require: width 10 gives (9
    // / 4 + 1) * 4 = 12, and width 12 stays 12.
    Stride = Width > 0 ? ((Width - 1) / 4 + 1) * 4 : 0;
}

bool TDIBitmap::HasBits() const
{
    // SetSize changes only the geometry and FreeBits only the storage, so the writers ask here
    // whether the two still fit before they index.
    return Stride > 0 && Rows > 0 &&
           Storage.size() >= static_cast<std::size_t>(Stride) * static_cast<std::size_t>(Rows);
}

void TDIBitmap::FreeBits()
{
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // Storage made by SelectSection is not marked as owned and stays.
    if (OwnsBits)
        std::vector<std::uint8_t>().swap(Storage);
    OwnsBits = false;
}

bool TDIBitmap::Allocate(std::int32_t width, std::int32_t height)
{
    FreeBits();
    // FreeBits passes over a section's storage, so it is dropped here in either case. A refused
    // size therefore also loses the old pixels and leaves a 0 x 0 bitmap; an accepted one starts
    // with every pixel at index 0.
    std::vector<std::uint8_t>().swap(Storage);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        SetSize(0, 0);
        return false;
    }
    SetSize(width, height);
    Storage.assign(static_cast<std::size_t>(Stride) * static_cast<std::size_t>(Rows), 0);
    OwnsBits = true;
    return true;
}

bool TDIBitmap::SelectSection(std::int32_t width, std::int32_t height)
{
    const bool made = Allocate(width, height);
    // Clearing the flag makes a later FreeBits leave the pixels alone; the next Allocate still
    // replaces them.
    OwnsBits = false;
    return made;
}

void TDIBitmap::MakePalette()
{
    ColourTable.fill(0);
    // One pass fills both ends of the table, entries 0 to 9 and 246 to 255.
    for (std::size_t i = 0; i < kStaticLow.size(); ++i) {
        ColourTable[i] = kStaticLow[i];
        ColourTable[246 + i] = kStaticHigh[i];
    }
    // A grey ramp in steps of two: index 64 is black, 128 has level 128 and 191 has level 254.
    for (int i = 64; i <= 191; ++i) {
        const auto level = static_cast<std::uint8_t>(2 * (i - 64));
        ColourTable[static_cast<std::size_t>(i)] = RGB(level, level, level);
    }
    ColourTable[192] = RGB(255, 255, 0);
    ColourTable[193] = RGB(0, 255, 0);
    ColourTable[194] = RGB(255, 0, 0);
    Palette = true;
}

void TDIBitmap::FillClamped(std::int32_t c0, std::int32_t c1, std::int32_t r0, std::int32_t r1,
                            std::uint8_t v)
{
    // Both ranges are half open and are cut to the bitmap, so an area wholly outside it, or an
    // empty or reversed one, writes nothing.
    c0 = c0 > 0 ? c0 : 0;
    c1 = c1 < Width ? c1 : Width;
    r0 = r0 > 0 ? r0 : 0;
    r1 = r1 < Rows ? r1 : Rows;
    if (c0 >= c1 || r1 <= r0 || !HasBits())
        return;
    for (std::int32_t row = r0; row < r1; ++row) {
        std::uint8_t* line =
            Storage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(Stride);
        std::fill(line + c0, line + c1, v);
    }
}

void TDIBitmap::FillArea(std::int32_t firstColumn, std::int32_t endColumn, std::int32_t firstRow,
                         std::int32_t endRow, std::uint8_t value)
{
    // Also keeps the division by width below from dividing by zero.
    if (Width <= 0)
        return;
    // The ring taken a turn at a time, as many turns as needed at once: far columns from a long
    // recording must not mean a long loop.
    std::int64_t c0 = firstColumn, c1 = endColumn;
    const std::int64_t width = Width;
    // With width 100, columns 180 to 230 become 80 to 130 after one turn: 80 to 99 are filled
    // first, then 0 to 29. Columns 250 to 270 become 50 to 70 and need no split. A negative first
    // column is cut at 0, not wrapped.
    if (c1 > width && c0 >= width) {
        const std::int64_t turns = c0 / width;
        c0 -= turns * width;
        c1 -= turns * width;
    }
    if (c1 <= width) {
        FillClamped(static_cast<std::int32_t>(c0), static_cast<std::int32_t>(c1), firstRow, endRow, value);
        return;
    }
    FillClamped(static_cast<std::int32_t>(c0), Width, firstRow, endRow, value);
    const std::int64_t rest = c1 - width;
    // The cap covers spans longer than a turn, which simply fill the full width.
    FillClamped(0, static_cast<std::int32_t>(rest < width ? rest : width), firstRow, endRow, value);
}

void TDIBitmap::SetPixel(std::int32_t column, std::int32_t row, std::uint8_t value)
{
    // Only one turn is taken off, unlike in FillArea: with width 100, column 130 lands on 30, but
    // 230 is still 130 afterwards and is dropped.
    if (column >= Width)
        column -= Width;
    if (column < 0 || column >= Width || row < 0 || row >= Rows || !HasBits())
        return;
    Storage[static_cast<std::size_t>(row) * static_cast<std::size_t>(Stride) +
            static_cast<std::size_t>(column)] = value;
}

void TDIBitmap::WriteColumn(std::int32_t column, const TByteNode* list, std::int32_t lastRow)
{
    if (column >= Width)
        column -= Width;
    if (column < 0 || column >= Width || !HasBits())
        return;
    // One list node is written per row, starting at row 0. The loop ends at lastRow, the bitmap's
    // last row or the end of the list, whichever comes first; the rows beyond keep their old
    // bytes.
    const std::int32_t last = lastRow < Rows - 1 ? lastRow : Rows - 1;
    for (std::int32_t row = 0; row <= last && list != nullptr; ++row, list = list->Next)
        Storage[static_cast<std::size_t>(row) * static_cast<std::size_t>(Stride) +
                static_cast<std::size_t>(column)] = list->Value;
}

// Repeats each row's byte in the given column over the next shift columns, to the right when
// positive and to the left when negative. With width 100, column 98 and shift 4 it writes columns
// 99, 0, 1 and 2.
void TDIBitmap::SmearColumn(std::int32_t column, std::int32_t shift, std::int32_t rows)
{
    if (column >= Width)
        column -= Width;
    if (column < 0 || column >= Width || shift == 0 || !HasBits())
        return;
    const std::int32_t count = rows < Rows ? rows : Rows;
    // More than a turn of the ring writes the same columns again.
    const std::int64_t reach = shift > 0 ? std::int64_t{shift} : -std::int64_t{shift};
    // The distance is 64 bits wide so that even the most negative shift can be negated; after the
    // cap it fits 32 bits again.
    const std::int32_t steps = static_cast<std::int32_t>(reach < Width ? reach : Width);
    // Adding Width - 1 is a step to the left on the ring without a negative remainder: from column
    // 0 with width 100, 99 % 100 gives 99.
    const std::int32_t direction = shift > 0 ? 1 : Width - 1;
    for (std::int32_t row = 0; row < count; ++row) {
        std::uint8_t* line =
            Storage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(Stride);
        const std::uint8_t value = line[column];
        std::int32_t at = column;
        for (std::int32_t k = 0; k < steps; ++k) {
            at = (at + direction) % Width;
            line[at] = value;
        }
    }
}

void TDIBitmap::Stretch(TWndDraw& draw, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, std::int32_t sourceX, std::int32_t sourceY,
                        std::int32_t sourceWidth, std::int32_t sourceHeight) const
{
    IWindowAdapter* adapter = WindowAdapter();
    const std::uint8_t* bits = GetBits();
    if (adapter == nullptr || bits == nullptr || !draw.InUse() || draw.GetDC().IsNone())
        return;
    adapter->StretchIndexed(draw.GetDC().Surface, {x, y, x + width, y + height}, bits, Stride, Width, Rows,
                            {sourceX, sourceY, sourceX + sourceWidth, sourceY + sourceHeight},
                            ColourTable.data());
}

// ---- TWndBitmap

TWndBitmap::~TWndBitmap()
{
    // Only the adapter's bitmap is destroyed here. A TDIBitmap given to Resize is merely pointed
    // to, so it must stay alive as long as it is used through this object.
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !Bitmap.IsNone())
        adapter->DestroyBitmap(Bitmap);
}

void TWndBitmap::Resize(TDIBitmap* dib, std::int32_t width, std::int32_t height)
{
    // Asking again for the same size and kind keeps the bitmap and its pixels.
    if (width <= 0 || height <= 0 || (width == Width && height == Height && (dib != nullptr) == IsDIB()))
        return;
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter != nullptr && !Bitmap.IsNone())
        adapter->DestroyBitmap(Bitmap);
    // The object is emptied before anything new is made, so a failure leaves it at 0 x 0 and the
    // next call with the same size tries again instead of returning early.
    Bitmap = {};
    Dib = nullptr;
    Width = 0;
    Height = 0;
    if (dib != nullptr) {
        if (!dib->SelectSection(width, height))
            return;
        Dib = dib;
    } else {
        if (adapter == nullptr)
            return;
        Bitmap = adapter->CreateBitmap(width, height);
        if (Bitmap.IsNone())
            return;
    }
    Width = width;
    Height = height;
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
    // Detaching first ends the previous attachment, so its pen, colours and font do not carry over
    // to the new target.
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
    // Makes repeated calls harmless, which lets the attach methods and the destructor call this
    // without asking.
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
    // Any other raster operation is ignored and the mode set before stays in force.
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
    // The position moves even when nothing could be drawn, so the next segment starts where the
    // caller expects.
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
    // A count of n points gives n - 1 segments. The current position is neither used nor moved,
    // unlike with LineTo.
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
    // Measuring needs only the adapter and the font height, so it also works while nothing is
    // attached; without an adapter the width is 0.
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

void TWndDraw::FillColumns(std::int32_t x, std::int32_t columnWidth, const std::int32_t* tops,
                           const std::int32_t* bottoms, std::int32_t count, TBrush brush)
{
    if (IWindowAdapter* adapter = Target(Attached); adapter != nullptr && count > 0)
        adapter->FillColumns(DC.Surface, x, columnWidth, tops, bottoms, count, brush.Colour);
}

void TWndDraw::PlayRecording(const TRect& rect, TWndHandle recording)
{
    if (IWindowAdapter* adapter = Target(Attached))
        adapter->PlayRecording(DC.Surface, rect, recording);
}

void TWndDraw::CopyFrom(const TWndBitmap& bitmap, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, std::int32_t sourceX, std::int32_t sourceY)
{
    IWindowAdapter* adapter = Target(Attached);
    if (adapter == nullptr)
        return;
    // For 100 rows, sourceY 10 and height 20, the first stored row is 100 - 10 - 20 = 70. Stored
    // rows 70 to 89 are rows 10 to 29 from the top. Source and target sizes are equal, so nothing
    // is scaled.
    if (const TDIBitmap* dib = bitmap.GetDIB()) {
        // The section's rows run from the bottom; the copy counts them from the top.
        dib->Stretch(*this, x, y, width, height, sourceX, dib->GetRows() - sourceY - height, width, height);
        return;
    }
    adapter->CopySurface(DC.Surface, x, y, width, height, bitmap.GetDC().Surface, sourceX, sourceY);
}

} // namespace vk27
