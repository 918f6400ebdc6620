// The appearance of a wave plot's strip and its column data: the vertical mapping, the
// background with grid, zero row, reference level and marked intervals, the min/max columns in
// the ring bitmap, the cursors and the marker of the data end, and the strip for printing.
#pragma once

#include "ui/WaveBase.h"
#include "ui/framework/GenClss.h"
#include "wave/CurList.h"

#include <array>
#include <cstdint>
#include <string>

namespace vk27 {

/// The vertical mapping of a strip (see TWaveDraw::SetupScale); every product is 64-bit and
/// clamped, so that outside ranges and levels cannot overflow the rows.
struct TStripScale {
    std::int32_t S = 1;          // fixed-point divisor 2^(ScaleExp + 2)
    std::int32_t H1 = 0;         // strip height - 1
    std::int32_t Zero = 0;       // row of physical zero x S
    std::int32_t OffsetZero = 0; // row of count 0 x S
    std::int32_t RefRow = -1;
    std::int32_t TopRow = 0;
    std::int32_t BottomRow = 0;
    float GridStep = 0.0f; // grid spacing x S, 0 without a grid

    /// The row of a count.
    std::int32_t RowOf(std::int32_t count) const;
};

/// The mapping for a strip of height rows: scale exponent (3..14), image resolution in bits,
/// |range| (0 is taken as 1), offset, pan in 16-bit counts, grid spacing and reference level
/// (refOn false: none), all physical.
TStripScale MakeStripScale(std::int32_t height, std::int32_t scaleExp, std::int32_t resolutionBits,
                           double range, double offset, std::int32_t pan16, double yTic, bool refOn,
                           double refLevel);

/// Where a strip's texts go: the readout text at the left, the channel's label at the right.
struct TStripTexts {
    bool Readout = false;
    bool Label = false;
    std::int32_t LabelX = 0;
};

/// The texts that fit a strip of width x height: none when a line of text is taller than the
/// strip, and the label only where it clears the readout text; what does not fit is left out
/// rather than drawn over another text or cut off by the strip's edge.
TStripTexts PlaceStripTexts(std::int32_t width, std::int32_t height, std::int32_t textHeight,
                            std::int32_t readoutWidth, std::int32_t labelWidth);

class TWaveDraw : public TWaveBase {
public:
    /// Columns of a cursor's flag.
    static constexpr std::int32_t kFlagWidth = 10;
    /// The count that stands for a missing value in a channel named "F0".
    static constexpr std::int32_t kMissingF0 = -32768;

    /// Marked intervals drawn with the selection brush (nil: the channel's attachment when that
    /// is a cursor list). Counted.
    void SetCursorList(ICurList* list);
    /// Every how many grid lines a major one (below 2: none).
    void SetMajorEvery(std::int32_t every);

    /// The bitmap's ring of columns, then the readout and label texts, the marker and the
    /// cursors over it.
    void Paint(TWndDraw& draw, const TRect& rect) override;

    /// The vertical mapping from the channel's settings; the background must be drawn again.
    void SetupScale();
    /// The background of screen columns from..to - 1 into the bitmap.
    void DrawBackground(std::int32_t from, std::int32_t to);
    /// The computed columns among from..to - 1 into the bitmap (background first where needed).
    void DrawColumns(std::int32_t from, std::int32_t to);
    /// Marks the columns from..to - 1 that lie in an interval of list (nil: none).
    void MarkSelection(ICurList* list, std::int32_t from, std::int32_t to);

    /// The strip for copying and printing at integer scale (below 1 is 1), without background:
    /// grid, reference line, marked runs, columns as one shape, marker and cursors. Returns
    /// top + scale x StripHeight.
    std::int32_t DrawStrip(TWndDraw& draw, std::int32_t top, std::int32_t scale);
    /// The time axis under a strip: ticks every 100 ms, a long one every second. Returns
    /// top + 15 x scale.
    std::int32_t DrawTimeAxis(TWndDraw& draw, std::int32_t top, std::int32_t scale);

    // What the tests and the main window read.
    std::int32_t GetComputedColumns() const { return ComputedColumns; }
    /// Column values by screen column.
    std::int32_t GetColumnMin(std::int32_t c) const { return ColumnMin[BitmapColumn(c)]; }
    std::int32_t GetColumnMax(std::int32_t c) const { return ColumnMax[BitmapColumn(c)]; }
    bool IsSelected(std::int32_t c) const { return Selected[BitmapColumn(c)]; }
    std::int32_t GetInitialColumn() const { return InitialColumn; }
    std::int32_t GetFinalColumn() const { return FinalColumn; }
    std::int32_t GetMarkerColumn() const { return MarkerColumn; }
    std::int32_t GetDurationMs() const { return DurationMs; }
    const TStripScale& GetScale() const { return Scale; }
    const std::string& GetLabelText() const { return LabelText; }
    bool HasCursorFlags() const { return CursorFlags; }

protected:
    ~TWaveDraw() = default;

    /// The marked intervals: the list set, else the channel's attachment when a cursor list.
    ICurList* MarkList() const;
    /// Marks, draws the background of and invalidates columns from..to - 1 (computed again later).
    void RedrawBackground(std::int32_t from, std::int32_t to);
    /// Paints again the old and new columns of the cursors and the marker that moved.
    void RepaintMarks(std::int32_t initialWas, std::int32_t finalWas, std::int32_t markerWas);
    /// The columns of the cursors and the data end from the channel (-1: none).
    void UpdateCursorColumns();
    /// The shown span in milliseconds, for printouts.
    void UpdateDuration();

    // Per bitmap column; the columns 0..ComputedColumns - 1 hold valid values.
    std::array<std::int32_t, kMaxWidth> ColumnMin{};
    std::array<std::int32_t, kMaxWidth> ColumnMax{};
    std::int32_t ComputedColumns = 0;
    std::int32_t MarkerColumn = -1;
    std::int32_t InitialColumn = -1;
    std::int32_t FinalColumn = -1;
    /// The channel is not named "F0", where -32768 stands for a missing value.
    bool NotF0 = true;

private:
    /// Background or columns of one unwrapped run of bitmap columns.
    void DrawBackgroundPart(TWndDraw& draw, std::int32_t x0, std::int32_t x1);
    void DrawColumnsPart(TWndDraw& draw, std::int32_t from, std::int32_t to);
    void DrawCursorsAndMarker(TWndDraw& draw);
    void UpdateLabel();

    TRef<ICurList> CursorList;
    std::string LabelText;
    TWndBitmap Bitmap;
    TStripScale Scale;
    TColour TraceColour = vk27::RGB(0, 128, 0);
    TColour SelectColour = vk27::RGB(160, 160, 164);
    std::array<bool, kMaxWidth> Selected{};
    bool CursorFlags = true;
    std::int32_t MajorEvery = 0;
    std::int32_t StripWidth = 0;
    std::int32_t StripHeight = 0;
    std::int32_t DrawnColumns = 0;
    std::int32_t DurationMs = 0;
};

} // namespace vk27
