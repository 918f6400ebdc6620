/*
 * Zooms the view of the attached wave through a stack of remembered views and shows the span
 * between the cursors as time and frequency beside two buttons. Zooming in, to the cursors or
 * about a sample, stores the present view at ZoomDepth and raises the depth before moving the
 * view; zooming out takes levels off again. ViewChanged fits the stack to views set elsewhere.
 * UpdateText skips the label when duration and F0 state are unchanged, so code that wants it
 * written anew resets LastDuration to -1.
 */
#include "ui/ZoomSup.h"

#include "text/Numbers.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenCtl.h"
#include "ui/framework/GenDef.h"

#include <algorithm>

namespace vk27 {
namespace {

constexpr std::int32_t kButtonWidth = 17;
constexpr std::int32_t kHeight = 22;

void ShowControl(TWndHandle control, bool shown)
{
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !control.IsNone())
        adapter->ShowWindow(control, shown);
}

bool IsControlShown(TWndHandle control)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr && !control.IsNone() && adapter->IsWindowVisible(control);
}

} // namespace

TZoomSup::TZoomSup(bool keepButtons) : KeepButtons(keepButtons) {}

void TZoomSup::Attach(IWaveObj* wave)
{
    if (wave == GetWave())
        return;
    // The levels belong to the wave they were zoomed on.
    ZoomDepth = 0;
    TWaveCtrlSup::Attach(wave);
}

void TZoomSup::WindowCreated()
{
    TWaveCtrlSup::WindowCreated();
    Label = CreateReadOnlyEdit(0, 0, 0, kHeight, GetHandle());
    ZoomOutButton = TBitButton::CreateBitButton(0, 0, 0, kButtonWidth, kHeight, GetHandle(), kZoomOut,
                                                CreateControlPicture("ZOOMOUT"));
    ZoomInButton = TBitButton::CreateBitButton(0, 0, 0, kButtonWidth, kHeight, GetHandle(), kZoomIn,
                                               CreateControlPicture("ZOOMIN"));
    Layout();
    ZoomDepth = 0;
    LastDuration = -1.0;
    Refresh();
}

void TZoomSup::Resized()
{
    TWaveCtrlSup::Resized();
    Layout();
}

void TZoomSup::Layout()
{
    // The buttons at the right end, the label in what is left of the width.
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return;
    const TRect client = GetClientRect();
    const std::int32_t width = std::max(0, client.Right - client.Left);
    // For a width of 200 the label gets 166, zoom out starts at 166 and zoom in at 183. Below 34
    // the label has no width and the buttons run off the left edge.
    const std::int32_t buttons = 2 * kButtonWidth;
    if (!Label.IsNone())
        adapter->MoveWindow(Label, 0, 0, std::max(0, width - buttons), kHeight, true);
    if (!ZoomOutButton.IsNone())
        adapter->MoveWindow(ZoomOutButton, width - buttons, 0, kButtonWidth, kHeight, true);
    if (!ZoomInButton.IsNone())
        adapter->MoveWindow(ZoomInButton, width - kButtonWidth, 0, kButtonWidth, kHeight, true);
}

void TZoomSup::CommandFrom(std::int32_t id, TWndHandle)
{
    if (id == kZoomIn)
        ZoomIn();
    else if (id == kZoomOut)
        ZoomOut();
}

bool TZoomSup::IsZoomInShown()
{
    return IsControlShown(ZoomInButton);
}

bool TZoomSup::IsZoomOutShown()
{
    return IsControlShown(ZoomOutButton);
}

void TZoomSup::ZoomIn()
{
    IWaveObj* wave = GetWave();
    if (wave == nullptr || ZoomDepth >= kMaxDepth || wave->GetCount() <= 0)
        return;
    const std::int32_t first = wave->GetViewFirst();
    const std::int32_t last = wave->GetViewLast();
    const std::int32_t c1 = wave->GetCursor1();
    const std::int32_t c2 = wave->GetCursor2();
    // Refused when the cursors have met or crossed, or when they enclose the whole view, where
    // moving to them would narrow nothing.
    if (c1 >= c2 || (first >= c1 && c2 >= last))
        return;
    ZoomFirst[static_cast<std::size_t>(ZoomDepth)] = first;
    ZoomLast[static_cast<std::size_t>(ZoomDepth)] = last;
    // Raised before the view moves: ViewChanged, finding depth 0 on a partial view, would put in a
    // level of its own for the whole wave.
    ++ZoomDepth;
    MoveView(*wave, c1, c2);
}

// Positive steps halve the span, negative ones double it. With view 1000 to 2000 and sample 1250,
// one step in gives span 500 (if kLeastSpan allows it) and first 1250 - 250 * 500 / 1000 = 1125,
// so the sample stays a quarter of the way across. Zooming in stores one level per call, however
// many steps it takes.
void TZoomSup::ZoomAbout(std::int32_t sample, std::int32_t steps)
{
    IWaveObj* wave = GetWave();
    if (wave == nullptr || steps == 0 || wave->GetCount() <= kLeastSpan)
        return;
    const std::int64_t count = wave->GetCount();
    const std::int64_t first = wave->GetViewFirst();
    const std::int64_t last = wave->GetViewLast();
    const std::int64_t span = std::max<std::int64_t>(last - first, 1);
    const std::int64_t at = std::clamp<std::int64_t>(sample, first, last);
    // Held to 30 so that a 32-bit span shifted left still fits into 64 bits.
    const std::int32_t shift = std::min(std::abs(steps), 30);
    std::int64_t newSpan = 0;
    if (steps > 0) {
        if (ZoomDepth >= kMaxDepth || span <= kLeastSpan)
            return;
        newSpan = std::max<std::int64_t>(span >> shift, kLeastSpan);
        ZoomFirst[static_cast<std::size_t>(ZoomDepth)] = static_cast<std::int32_t>(first);
        ZoomLast[static_cast<std::size_t>(ZoomDepth)] = static_cast<std::int32_t>(last);
        ++ZoomDepth;
    } else {
        // A level as wide as the new view, but for the halvings' rounding, is the one it
        // returns to.
        newSpan = span << shift;
        // Three steps in can turn a span of 1001 into 125, and three steps out give 1000. The
        // allowance of 8 lets the stored 1001 match, and its span is restored; a wider level stays
        // for a later call.
        const std::int64_t rounding = std::int64_t{1} << shift;
        while (ZoomDepth > 0) {
            const auto level = static_cast<std::size_t>(ZoomDepth - 1);
            const std::int64_t levelSpan = static_cast<std::int64_t>(ZoomLast[level]) - ZoomFirst[level];
            if (levelSpan > newSpan + rounding)
                break;
            newSpan = std::max(newSpan, levelSpan);
            --ZoomDepth;
        }
        newSpan = std::min(newSpan, count - 1);
    }
    // The sample under the pointer keeps its place across the strip.
    const std::int64_t newFirst =
        std::clamp<std::int64_t>(at - (at - first) * newSpan / span, 0, count - 1 - newSpan);
    MoveView(*wave, static_cast<std::int32_t>(newFirst), static_cast<std::int32_t>(newFirst + newSpan));
}

void TZoomSup::ZoomOut()
{
    // The reference keeps the wave alive through the moves and cursor changes below, whatever
    // their notifications lead to.
    TRef<IWaveObj> wave(GetWave());
    if (!wave)
        return;
    const std::int32_t a = wave->GetViewFirst();
    const std::int32_t b = wave->GetViewLast();
    std::int32_t c = a;
    std::int32_t d = b;
    if (ZoomDepth == 0) {
        if (wave->GetCursor1() != a)
            wave->SetCursor1(a);
        if (wave->GetCursor2() != b)
            wave->SetCursor2(b);
    } else {
        --ZoomDepth;
        const std::int32_t e = ZoomFirst[static_cast<std::size_t>(ZoomDepth)];
        // The wave may have become shorter since: a level of 5000 to 9000 with 4000 samples left
        // ends at 3999, and as its start lies beyond that, the view begins at 0.
        d = std::min(ZoomLast[static_cast<std::size_t>(ZoomDepth)], wave->GetCount() - 1);
        c = e < d ? e : 0;
    }
    // The second move tells every view where the cursors ended up on the restored view.
    MoveView(*wave, c, d);
    // The cursors mark the view just left, so a ZoomIn from here can go back to it.
    wave->SetCursor1(a);
    wave->SetCursor2(b);
    MoveView(*wave, c, d);
}

void TZoomSup::ViewChanged()
{
    if (IWaveObj* wave = GetWave()) {
        const std::int32_t count = wave->GetCount();
        const bool whole = wave->GetViewFirst() <= 0 && wave->GetViewLast() >= count - 1;
        // A view set from elsewhere (a preset, the scroll bar) is one level back to the whole.
        if (ZoomDepth == 0 && !whole) {
            ZoomFirst[0] = 0;
            ZoomLast[0] = count - 1;
            ZoomDepth = 1;
        } else if (ZoomDepth > 0 && whole) {
            ZoomDepth = 0;
        }
    }
    Refresh();
}

void TZoomSup::ClearText()
{
    Text.clear();
    LastF0Shown = false;
    LastDuration = -1.0;
    SetLabel();
}

void TZoomSup::UpdateText()
{
    IWaveObj* wave = GetWave();
    if (wave == nullptr)
        return;
    const std::int32_t first = wave->GetViewFirst();
    const std::int32_t last = wave->GetViewLast();
    const std::int32_t c1 = wave->GetCursor1();
    const std::int32_t c2 = wave->GetCursor2();
    ShowControl(ZoomInButton, KeepButtons || first < c1 || c2 < last);
    ShowControl(ZoomOutButton, KeepButtons || c1 > 0 || c2 < wave->GetCount() - 1);
    // With 80 samples between the cursors and a period of 0.125 the duration is 10 ms, and 1000 /
    // 10 gives 100 Hz. F0 needs both cursors strictly inside the view and a positive duration,
    // which also keeps the division from zero.
    const double g = (static_cast<double>(c2) - c1) * wave->GetSamplePeriod();
    const bool showF0 = first < c1 && c2 < last && g > 0.0;
    if (g == LastDuration && showF0 == LastF0Shown)
        return;
    LastDuration = g;
    LastF0Shown = showF0;
    Text = " t=" + FormatReal(g, 0, 3) + " ms";
    if (showF0)
        Text += "  F0=" + FormatReal(1000.0 / g, 0, 1) + " Hz";
    SetLabel();
}

void TZoomSup::SetLabel()
{
    if (!Label.IsNone())
        SetControlText(Label, Text);
}

} // namespace vk27
