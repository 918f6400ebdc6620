/*
 * Shows the time of the selected cursor and moves that cursor with a horizontal up-down working in
 * pixel columns. Selected drives everything: -1 after creation or ClearText, 0 after a view
 * change, 1 for the initial and 2 for the final cursor. CursorChanged alone sets it to 1 or 2 and
 * brings the buttons and up-down into line. In the other direction, HorizontalScroll passes a
 * column to SpinMoved, and PlaceCursor turns it into a sample and sets it on the wave object.
 */
#include "ui/CursorSup.h"

#include "text/Numbers.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenCtl.h"
#include "ui/framework/GenDef.h"

#include <algorithm>

namespace vk27 {
namespace {

constexpr std::int32_t kHeight = 22;
constexpr std::int32_t kControlsWidth = 60;
constexpr std::int32_t kSpinWidth = 32;

// Gives 0 without an adapter or window, so a button that was not made reads as unchecked.
std::int64_t Send(TWndHandle window, std::uint32_t id, std::uint64_t wParam)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr && !window.IsNone() ? adapter->SendMessage(window, id, wParam, 0) : 0;
}

} // namespace

void TCursorSup::WindowCreated()
{
    TWaveCtrlSup::WindowCreated();
    Selected = -1;
    const TRect client = GetClientRect();
    const std::int32_t width = std::max(0, client.Right - client.Left);
    // The label takes what the controls leave. In a client width of 300 it gets 240, the buttons
    // stand at 240 and 254, and the up-down fills 268 to 300.
    Label = CreateReadOnlyEdit(0, 0, std::max(0, width - kControlsWidth), kHeight, GetHandle());
    InitialButton =
        TBitButton::CreateBitButton(kBitButtonLatching, width - kControlsWidth, 1, 14, 21, GetHandle(),
                                    kInitialButton, CreateControlPicture("INITLCURSOR"));
    FinalButton = TBitButton::CreateBitButton(kBitButtonLatching, width - kControlsWidth + 14, 1, 14, 21,
                                              GetHandle(), kFinalButton, CreateControlPicture("FINALCURSOR"));
    SpinPos = 0;
    SpinMax = 0;
    if (TUpDown* spin = TUpDown::Make(UDS_HORZ, width - kSpinWidth, 0, kSpinWidth, kHeight, GetHandle(), {},
                                      SpinMax, 0, 0))
        Spin = spin->GetHandle();
    EnableControl(Spin, false);
    Refresh();
}

void TCursorSup::CommandFrom(std::int32_t id, TWndHandle)
{
    if (id == kInitialButton)
        SelectInitial();
    else if (id == kFinalButton)
        SelectFinal();
}

bool TCursorSup::IsInitialChecked() const
{
    return Send(InitialButton, BM_GETCHECK, 0) == BST_CHECKED;
}

bool TCursorSup::IsFinalChecked() const
{
    return Send(FinalButton, BM_GETCHECK, 0) == BST_CHECKED;
}

void TCursorSup::SetButton(TWndHandle button, bool checked)
{
    Send(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

void TCursorSup::SelectInitial()
{
    // Writes the cursor's own value back: the position stays, and Selected is not touched here but
    // in CursorChanged.
    if (IWaveObj* wave = GetWave())
        wave->SetCursor1(wave->GetCursor1());
}

void TCursorSup::SelectFinal()
{
    if (IWaveObj* wave = GetWave())
        wave->SetCursor2(wave->GetCursor2());
}

void TCursorSup::SetSpinPosition(std::int32_t column)
{
    // SpinPos is kept even without an up-down window, so NudgeCursor can still count from it. The
    // inner max keeps the clamp's bounds in order.
    SpinPos = std::clamp(column, 0, std::max(SpinMax, 0));
    if (!Spin.IsNone())
        SetSpinPos(Spin, SpinPos);
}

void TCursorSup::UpdateSpinRange()
{
    IWaveObj* wave = GetWave();
    if (wave == nullptr)
        return;
    SpinMax = wave->GetPixelCount();
    if (!Spin.IsNone())
        SetSpinRange(Spin, 0, SpinMax);
    if (Selected == 1)
        SetSpinPosition(wave->SampleToPixel(wave->GetCursor1()));
    else if (Selected == 2)
        SetSpinPosition(wave->SampleToPixel(wave->GetCursor2()));
    else
        Refresh();
}

void TCursorSup::ImageChanged(bool)
{
    ViewChanged();
}

void TCursorSup::ViewChanged()
{
    // Deselects either cursor and turns -1 into 0 as well, so the UpdateSpinRange call below takes
    // its Refresh branch.
    if (Selected != 0) {
        SetButton(InitialButton, false);
        SetButton(FinalButton, false);
        EnableControl(Spin, false);
        Selected = 0;
    }
    UpdateSpinRange();
}

void TCursorSup::Cursor1Changed()
{
    CursorChanged(1);
}

void TCursorSup::Cursor2Changed()
{
    CursorChanged(2);
}

void TCursorSup::CursorChanged(std::int32_t cursor)
{
    IWaveObj* wave = GetWave();
    if (wave == nullptr)
        return;
    if (Selected == 0)
        EnableControl(Spin, true);
    SetSpinPosition(wave->SampleToPixel(cursor == 1 ? wave->GetCursor1() : wave->GetCursor2()));
    // 3 - cursor is the other cursor: 2 for 1 and 1 for 2.
    if (Selected == 3 - cursor)
        SetButton(cursor == 1 ? FinalButton : InitialButton, false);
    // Repeated moves of the cursor already selected need no button change and only ask for a later
    // refresh.
    if (Selected == cursor) {
        RefreshLater();
        return;
    }
    // Set before Refresh because UpdateText chooses the cursor to show by Selected.
    Selected = cursor;
    SetButton(cursor == 1 ? InitialButton : FinalButton, true);
    Refresh();
}

void TCursorSup::HorizontalScroll(std::int32_t code, std::int32_t position, TWndHandle)
{
    if (code != static_cast<std::int32_t>(SB_THUMBPOSITION))
        return;
    SpinPos = position;
    SpinMoved(position);
}

void TCursorSup::NudgeCursor(std::int32_t delta)
{
    // Added in 64 bits so a large delta cannot overflow before the clamp. The result then takes
    // the same route as a step of the up-down.
    SetSpinPosition(static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(SpinPos) + delta, 0, std::max(SpinMax, 0))));
    HorizontalScroll(static_cast<std::int32_t>(SB_THUMBPOSITION), SpinPos, Spin);
}

void TCursorSup::SpinMoved(std::int32_t column)
{
    TRef<IWaveObj> wave(GetWave());
    if (!wave)
        return;
    const std::int32_t w = wave->GetPixelCount();
    const std::int32_t col1 = wave->SampleToPixel(wave->GetCursor1());
    const std::int32_t col2 = wave->SampleToPixel(wave->GetCursor2());
    if (Selected == 1) {
        // Left of column 0 the initial cursor wraps round to just left of the final one.
        if (column == 0 && col1 == 0 && col2 > 0) {
            column = col2 - 1;
            // Moves the up-down along, so its next step starts from the wrapped column.
            SetSpinPosition(column);
        }
        PlaceCursor(*wave, 1, column);
    } else if (Selected == 2) {
        // The mirror case: at the right edge the final cursor wraps to just right of the initial
        // one. With w 500 and col1 120 it goes to column 121; if col1 is at w too, there is no
        // room and no wrap.
        if (column == w && col2 == w && col1 < w) {
            column = col1 + 1;
            SetSpinPosition(column);
        }
        PlaceCursor(*wave, 2, column);
    }
}

void TCursorSup::PlaceCursor(IWaveObj& wave, std::int32_t cursor, std::int32_t column)
{
    const std::int32_t w = wave.GetPixelCount();
    column = std::clamp(column, 0, std::max(w, 0));
    const std::int32_t first = wave.GetViewFirst();
    const std::int32_t last = wave.GetViewLast();
    std::int64_t sample = 0;
    // With samples 0 to 100 over 500 columns, a sample is 5 columns wide, so converting a
    // one-column step directly could give the same sample again. Instead the column difference
    // counts as samples: from sample 40 at column 200, column 201 gives 41.
    if (static_cast<std::int64_t>(last) - first < w) {
        // Several columns per sample: a step of the up-down moves one sample, and a cursor
        // stepped onto the other's neighbour column stops one sample short of it.
        const std::int32_t own = cursor == 1 ? wave.GetCursor1() : wave.GetCursor2();
        const std::int32_t other = cursor == 1 ? wave.GetCursor2() : wave.GetCursor1();
        const std::int32_t toward = cursor == 1 ? 1 : -1; // from this cursor to the other
        // The neighbour case also serves the wrap in SpinMoved. With the final cursor on sample 60
        // at column 300, the initial one wraps to column 299 and lands on sample 59; counted as a
        // difference, the jump from column 0 would mean 299 samples.
        sample = wave.SampleToPixel(other) == column + toward
                     ? static_cast<std::int64_t>(other) - toward
                     : static_cast<std::int64_t>(own) + column - wave.SampleToPixel(own);
        // Keeps the cursor inside the visible stretch.
        sample = std::clamp<std::int64_t>(sample, first, last);
    } else {
        sample = wave.PixelToSample(column);
    }
    if (cursor == 1)
        wave.SetCursor1(static_cast<std::int32_t>(sample));
    else
        wave.SetCursor2(static_cast<std::int32_t>(sample));
}

void TCursorSup::ClearText()
{
    Text.clear();
    // With neither cursor selected, a later UpdateText shows the prompt instead of a time.
    Selected = -1;
    SetLabel();
}

void TCursorSup::UpdateText()
{
    IWaveObj* wave = GetWave();
    if (wave == nullptr)
        return;
    if (Selected == 1 || Selected == 2) {
        const std::int32_t sample = Selected == 1 ? wave->GetCursor1() : wave->GetCursor2();
        // With a sample period of 0.1, sample 250 reads 25.000 ms.
        Text = FormatReal(sample * wave->GetSamplePeriod(), 0, 3) + " ms";
    } else {
        Text = " Select cursor --->";
    }
    SetLabel();
}

void TCursorSup::SetLabel()
{
    if (!Label.IsNone())
        SetControlText(Label, Text);
}

} // namespace vk27
