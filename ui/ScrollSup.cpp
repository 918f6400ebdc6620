/*
 * Draws a horizontal scroll bar and ties its thumb to the range of samples the attached wave
 * shows. Held arrows, thumb drags and ScrollColumns compute a new first sample and hand it to
 * MoveView with the span unchanged; none of them moves the thumb. UpdateThumb recomputes the thumb
 * from the wave, called by the layout and the wave notifications. A press on an arrow starts a
 * repeat whose RepeatStep turns elapsed time into columns; leaving the arrow, releasing the button
 * or losing the wave stops it.
 */
#include "ui/ScrollSup.h"

#include "ui/framework/GenDef.h"

#include <algorithm>
#include <cmath>

namespace vk27 {
namespace {

constexpr TColour kHighlight = RGB(255, 255, 255);
constexpr TColour kShadow = RGB(128, 128, 128);
constexpr TColour kDark = RGB(0, 0, 0);

/// a x b / c rounded to the nearest, halves away from zero; c must not be 0.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c)
{
    // The sign goes to the numerator so that c / 2 can be added before the truncating division: 7
    // x 1 / 2 gives (7 + 1) / 2 = 4, and -7 x 1 / 2 gives -4.
    if (c < 0) {
        a = -a;
        c = -c;
    }
    const std::int64_t product = a * b;
    return product >= 0 ? (product + c / 2) / c : -((-product + c / 2) / c);
}

bool Contains(const TRect& rect, std::int32_t x, std::int32_t y)
{
    // Right and Bottom lie outside, so where arrow and thumb touch, a pixel belongs to only one of
    // them.
    return x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
}

std::int32_t ToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

/// A raised frame, or a sunken one while pushed, filled with the button face.
void DrawFrame(TWndDraw& draw, const TRect& rect, bool pushed)
{
    draw.FillRect(rect, TBrush{kButtonFaceColour});
    if (rect.IsEmpty())
        return;
    const std::int32_t right = rect.Right - 1, bottom = rect.Bottom - 1;
    draw.SetPen(1, pushed ? kShadow : kHighlight);
    draw.Line(rect.Left, rect.Top, right, rect.Top);
    draw.Line(rect.Left, rect.Top, rect.Left, bottom);
    draw.SetPen(1, pushed ? kHighlight : kDark);
    draw.Line(rect.Left, bottom, right + 1, bottom);
    draw.Line(right, rect.Top, right, bottom);
}

/// A filled triangle pointing left or right in rect, one column at a time.
void DrawArrow(TWndDraw& draw, const TRect& rect, bool left, bool pushed)
{
    const std::int32_t width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
    // A 16 x 22 arrow gives 16 / 3 = 5 columns. Column 0 is the tip and each further one reaches a
    // pixel more up and down; unpushed, the left arrow runs from cx - 2 to cx + 2.
    const std::int32_t size = std::max(1, std::min(width, height) / 3);
    // A pushed arrow moves one pixel down and right, as the frame sinks.
    const std::int32_t shift = pushed ? 1 : 0;
    const std::int32_t cx = rect.Left + width / 2 + shift, cy = rect.Top + height / 2 + shift;
    draw.SetPen(1, kDark);
    for (std::int32_t i = 0; i < size; ++i) {
        const std::int32_t x = left ? cx - size / 2 + i : cx + size / 2 - i;
        draw.Line(x, cy - i, x, cy + i + 1);
    }
}

} // namespace

TScrollSup::TScrollSup(bool keepShown, IPerfCounter& counter, IFrameSource* frames)
    : KeepShown(keepShown), Counter(counter), Sync(counter, frames)
{
    // The millisecond clock here is steady_clock, already finer than a millisecond: there is no
    // timer resolution to raise.
    Sync.Create();
}

TScrollSup::~TScrollSup()
{
    StopRepeat();
}

void TScrollSup::SetUpdList(TUpdList* list)
{
    // The running entry sits on the old list. A held arrow resumes on the new one only when the
    // pointer leaves and re-enters it or it is pressed again.
    StopRepeat();
    UpdList = list;
}

bool TScrollSup::IsRepeating() const
{
    return Repeating;
}

void TScrollSup::WindowCreated()
{
    TViewSup::WindowCreated();
    Layout();
}

void TScrollSup::Resized()
{
    Layout();
}

void TScrollSup::LayoutRects()
{
    const TRect client = GetClientRect();
    const std::int32_t right = std::max(client.Left, client.Right);
    // In a client area narrower than two arrows they overlap instead of reaching outside. The
    // thumb gets a provisional place, which stays when UpdateThumb has nothing to compute.
    LeftArrow = {client.Left, client.Top, std::min(client.Left + kArrowWidth, right), client.Bottom};
    RightArrow = {std::max(client.Left, right - kArrowWidth), client.Top, right, client.Bottom};
    Thumb = {kArrowWidth, client.Top, 2 * kArrowWidth, client.Bottom};
    InvalidateAll();
}

void TScrollSup::Layout()
{
    LayoutRects();
    UpdateThumb();
}

void TScrollSup::UpdateThumb()
{
    IWaveObj* wave = GetWave();
    const std::int64_t count = wave != nullptr ? wave->GetCount() : 0;
    const std::int64_t first = wave != nullptr ? wave->GetViewFirst() : 0;
    const std::int64_t last = wave != nullptr ? wave->GetViewLast() : 0;
    // When the view covers the whole wave, such as 0..999 of 1000 samples, arrows and thumb go
    // unless KeepShown is set; they return once a sample is hidden on either side.
    if (Shown && (wave == nullptr || (first == 0 && last == count - 1))) {
        Shown = KeepShown || wave == nullptr;
        LayoutRects();
    } else if (!Shown && (first > 0 || last < count - 1)) {
        Shown = true;
        LayoutRects();
    }
    // Nothing to divide by (an empty wave, or nothing hidden): the thumb stays as it is.
    const std::int64_t hidden = count + first - last - 1;
    if (wave == nullptr || count <= 0 || hidden <= 0)
        return;
    const std::int64_t track = RightArrow.Left - LeftArrow.Right;
    // With a track of 200 from x 16, 1000 samples and 250..499 in view, the thumb is 200 * 250 /
    // 1000 = 50 wide. 750 samples are hidden, so left is 16 + 150 * 250 / 750 = 66; at first = 750
    // the thumb ends exactly at the right arrow.
    const std::int64_t length = std::max<std::int64_t>(MulDiv(track, last - first + 1, count), kMinThumb);
    const std::int64_t left = LeftArrow.Right + MulDiv(track - length, first, hidden);
    const TRect thumb{ToInt32(left), Thumb.Top, ToInt32(left + length), Thumb.Bottom};
    if (thumb.Left == Thumb.Left && thumb.Right == Thumb.Right)
        return;
    // The strips the thumb leaves, and the thumb where it now is.
    if (thumb.Left > Thumb.Left)
        InvalidateRect({Thumb.Left, Thumb.Top, std::min(thumb.Left, Thumb.Right), Thumb.Bottom});
    if (thumb.Right < Thumb.Right)
        InvalidateRect({std::max(thumb.Right, Thumb.Left), Thumb.Top, Thumb.Right, Thumb.Bottom});
    Thumb = thumb;
    if (Shown)
        InvalidateRect(Thumb);
    PaintNow();
}

void TScrollSup::PaintNow()
{
    if (TGenWndSup* window = GetWindow())
        window->UpdateNow();
}

void TScrollSup::Paint(TWndDraw& draw, const TRect&)
{
    draw.FillRect(GetClientRect(), TBrush{kButtonFaceColour});
    if (!Shown)
        return;
    DrawFrame(draw, LeftArrow, LeftState);
    DrawArrow(draw, LeftArrow, true, LeftState);
    DrawFrame(draw, RightArrow, RightState);
    DrawArrow(draw, RightArrow, false, RightState);
    if (Thumb.Right > Thumb.Left)
        DrawFrame(draw, Thumb, false);
}

void TScrollSup::MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind)
{
    if (kind == 1)
        Press(x, y);
    else
        TViewSup::MouseButton(x, y, kind);
}

void TScrollSup::Press(std::int32_t x, std::int32_t y)
{
    // Busy lasts from the press to MouseReleased, so a second press in between is ignored.
    if (!Shown || Busy)
        return;
    Busy = true;
    if (Contains(LeftArrow, x, y)) {
        // LeftHeld marks the arrow that owns the press until release; LeftState follows the
        // pointer and drops while it is off the arrow.
        LeftState = LeftHeld = true;
        InvalidateRect(LeftArrow);
        StartRepeat();
    } else if (Contains(RightArrow, x, y)) {
        RightState = RightHeld = true;
        InvalidateRect(RightArrow);
        StartRepeat();
    } else if (Contains(Thumb, x, y)) {
        ThumbDragging = true;
        // Grabbing a thumb whose left is 66 at x 80 stores -14, so a pointer at 100 asks for a
        // left edge of 86.
        DragOffset = Thumb.Left - x;
    }
}

void TScrollSup::StartRepeat()
{
    Sync.Resync();
    LastTime = NowMs();
    StepState = -2;
    Carry = 0.0f;
    Repeating = true;
    if (UpdList == nullptr)
        return;
    Repeat = std::make_unique<TRepeat>(*this);
    Repeat->AddTo(*UpdList, 0);
}

void TScrollSup::StopRepeat()
{
    Repeating = false;
    Repeat.reset();
}

void TScrollSup::MouseDrag(std::int32_t x, std::int32_t y)
{
    // Sliding back onto the arrow starts with a new LastTime, so time spent outside is not
    // scrolled.
    if (LeftHeld || RightHeld) {
        const TRect& arrow = LeftHeld ? LeftArrow : RightArrow;
        bool& state = LeftHeld ? LeftState : RightState;
        const bool inside = Contains(arrow, x, y);
        if (state && !inside) {
            StopRepeat();
            state = false;
            InvalidateRect(arrow);
        } else if (!state && inside) {
            state = true;
            InvalidateRect(arrow);
            StartRepeat();
        }
    }
    if (ThumbDragging)
        DragThumb(x);
}

void TScrollSup::DragThumb(std::int32_t x)
{
    IWaveObj* wave = GetWave();
    if (wave == nullptr)
        return;
    const std::int64_t thumbWidth = Thumb.Right - Thumb.Left;
    const std::int64_t at = static_cast<std::int64_t>(x) + DragOffset;
    const std::int64_t b =
        at < LeftArrow.Right ? LeftArrow.Right : std::min<std::int64_t>(at, RightArrow.Left - thumbWidth);
    if (b == Thumb.Left)
        return;
    // A thumb that fills its track has nowhere to go: the view stays.
    const std::int64_t travel = RightArrow.Left - LeftArrow.Right - thumbWidth;
    if (travel <= 0)
        return;
    const std::int64_t viewFirst = wave->GetViewFirst();
    const std::int64_t viewLast = wave->GetViewLast();
    // Inverse of the position in UpdateThumb: with 750 hidden samples and a travel of 150, a thumb
    // 75 pixels into the track means first = 750 * 75 / 150 = 375.
    const std::int64_t first =
        MulDiv(wave->GetCount() + viewFirst - viewLast - 1, b - LeftArrow.Right, travel);
    if (first != viewFirst)
        MoveView(*wave, ToInt32(first), ToInt32(first + viewLast - viewFirst));
}

void TScrollSup::MouseReleased()
{
    Busy = false;
    if (LeftState || RightState) {
        StopRepeat();
        InvalidateRect(LeftState ? LeftArrow : RightArrow);
        LeftState = RightState = false;
    }
    LeftHeld = RightHeld = ThumbDragging = false;
}

std::int64_t TScrollSup::NowMs()
{
    const std::int64_t frequency = Counter.Frequency();
    std::int64_t now = 0;
    // Without a reading LastTime is returned, so a step sees no time elapsed.
    if (frequency <= 0 || !Counter.Read(now))
        return LastTime;
    return static_cast<std::int64_t>(static_cast<double>(now) * 1000.0 / static_cast<double>(frequency));
}

void TScrollSup::RepeatStep()
{
    IWaveObj* wave = GetWave();
    if (!Repeating || wave == nullptr || !(LeftState || RightState))
        return;
    Sync.WaitFrame();
    const std::int64_t now = NowMs();
    // 10 ms are 10 / 2.5 = 4 columns, plus the remainder of earlier steps, which is negative after
    // rounding up.
    const float x = static_cast<float>(static_cast<double>(now - LastTime) / kMsPerColumn) + Carry;
    const float rounded = std::nearbyint(x);
    // Less than a column is due: LastTime and Carry stay, so the time adds up until one is.
    if (!(rounded >= 1.0f))
        return;
    // After a stall (a modal box, a slow paint) the time owed may be far more than the view: the
    // step never passes the width, where the scroll arithmetic ends.
    const std::int32_t width = std::max(wave->GetPixelCount(), 1);
    std::int32_t n = rounded >= static_cast<float>(width) ? width : static_cast<std::int32_t>(rounded);
    // A step may exceed the last by one column only: after 2, a due 6 becomes 3, and the other 3
    // go into Carry.
    if (StepState > 0 && n > StepState)
        n = StepState + 1;
    Carry = x - static_cast<float>(n);
    LastTime = now;
    if (LeftState)
        ScrollLeft(n);
    else
        ScrollRight(n);
    // From -2 the first two steps count up to 0 without the growth limit, and the second drops its
    // Carry. The third is not held to it either but records its size, so the limit applies from
    // the fourth on.
    if (StepState < 0) {
        if (++StepState == 0)
            Carry = 0.0f;
    } else {
        StepState = n;
    }
}

void TScrollSup::ScrollColumns(std::int32_t columns)
{
    if (columns < 0)
        ScrollLeft(-columns);
    else if (columns > 0)
        ScrollRight(columns);
}

void TScrollSup::ScrollLeft(std::int32_t columns)
{
    TRef<IWaveObj> wave(GetWave());
    if (!wave)
        return;
    const std::int32_t width = wave->GetPixelCount();
    columns = std::clamp(columns, 0, std::max(width, 0));
    const std::int64_t viewFirst = wave->GetViewFirst();
    const std::int64_t span = static_cast<std::int64_t>(wave->GetViewLast()) - viewFirst;
    // The sample now at column width - columns becomes the last one shown. If the view is
    // 1000..1999 and that column maps to 1980, first becomes 1980 - 999 = 981.
    const std::int64_t last = wave->PixelToSample(width - columns);
    std::int64_t first = last - span;
    if (first < 0)
        first = 0;
    if (first != viewFirst)
        MoveView(*wave, ToInt32(first), ToInt32(first + span));
}

void TScrollSup::ScrollRight(std::int32_t columns)
{
    TRef<IWaveObj> wave(GetWave());
    if (!wave)
        return;
    const std::int64_t viewFirst = wave->GetViewFirst();
    const std::int64_t span = static_cast<std::int64_t>(wave->GetViewLast()) - viewFirst;
    std::int64_t first = wave->PixelToSample(columns);
    std::int64_t last = first + span;
    // Past the end the view is set against the last sample with its span kept: of 2000 samples,
    // 1200..2199 becomes 1000..1999.
    if (last >= wave->GetCount()) {
        last = static_cast<std::int64_t>(wave->GetCount()) - 1;
        first = last - span;
    }
    if (first != viewFirst)
        MoveView(*wave, ToInt32(first), ToInt32(last));
}

void TScrollSup::ImageChanged(bool)
{
    // A repeat begun on the former image must not go on scrolling the new one.
    StopRepeat();
    UpdateThumb();
}

void TScrollSup::Detach()
{
    StopRepeat();
    UpdateThumb();
}

} // namespace vk27
