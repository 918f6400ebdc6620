/*
 * Maps sample counts to pixel rows and draws a wave strip in two ways: into a ring bitmap that
 * Paint copies to the window, and straight into a drawing context at an integer scale for copies
 * and printouts. SetupScale comes first, since it sizes the bitmap, builds the mapping and
 * declares the background undrawn. After that the order is marks, background, columns: the
 * background reads the marks and wipes the columns. Marks and column extremes are stored per
 * bitmap column and reached by screen column through BitmapColumn. Cursors, marker and texts stay
 * out of the bitmap, so moving them needs no redrawing there.
 */
#include "ui/WaveDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vk27 {

namespace {

// Rows that the image resolution can represent are filled in this lighter grey, rows beyond them
// in kOutRange. kMidGrey serves both as a grid pen and as the fill of marked runs.
constexpr TColour kInRange = vk27::RGB(192, 192, 192);
constexpr TColour kOutRange = vk27::RGB(128, 128, 128);
constexpr TColour kMidGrey = vk27::RGB(160, 160, 164);
constexpr TColour kDarkGrey = vk27::RGB(128, 128, 128);
constexpr TColour kYellow = vk27::RGB(255, 255, 0);
constexpr TColour kBlack = vk27::RGB(0, 0, 0);
constexpr TColour kPrintMinor = vk27::RGB(196, 196, 196);
constexpr TColour kPrintTrace = vk27::RGB(64, 64, 64);
/// Grid lines a strip draws at most in one direction: GridStep is at least S, so more than this
/// many lie outside any window.
constexpr std::int32_t kMaxGridLines = 65536;
/// Ticks a time axis draws at most: a whole day in 100 ms steps is far past any printout.
constexpr std::int64_t kMaxTicks = 864000;

// Saturates instead of wrapping, so a coordinate far outside the strip stays on its own side of
// it: 3000000000 becomes 2147483647, not a negative number.
std::int32_t Clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

/// Round to nearest (ties to even) into a clamped 64-bit value; NaN is 0.
std::int64_t Round64(double v)
{
    // NaN is the one value unequal to itself; casting it to an integer would be undefined.
    if (!(v == v))
        return 0;
    // Less than half the 64-bit maximum of about 9.2e18, which leaves the callers room to add a
    // row offset to the result.
    constexpr double kLimit = 4.0e18;
    return static_cast<std::int64_t>(std::nearbyint(std::clamp(v, -kLimit, kLimit)));
}

/// The grid rows of a strip, as on screen: minor lines every GridStep from the zero row up and
/// down within the representable rows, major lines every majorEvery steps, then the zero row.
/// kind: 0 minor, 1 major, 2 zero. The offsets are summed in single precision.
template <class TLine>
void ForEachGridRow(const TStripScale& s, std::int32_t height, std::int32_t majorEvery, TLine line)
{
    // Walks up from the zero row, then down, until a line leaves the strip or the representable
    // rows. Positions are kept in rows x S and divided only at the end, so a spacing of 10.4 rows
    // gives lines at 10, 20, 31 and 41 rows below zero instead of drifting.
    const auto walk = [&](float step, std::int32_t kind) {
        float acc = 0.0f;
        for (std::int32_t k = 1; k <= kMaxGridLines; ++k) {
            acc += step;
            const std::int64_t d = Round64(acc);
            const std::int64_t up = (static_cast<std::int64_t>(s.Zero) - d) / s.S;
            if (up < 0 || up < s.TopRow)
                break;
            line(static_cast<std::int32_t>(up), kind);
        }
        acc = 0.0f;
        for (std::int32_t k = 1; k <= kMaxGridLines; ++k) {
            acc += step;
            const std::int64_t d = Round64(acc);
            const std::int64_t down = (static_cast<std::int64_t>(s.Zero) + d) / s.S;
            if (down >= height || down > s.BottomRow)
                break;
            // When the zero row lies above the strip, the first lines down have negative rows;
            // they are skipped, but the walk must go on to reach the visible ones.
            if (down >= 0)
                line(static_cast<std::int32_t>(down), kind);
        }
    };
    // Major lines come after the minor ones so that they cover them where both fall on the same
    // row.
    if (s.GridStep > 0.0f) {
        walk(s.GridStep, 0);
        if (majorEvery > 1)
            walk(s.GridStep * static_cast<float>(majorEvery), 1);
    }
    // Drawn last, over any grid line, and also when there is no grid at all.
    line(s.Zero / s.S, 2);
}

/// Whether a column's extremes are drawn: it holds samples, and in an F0 channel (where
/// -32768 stands for a missing value) it does not mix values with missing ones.
bool Drawable(std::int32_t mn, std::int32_t mx, bool notF0)
{
    // A maximum below the minimum marks a column without samples.
    if (mx < mn)
        return false;
    // A mixed column would otherwise draw a line from the real value down to -32768. A column
    // holding nothing but missing values still passes, with both extremes at -32768.
    return notF0 || (mn == TWaveDraw::kMissingF0) == (mx == TWaveDraw::kMissingF0);
}

} // namespace

std::int32_t TStripScale::RowOf(std::int32_t count) const
{
    // Larger counts give smaller rows, since rows grow downwards. With S = 65536, H1 = 100 and
    // OffsetZero = 3276800, count 0 is row 50 and count 16384 is row (3276800 - 1638400) / 65536 =
    // 25.
    return Clamp32((static_cast<std::int64_t>(OffsetZero) - static_cast<std::int64_t>(H1) * count) / S);
}

// Works in rows x S, where one count is worth H1 / S rows. The full count range fills the strip
// exactly when S equals 2^resolution: at 16 bits, exponent 14 and height 101, TopRow is 0 and
// BottomRow 100. An exponent one lower doubles the height of the trace, giving rows -50 to 150.
TStripScale MakeStripScale(std::int32_t height, std::int32_t scaleExp, std::int32_t resolutionBits,
                           double range, double offset, std::int32_t pan16, double yTic, bool refOn,
                           double refLevel)
{
    TStripScale s;
    const std::int32_t exp = std::clamp(scaleExp, 3, 14);
    const std::int32_t res = std::clamp(resolutionBits, 1, 16);
    s.S = 1 << (exp + 2);
    s.H1 = std::max(0, height - 1);
    // The sign of the range is dropped, and zero, NaN or infinity becomes 1, because r is a
    // divisor below.
    double r = std::fabs(range);
    if (!(r > 0.0) || !std::isfinite(r))
        r = 1.0;
    // The pan arrives in 16-bit counts and is brought to the image's resolution: at 12 bits it is
    // divided by 16.
    std::int64_t pan = pan16;
    if (res < 16)
        pan /= (std::int64_t{1} << (16 - res));
    const std::int64_t full = std::int64_t{1} << res;
    const std::int64_t half = full / 2;
    const std::int64_t h1 = s.H1;
    // Divided to a whole row before multiplying by S, so the zero line sits exactly on a pixel
    // row. A positive pan moves it up: height 101, 16 bits and pan 16384 give 100 - 49152 * 100 /
    // 65536 = row 25.
    const std::int64_t zero = (h1 - ((half + pan) * h1) / full) * s.S;
    s.Zero = Clamp32(zero);
    // A positive offset puts count 0 below the row of physical zero by that amount.
    const std::int64_t offsetZero =
        Round64(offset * static_cast<double>(h1) * static_cast<double>(full) / r) + zero;
    s.OffsetZero = Clamp32(offsetZero);
    s.TopRow = Clamp32((offsetZero - half * h1) / s.S);
    s.BottomRow = Clamp32((offsetZero + half * h1) / s.S);
    s.RefRow = -1;
    if (refOn) {
        const std::int64_t level = Round64(static_cast<double>(full) * refLevel / r);
        // Clamped so that the product stays far inside 64 bits.
        const std::int64_t clampedLevel =
            std::clamp<std::int64_t>(level, -(std::int64_t{1} << 40), std::int64_t{1} << 40);
        s.RefRow = Clamp32((zero - h1 * clampedLevel) / s.S);
        // Any negative row becomes -1, which the drawing methods take as no reference line.
        if (s.RefRow < 0)
            s.RefRow = -1;
    }
    if (yTic > 0.0 && std::isfinite(yTic)) {
        const std::int64_t tic =
            std::clamp<std::int64_t>(Round64(yTic * static_cast<double>(full) / r), 0, std::int64_t{1} << 40);
        // The step is at least S, one pixel row, so a very fine spacing cannot put several lines
        // on one row. With range 10, spacing 1, 16 bits and height 101, the step is 100 * 6554 =
        // 655400, about 10 rows at S = 65536.
        const double step = static_cast<double>(h1 * tic);
        s.GridStep = static_cast<float>(std::max(step, static_cast<double>(s.S)));
    }
    return s;
}

// The label gives way to the readout, not the other way round. In a strip 200 wide, a label of 50
// starts at 146; a readout of 138 plus the gap of 8 just leaves room for it, one of 139 drops it.
TStripTexts PlaceStripTexts(std::int32_t width, std::int32_t height, std::int32_t textHeight,
                            std::int32_t readoutWidth, std::int32_t labelWidth)
{
    // The texts start on row 1.
    constexpr std::int32_t kTop = 1;
    constexpr std::int32_t kRightMargin = 4;
    constexpr std::int32_t kGap = 8;
    TStripTexts texts;
    if (textHeight + kTop > height)
        return texts;
    texts.Readout = readoutWidth > 0;
    texts.LabelX = width - labelWidth - kRightMargin;
    const std::int32_t clear = texts.Readout ? readoutWidth + kGap : 0;
    texts.Label = labelWidth > 0 && texts.LabelX >= clear;
    return texts;
}

// Compares with the current column fields, so the caller must save the old columns before updating
// them. A column of -1 or outside the window is skipped.
void TWaveDraw::RepaintMarks(std::int32_t initialWas, std::int32_t finalWas, std::int32_t markerWas)
{
    // Cursors and marker are drawn on the window over the bitmap's copy: their old and new
    // columns (with the flags) are painted again, nothing else.
    const auto column = [&](std::int32_t c) {
        // Both sides are covered by the flag's width, which serves the left flag, the right flag
        // and the marker alike.
        if (c >= 0 && c < Width)
            InvalidateRect(TRect{c - kFlagWidth, 0, c + kFlagWidth + 1, Height});
    };
    if (initialWas != InitialColumn) {
        column(initialWas);
        column(InitialColumn);
    }
    if (finalWas != FinalColumn) {
        column(finalWas);
        column(FinalColumn);
    }
    if (markerWas != MarkerColumn) {
        column(markerWas);
        column(MarkerColumn);
    }
}

void TWaveDraw::SetCursorList(ICurList* list)
{
    CursorList.Reset(list);
    // Marks first, because the background is filled from them; columns last, because the
    // background paints over the trace.
    MarkSelection(MarkList(), 0, Width);
    DrawBackground(0, Width);
    DrawColumns(0, Width);
    InvalidateAll();
}

void TWaveDraw::SetMajorEvery(std::int32_t every)
{
    // The marks do not depend on this, so only background and columns are drawn again.
    MajorEvery = every;
    DrawBackground(0, Width);
    DrawColumns(0, Width);
    InvalidateAll();
}

ICurList* TWaveDraw::MarkList() const
{
    if (CursorList)
        return CursorList.Get();
    IWaveObj* wave = ShownWave();
    // The cast gives nil both for a missing attachment and for one of another type.
    return wave != nullptr ? dynamic_cast<ICurList*>(wave->GetAttachment()) : nullptr;
}

// Must run again whenever the size or the channel's settings change. Resetting DrawnColumns makes
// the next DrawColumns lay a new background first.
void TWaveDraw::SetupScale()
{
    DrawnColumns = 0;
    // DrawStrip and DrawTimeAxis use this size, the one the mapping was built for.
    StripWidth = Width;
    StripHeight = Height;
    if (Width > 0 && Height > 0)
        Bitmap.Resize(Width, Height);
    IWaveObj* wave = ShownWave();
    if (wave == nullptr) {
        // Without a wave, exponent 13 and 15 bits make S equal to the full count range, so the
        // whole strip counts as in range and no grid or reference line appears.
        Scale = MakeStripScale(Height, 13, 15, 1.0, 0.0, 0, 0.0, false, 0.0);
        return;
    }
    IWaveImg* image = wave->GetImage();
    char name[64] = {};
    image->GetChannelName(name, sizeof name);
    NotF0 = std::strcmp(name, "F0") != 0;
    CursorFlags = !wave->IsLinked();
    const std::int32_t kind = wave->GetDrawMode();
    TraceColour = kind == 3   ? vk27::RGB(128, 128, 0)
                  : kind == 6 ? vk27::RGB(0, 128, 128)
                              : vk27::RGB(0, 128, 0);
    Scale =
        MakeStripScale(Height, wave->GetYExp(), image->GetLog2Range(), image->GetRange(), image->GetOffset(),
                       wave->GetYShift(), wave->GetYTic(), wave->GetShowRefLevel(), wave->GetRefLevel());
    UpdateLabel();
}

// Gives "name (units)", or whichever of the two is not empty on its own.
void TWaveDraw::UpdateLabel()
{
    LabelText.clear();
    IWaveObj* wave = ShownWave();
    if (wave == nullptr)
        return;
    char name[64] = {};
    char units[32] = {};
    wave->GetImage()->GetChannelName(name, sizeof name);
    wave->GetImage()->GetUnits(units, sizeof units);
    LabelText = name;
    if (units[0] == '\0')
        return;
    if (LabelText.empty()) {
        LabelText = units;
        return;
    }
    LabelText.append(" (").append(units).append(")");
}

void TWaveDraw::UpdateDuration()
{
    IWaveObj* wave = ShownWave();
    if (wave == nullptr) {
        DurationMs = 0;
        return;
    }
    // Subtracted in floating point, so distant view limits cannot overflow an integer.
    const double ms =
        (static_cast<double>(wave->GetViewLast()) - wave->GetViewFirst()) * wave->GetSamplePeriod();
    DurationMs = std::isfinite(ms)
                     ? Clamp32(static_cast<std::int64_t>(std::clamp(ms, -2147483648.0, 2147483647.0)))
                     : 0;
}

// Takes bitmap columns, not screen columns, and therefore indexes Selected directly; the caller
// has already split a range that wraps.
void TWaveDraw::DrawBackgroundPart(TWndDraw& draw, std::int32_t x0, std::int32_t x1)
{
    const TStripScale& s = Scale;
    // With TopRow 25 and BottomRow 75 in a strip of 101 rows, rows 25 to 75 are light and the rest
    // dark. If no representable row is visible, the two dark fills together cover the strip.
    const std::int32_t top = std::clamp(s.TopRow, 0, Height);
    const std::int32_t bottom = std::clamp(s.BottomRow + 1, 0, Height);
    draw.FillRect(TRect{x0, 0, x1, top}, TBrush{kOutRange});
    if (bottom > top)
        draw.FillRect(TRect{x0, top, x1, bottom}, TBrush{kInRange});
    draw.FillRect(TRect{x0, std::max(top, bottom), x1, Height}, TBrush{kOutRange});
    const auto grid = [&](std::int32_t a, std::int32_t b, bool selected) {
        ForEachGridRow(s, Height, MajorEvery, [&](std::int32_t row, std::int32_t kind) {
            draw.SetPen(1, selected || kind != 0 ? kDarkGrey : kMidGrey);
            draw.Line(a, row, b, row);
        });
    };
    grid(x0, x1, false);
    // Marked runs over the grid, their own grid lines in the darker grey.
    for (std::int32_t x = x0; x < x1;) {
        if (!Selected[static_cast<std::size_t>(x)]) {
            ++x;
            continue;
        }
        std::int32_t end = x;
        while (end < x1 && Selected[static_cast<std::size_t>(end)])
            ++end;
        // The fill covers the grid drawn before, so the grid is drawn again over the run.
        draw.FillRect(TRect{x, 0, end, Height}, TBrush{SelectColour});
        grid(x, end, true);
        x = end;
    }
    if (s.RefRow >= 0) {
        draw.SetPen(1, kYellow);
        for (std::int32_t row : {s.RefRow - 1, s.RefRow + 1, s.RefRow})
            draw.Line(x0, row, x1, row);
    }
}

// Wipes the trace in these columns, so DrawColumns has to follow for those already computed.
void TWaveDraw::DrawBackground(std::int32_t from, std::int32_t to)
{
    from = std::max(0, from);
    to = std::min(to, Width);
    TWndDraw* draw = nullptr;
    if (from >= to || Height <= 0 || !BeginBitmapDraw(Bitmap, draw))
        return;
    // The range may run past the end of the ring. With Width 100 and Origin 90, screen columns 5
    // to 19 start at bitmap column 95 and are drawn as 95 to 99 and 0 to 9.
    const std::int32_t b0 = static_cast<std::int32_t>(BitmapColumn(from));
    const std::int32_t b1 = b0 + (to - from);
    DrawBackgroundPart(*draw, b0, std::min(b1, Width));
    if (b1 > Width)
        DrawBackgroundPart(*draw, 0, b1 - Width);
    EndDraw(draw);
    DrawnColumns = std::max(DrawnColumns, to);
}

void TWaveDraw::DrawColumnsPart(TWndDraw& draw, std::int32_t from, std::int32_t to)
{
    for (std::int32_t c = from; c < to; ++c) {
        const std::size_t b = BitmapColumn(c);
        const std::int32_t mn = ColumnMin[b];
        const std::int32_t mx = ColumnMax[b];
        if (!Drawable(mn, mx, NotF0))
            continue;
        const std::int32_t x = static_cast<std::int32_t>(b);
        // The maximum gives the upper end. Clamping to one row beyond each edge keeps extreme
        // values from producing huge coordinates.
        const std::int32_t y1 = std::clamp(Scale.RowOf(mx), -1, Height);
        const std::int32_t y2 = std::clamp(Scale.RowOf(mn), -1, Height);
        // The extra row gives a column with equal extremes a length of one instead of zero.
        draw.Line(x, y1, x, y2 + 1);
    }
}

void TWaveDraw::DrawColumns(std::int32_t from, std::int32_t to)
{
    from = std::max(0, from);
    to = std::min(to, Width);
    if (from >= to || Height <= 0)
        return;
    // Done before this method opens the bitmap, since DrawBackground begins and ends its own
    // drawing on it.
    if (DrawnColumns < to)
        DrawBackground(from, to);
    TWndDraw* draw = nullptr;
    if (!BeginBitmapDraw(Bitmap, draw))
        return;
    draw->SetPen(1, TraceColour);
    // Columns not yet computed hold no valid extremes and stay plain background.
    DrawColumnsPart(*draw, from, std::min(ComputedColumns, to));
    EndDraw(draw);
}

// Relies on the list being in ascending order, with entries counted from 1; field 1 is an
// interval's start and field 2 its end.
void TWaveDraw::MarkSelection(ICurList* list, std::int32_t from, std::int32_t to)
{
    from = std::max(0, from);
    to = std::min(to, Width);
    for (std::int32_t c = from; c < to; ++c)
        Selected[BitmapColumn(c)] = false;
    if (list == nullptr || from >= to)
        return;
    const std::int32_t count = list->Count();
    // A list with fewer than two intervals is filled in the darker grey.
    SelectColour = count < 2 ? kOutRange : kMidGrey;
    const std::int32_t first = PixView.SampleAt(from);
    const std::int32_t last = PixView.SampleAt(to);
    // From the last interval that starts at or before the range's end, backwards.
    std::int32_t i = list->Find(last);
    while (i < count && list->Get(i + 1, 1) <= last)
        ++i;
    for (; i >= 1; --i) {
        const std::int32_t a = list->Get(i, 1);
        const std::int32_t b = list->Get(i, 2);
        // Earlier intervals end before this one, so none of them can reach the range.
        if (b < first)
            break;
        const std::int32_t c0 = std::max(PixView.ColumnOf(a), from);
        // An interval without length still marks one column, so that it remains visible.
        const std::int32_t c1 = a >= b ? c0 : std::min(PixView.ColumnOf(b), to - 1);
        for (std::int32_t c = c0; c <= c1 && c < to; ++c)
            Selected[BitmapColumn(c)] = true;
    }
}

// Leaves the trace of these columns erased until DrawColumns runs for them.
void TWaveDraw::RedrawBackground(std::int32_t from, std::int32_t to)
{
    MarkSelection(MarkList(), from, to);
    DrawBackground(from, to);
    if (from <= 0 && to >= Width)
        InvalidateAll();
    else
        InvalidateColumns(from, to);
}

// Depends on PixView already describing the current view.
void TWaveDraw::UpdateCursorColumns()
{
    IWaveObj* wave = ShownWave();
    if (wave == nullptr) {
        InitialColumn = FinalColumn = MarkerColumn = -1;
        return;
    }
    InitialColumn = PixView.ColumnOf(wave->GetCursor1());
    FinalColumn = PixView.ColumnOf(wave->GetCursor2());
    MarkerColumn = PixView.ColumnOf(wave->GetScrollPos());
}

void TWaveDraw::DrawCursorsAndMarker(TWndDraw& draw)
{
    IWaveObj* wave = ShownWave();
    if (wave == nullptr)
        return;
    draw.SetPen(1, kBlack);
    // The marker is left out once the scroll position has reached the sample count.
    if (MarkerColumn > 0 && MarkerColumn < Width && wave->GetScrollPos() < wave->GetCount())
        draw.Line(MarkerColumn, 0, MarkerColumn, Height);
    const auto drawCursor = [&](std::int32_t column, std::int32_t flagDirection) {
        if (column < 0 || column >= Width)
            return;
        draw.Line(column, 0, column, Height);
        if (CursorFlags)
            draw.Line(column, 0, column + flagDirection * kFlagWidth, 0);
    };
    drawCursor(InitialColumn, -1);
    drawCursor(FinalColumn, 1);
}

void TWaveDraw::Paint(TWndDraw& draw, const TRect& rect)
{
    if (Width <= 0 || Height <= 0) {
        draw.FillRect(rect, TBrush{kOutRange});
        return;
    }
    // Screen column c is bitmap column (c + Origin) mod Width: two copies when the ring wraps.
    const std::int32_t head = Width - Origin;
    draw.CopyFrom(Bitmap, 0, 0, head, Height, Origin, 0);
    if (Origin > 0)
        draw.CopyFrom(Bitmap, head, 0, Origin, Height, 0, 0);
    // The font must be chosen before the texts are measured, or the placement would not match what
    // is drawn.
    draw.UseStandardFont();
    TextHeight = std::max(TextHeight, draw.TextHeight("Ag"));
    draw.SetBkColour(kInRange);
    draw.SetTextColour(kBlack);
    const TStripTexts texts =
        PlaceStripTexts(Width, Height, TextHeight, ReadoutText.empty() ? 0 : draw.TextWidth(ReadoutText),
                        LabelText.empty() ? 0 : draw.TextWidth(LabelText));
    if (texts.Readout)
        draw.TextOut(ReadoutText, 0, 1);
    if (texts.Label)
        draw.TextOut(LabelText, texts.LabelX, 1);
    DrawCursorsAndMarker(draw);
}

// Draws from the column values rather than the bitmap, so the result gains detail with the scale.
// The position below the strip is returned even when there is nothing to draw.
std::int32_t TWaveDraw::DrawStrip(TWndDraw& draw, std::int32_t top, std::int32_t scale)
{
    const std::int32_t b = std::max(1, scale);
    const std::int64_t stripBottom = static_cast<std::int64_t>(b) * StripHeight;
    const std::int32_t next = Clamp32(top + stripBottom);
    const std::int32_t w = std::min(StripWidth, Width);
    if (w <= 0 || StripHeight <= 0)
        return next;
    const TStripScale& s = Scale;
    // An odd pen width of roughly two thirds of a scaled pixel: 1 at scale 1, 5 at scale 6.
    const std::int32_t wide = (b / 3) * 2 + 1;
    const std::int32_t right = Clamp32(static_cast<std::int64_t>(b) * w);
    // The middle of a scaled row: at scale 6 and top 0, row 2 covers 12 to 17 and its line lies at
    // 15.
    const auto rowY = [&](std::int32_t row) {
        return Clamp32(top + static_cast<std::int64_t>(b) * row + b / 2);
    };
    const auto grid = [&](std::int32_t x0, std::int32_t x1) {
        ForEachGridRow(s, StripHeight, MajorEvery, [&](std::int32_t row, std::int32_t kind) {
            // Minor lines are thin and light only when major lines exist to stand out from them.
            if (kind == 0 && MajorEvery >= 2)
                draw.SetPen(1, kPrintMinor);
            else
                draw.SetPen(wide, kind == 0 ? kMidGrey : kDarkGrey);
            draw.Line(x0, rowY(row), x1, rowY(row));
        });
    };
    // Marked runs first, so that the grid lies on them.
    for (std::int32_t c = 0; c < w;) {
        if (!Selected[BitmapColumn(c)]) {
            ++c;
            continue;
        }
        std::int32_t end = c;
        while (end < w && Selected[BitmapColumn(end)])
            ++end;
        draw.FillRect(TRect{Clamp32(static_cast<std::int64_t>(b) * c), top,
                            Clamp32(static_cast<std::int64_t>(b) * end), next},
                      TBrush{SelectColour});
        c = end;
    }
    grid(0, right);
    if (s.RefRow >= 0) {
        draw.SetPen(wide, kBlack);
        draw.Line(0, rowY(s.RefRow), right, rowY(s.RefRow));
    }
    // Every column in one shape; a column without values is empty (top = bottom).
    std::vector<std::int32_t> tops(static_cast<std::size_t>(w), top);
    std::vector<std::int32_t> bottoms(static_cast<std::size_t>(w), top);
    const std::int64_t h1 = s.H1;
    for (std::int32_t c = 0; c < std::min(ComputedColumns, w); ++c) {
        const std::size_t bc = BitmapColumn(c);
        const std::int32_t mn = ColumnMin[bc];
        const std::int32_t mx = ColumnMax[bc];
        if (!Drawable(mn, mx, NotF0))
            continue;
        // Multiplied by the scale before dividing by S, which keeps fractions of a row that the
        // screen drops.
        const std::int64_t t = std::max<std::int64_t>(0, b * (s.OffsetZero - h1 * mx) / s.S);
        // Each drawn column is at least one scaled pixel high unless the strip's bottom cuts it.
        // At scale 6, a single value on row 25 gives t = 150 and bottom = max(151, 156) = 156.
        const std::int64_t bottom = std::min<std::int64_t>(
            stripBottom, std::max<std::int64_t>(b * (s.OffsetZero - h1 * mn) / s.S + 1, b + t));
        // The column lies wholly below the strip.
        if (bottom <= t)
            continue;
        tops[static_cast<std::size_t>(c)] = Clamp32(top + t);
        bottoms[static_cast<std::size_t>(c)] = Clamp32(top + bottom);
    }
    draw.FillColumns(0, b, tops.data(), bottoms.data(), w, TBrush{kPrintTrace});
    if (IWaveObj* wave = ShownWave()) {
        draw.SetPen(b, kBlack);
        const auto x = [&](std::int32_t column) {
            return Clamp32(static_cast<std::int64_t>(b) * column + b / 2);
        };
        if (MarkerColumn > 0 && MarkerColumn < w && wave->GetScrollPos() < wave->GetCount())
            draw.Line(x(MarkerColumn), top, x(MarkerColumn), next);
        const auto cursor = [&](std::int32_t column, std::int32_t direction) {
            if (column < 0 || column >= w)
                return;
            draw.Line(x(column), top, x(column), next);
            if (CursorFlags)
                draw.Line(x(column), rowY(0), x(column) + direction * kFlagWidth * b, rowY(0));
        };
        cursor(InitialColumn, -1);
        cursor(FinalColumn, 1);
    }
    return next;
}

// Uses the span from the last UpdateDuration; when it is zero or negative, just the base line is
// drawn.
std::int32_t TWaveDraw::DrawTimeAxis(TWndDraw& draw, std::int32_t top, std::int32_t scale)
{
    const std::int32_t b = std::max(1, scale);
    const std::int64_t width = static_cast<std::int64_t>(b) * std::max(0, StripWidth);
    draw.SetPen(b, kBlack);
    draw.Line(0, top, Clamp32(width), top);
    if (DurationMs > 0 && width > 0) {
        const std::int64_t ticks = std::min<std::int64_t>(DurationMs / 100, kMaxTicks);
        for (std::int64_t i = 0; i <= ticks; ++i) {
            const std::int64_t t = i * 100;
            // Each tick is placed from its own time, so rounding does not add up. With 2500 ms
            // over a width of 1000, the tick at 1000 ms lies at 400 plus half the scale.
            const std::int32_t x =
                Clamp32(static_cast<std::int64_t>(std::nearbyint(static_cast<double>(t) *
                                                                 static_cast<double>(width) / DurationMs)) +
                        b / 2);
            const std::int32_t length = (i % 10 == 0 ? 12 : 6) * b;
            draw.Line(x, top, x, Clamp32(static_cast<std::int64_t>(top) + length));
        }
    }
    return Clamp32(static_cast<std::int64_t>(top) + 15 * static_cast<std::int64_t>(b));
}

} // namespace vk27
