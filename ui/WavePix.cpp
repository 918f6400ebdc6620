/*
 * Divides a sample range into pixel columns, converts both ways between samples and columns, and
 * uses that conversion to let the mouse grab and drag two cursors. SetRange anchors the rounding
 * at a sample, Fill derives the boundary table from anchor and phase, and the lookups read that
 * table. UpdateRange decides whether a new range can reuse the columns by a whole-column shift or
 * needs a fresh anchor. The view class turns a press into a grab and later moves into cursor
 * positions.
 */
#include "ui/WavePix.h"

#include "wave/WaveDef.h"

#include <algorithm>
#include <limits>

namespace vk27 {

namespace {

/// Floor division for a positive divisor.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // Integer division cuts toward zero, so a negative inexact quotient is one too high: -7 / 2
    // gives -3, and the correction makes it -4.
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

std::int32_t Clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

TWavePix::TWavePix()
{
    SetRange(0, 0);
}

std::int32_t TWavePix::StepBoundary(std::int64_t j) const
{
    // Nearest with halves down: ceil((2 j span - W) / 2W). The same numbers as the stepping
    // with an error term, but any column can be asked for, also left of the start.
    const std::int64_t num = 2 * j * Span - W;
    const std::int64_t den = 2 * static_cast<std::int64_t>(W);
    // The ceiling is taken as minus the floor of the negated value. With W 4 and Span 10, column 1
    // lies at 2.5: num is 16, den is 8, and the boundary is Base + 2.
    return Clamp32(Base + -FloorDiv(-num, den));
}

void TWavePix::Fill()
{
    for (std::int32_t i = 0; i <= W; ++i)
        Boundaries[static_cast<std::size_t>(i)] = StepBoundary(Phase + i);
}

void TWavePix::SetRange(std::int32_t start, std::int32_t end)
{
    RangeStart = start;
    RangeEnd = end;
    Base = start;
    Phase = 0;
    // A reversed range would step backwards; it shows as an empty one.
    Span = Clamp32(std::max<std::int64_t>(0, static_cast<std::int64_t>(end) - start));
    Fill();
}

void TWavePix::ShiftColumns(std::int32_t k)
{
    // StepBoundary depends only on Phase + i, so after k = -3 column 0 gets exactly the boundary
    // column 3 had, and columns already computed still match after scrolling.
    Phase -= k;
    Fill();
}

void TWavePix::SetColumnCount(std::int32_t n)
{
    if (n > kMaxColumns)
        n = kMaxColumns;
    if (n <= 0)
        n = 1024;
    if (n == W)
        return;
    W = n;
    SetRange(RangeStart, RangeEnd);
}

void TWavePix::UpdateRange(std::int32_t total, std::int32_t start, std::int32_t end, bool& changed,
                           bool& redraw, std::int32_t& shift)
{
    changed = false;
    redraw = false;
    shift = 0;
    const std::int64_t span = static_cast<std::int64_t>(end) - start;
    // The move is measured from the map's own first boundary, not from the last requested start,
    // so forward moves smaller than a column add up until one is crossed.
    const std::int32_t first = Boundaries[0];
    const std::int32_t last = Boundaries[static_cast<std::size_t>(W)];
    if (span != static_cast<std::int64_t>(last) - first || start >= last || end <= first ||
        (start == first && !IsAligned())) {
        redraw = true;
        changed = start != first || end != last;
    } else if (start > first) {
        const std::int32_t c = ColumnOf(start);
        shift = -c;
        const std::int32_t bc = SampleAt(c);
        redraw = (end >= total - 1 && start > bc) || static_cast<std::int64_t>(bc) + span >= total;
    } else if (end < last) {
        const std::int32_t c = ColumnOf(end);
        shift = W - c;
        const std::int32_t bc = SampleAt(c);
        redraw = (start <= 0 && end < bc) || static_cast<std::int64_t>(bc) + start - end < 0;
    }
    if (redraw) {
        SetRange(start, end);
        return;
    }
    if (shift != 0) {
        RangeStart = start;
        RangeEnd = end;
        ShiftColumns(shift);
        changed = true;
    }
}

std::int32_t TWavePix::ColumnOf(std::int32_t sample) const
{
    if (sample >= Boundaries[static_cast<std::size_t>(W)])
        return W;
    if (sample < Boundaries[0])
        return -1;
    // Last column whose boundary is at or before the sample.
    const auto begin = Boundaries.begin();
    const auto it = std::upper_bound(begin, begin + W + 1, sample);
    const std::int32_t lastCol = static_cast<std::int32_t>(it - begin) - 1;
    if (Span >= W)
        return lastCol;
    // Several columns share the sample: the middle of their run.
    const auto lo = std::lower_bound(begin, begin + W + 1, sample);
    const std::int32_t firstCol = static_cast<std::int32_t>(lo - begin);
    if (firstCol == 0)
        return 0;
    // With 8 columns over 2 samples the boundaries are 0 0 0 1 1 1 1 2 2; sample 1 fills columns 3
    // to 6 and answers 4.
    return (firstCol + lastCol) / 2;
}

std::int32_t TWavePix::SampleAt(std::int32_t column) const
{
    if (column < 0 || column > W)
        return 0;
    return Boundaries[static_cast<std::size_t>(column)];
}

bool TWavePixView::NearInitial(IWaveObj& wave, std::int32_t x) const
{
    const std::int32_t w = ColumnCount();
    const std::int32_t ci = ColumnOf(wave.GetCursor1());
    const std::int32_t cf = ColumnOf(wave.GetCursor2());
    if (x < 0 || x >= w || ci <= 0 || ci >= w)
        return false;
    const std::int32_t d = x - ci;
    // The reach toward the other cursor ends halfway between them. With cursors at columns 100 and
    // 110, this accepts 88 to 105 and NearFinal 105 to 122; CursorMouseDown asks here first, so
    // 105 grabs the initial one.
    return d >= -12 && d <= std::min((cf - ci) / 2, 8);
}

bool TWavePixView::NearFinal(IWaveObj& wave, std::int32_t x) const
{
    const std::int32_t w = ColumnCount();
    const std::int32_t ci = ColumnOf(wave.GetCursor1());
    const std::int32_t cf = ColumnOf(wave.GetCursor2());
    if (x < 0 || x >= w || cf <= 0 || cf >= w)
        return false;
    const std::int32_t d = x - cf;
    return d >= -std::min((cf - ci) / 2, 8) && d < 13;
}

void TWavePixView::PlaceInitial(IWaveObj& wave, std::int32_t x) const
{
    if (x < 0 || x >= ColumnCount())
        x = 0;
    wave.SetCursor1(SampleAt(x));
}

void TWavePixView::PlaceFinal(IWaveObj& wave, std::int32_t x) const
{
    if (x <= 0 || x > ColumnCount())
        x = ColumnCount();
    wave.SetCursor2(SampleAt(x));
}

void TWavePixView::CursorMouseDown(IWaveObj& wave, std::int32_t x)
{
    GrabOffset = 0;
    GrabbedInitial = NearInitial(wave, x);
    GrabbedFinal = !GrabbedInitial && NearFinal(wave, x);
    if (GrabbedInitial) {
        // The offset keeps the cursor from jumping to the pointer: cursor at column 100, press at
        // 96, offset 4, and a move to 120 places it at 124.
        GrabOffset = ColumnOf(wave.GetCursor1()) - x;
        wave.SetCursor1(wave.GetCursor1());
        return;
    }
    if (GrabbedFinal) {
        GrabOffset = ColumnOf(wave.GetCursor2()) - x;
        wave.SetCursor2(wave.GetCursor2());
        return;
    }
    const std::int32_t w = ColumnCount();
    const std::int32_t ci = ColumnOf(wave.GetCursor1());
    const std::int32_t cf = ColumnOf(wave.GetCursor2());
    const bool finalOutside = cf <= 0 || cf >= w;
    const bool initialOutside = ci <= 0 || ci >= w;
    // When both cursors are outside, AllowOutside decides which one the press brings in: the final
    // one if it is false, the initial one if true.
    if (!AllowOutside && finalOutside) {
        PlaceFinal(wave, x);
        GrabbedFinal = NearFinal(wave, x);
    } else if (initialOutside) {
        PlaceInitial(wave, x);
        GrabbedInitial = NearInitial(wave, x);
    } else if (finalOutside) {
        PlaceFinal(wave, x);
        GrabbedFinal = NearFinal(wave, x);
    }
}

void TWavePixView::CursorMouseMove(IWaveObj& wave, std::int32_t x)
{
    if (GrabbedInitial)
        PlaceInitial(wave, x + GrabOffset);
    else if (GrabbedFinal)
        PlaceFinal(wave, x + GrabOffset);
}

} // namespace vk27
