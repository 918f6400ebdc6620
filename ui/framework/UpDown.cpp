// The up-down control and the spin fields made with it.
#include "ui/framework/UpDown.h"

#include "ui/framework/CtlPaint.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/MsgLoop.h"

#include <algorithm>
#include <vector>

namespace vk27 {
namespace {

// The up-downs that step on the arrow keys of their buddy, by handle: one whose window is gone
// no longer resolves and is dropped at the next key.
std::vector<TWndHandle> gArrowKeyUpDowns;

// Answers 0 when there is no adapter, so GetSpinPos then reads 0.
std::int64_t SendTo(TWndHandle window, std::uint32_t id, std::uint64_t wParam, std::int64_t lParam)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr ? adapter->SendMessage(window, id, wParam, lParam) : 0;
}

// The edit is made first because the up-down takes it as its buddy. It is read-only, so the user
// changes the value through the arrows. When the edit fails, nothing else is made; when only the
// up-down fails, the edit is still returned and upDown stays none.
TWndHandle MakeSpin(std::uint32_t upDownStyle, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, TWndHandle parent, TWndHandle& upDown, std::int32_t upDownWidth,
                    std::int32_t upper, std::int32_t lower, std::int32_t position)
{
    upDown = {};
    const TWndHandle edit = CreateStyledEdit(ES_READONLY | WS_TABSTOP, x, y, width, height, parent, -1);
    if (edit.IsNone())
        return edit;
    const bool horizontal = (upDownStyle & UDS_HORZ) != 0;
    // Horizontal arrows are inset by 2 at top and bottom: an edit at y 10 with height 24 gets
    // arrows at y 12 with height 20.
    const std::int32_t upY = horizontal ? y + 2 : y;
    const std::int32_t upHeight = horizontal ? height - 4 : height;
    if (TUpDown* control = TUpDown::Make(upDownStyle, x + width, upY, upDownWidth, upHeight, parent, edit,
                                         upper, lower, position))
        upDown = control->GetHandle();
    return edit;
}

} // namespace

TUpDown* TUpDown::Make(std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, TWndHandle parent, TWndHandle buddy, std::int32_t upper,
                       std::int32_t lower, std::int32_t position)
{
    // The reference holds the object during creation and lets it go when the window can't be made.
    // The caller gets a plain pointer and must not free it.
    TRef<TUpDown> control(New<TUpDown>());
    control->Style = style;
    control->Buddy = buddy;
    control->Lower = lower;
    control->Upper = upper;
    control->SetUsesOwnDC(true);
    if (!control->Create("", WS_CHILD | WS_VISIBLE, x, y, width, height, parent))
        return nullptr;
    // Comes after the range is set, because SetPos clamps to it. It fills in the buddy's text but
    // sends the parent no scroll message.
    control->SetPos(position);
    if ((style & UDS_ARROWKEYS) != 0) {
        gArrowKeyUpDowns.push_back(control->GetHandle());
        // One handler serves all up-downs by searching the list, so installing it again changes
        // nothing.
        SetFocusKeyHandler(&StepOnArrowKey);
    }
    // The window keeps the object from here on.
    return control.Get();
}

bool TUpDown::StepOnArrowKey(TWndHandle focus, std::uint32_t key)
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || (key != VK_UP && key != VK_DOWN) || focus.IsNone())
        return false;
    // Dropped before the walk, so that the loop asks for the objects of existing windows only.
    std::erase_if(gArrowKeyUpDowns, [adapter](TWndHandle upDown) { return !adapter->IsWindow(upDown); });
    for (const TWndHandle upDown : gArrowKeyUpDowns) {
        auto* control = static_cast<TUpDown*>(static_cast<TGenWnd*>(adapter->GetWindowObject(upDown)));
        if (control == nullptr || !(control->Buddy == focus))
            continue;
        // Returns straight after the step: the parent's scroll handler may create another up-down
        // and so change the list being walked. The key counts as used even at the end of the
        // range, where StepBy does nothing.
        control->StepBy(key == VK_UP);
        return true;
    }
    return false;
}

void TUpDown::SetRange(std::int32_t lower, std::int32_t upper)
{
    Lower = lower;
    Upper = upper;
    // Pulls the position into the new range and shows it: 8 becomes 5 when the range turns into 0
    // to 5. The parent is not told.
    SetPos(Pos);
}

void TUpDown::SetPos(std::int32_t position)
{
    // Upper may be less than Lower, but clamp needs ordered bounds. With Lower 10 and Upper 1,
    // position 12 becomes 10.
    Pos = std::clamp(position, std::min(Lower, Upper), std::max(Lower, Upper));
    ShowInBuddy();
}

bool TUpDown::StepBy(bool up)
{
    // Up means toward Upper, not toward larger numbers: with Lower 10 and Upper 1, a step up takes
    // 5 to 4. At the end the position stays put and does not wrap round.
    const std::int32_t toward = up ? Upper : Lower;
    if (Pos == toward)
        return false;
    Pos += toward > Pos ? 1 : -1;
    // The buddy is updated before the parent is told, so a handler that reads the edit finds the
    // new number.
    ShowInBuddy();
    const std::uint32_t scroll = (Style & UDS_HORZ) != 0 ? WM_HSCROLL : WM_VSCROLL;
    const TWndHandle parent = WindowAdapter() != nullptr ? WindowAdapter()->GetParent(Handle) : TWndHandle{};
    // The position travels in the high word as 16 bits, so -3 arrives as 0xFFFD and the receiver
    // has to restore the sign. lParam tells it which up-down moved.
    SendTo(parent, scroll, MakeWParam(SB_THUMBPOSITION, static_cast<std::uint32_t>(Pos) & 0xFFFFu),
           Handle.Pack());
    return true;
}

void TUpDown::ShowInBuddy()
{
    // Without UDS_SETBUDDYINT the buddy's text is left alone, and the parent has to write it when
    // the scroll message comes.
    if ((Style & UDS_SETBUDDYINT) != 0 && !Buddy.IsNone())
        SetIntText(Buddy, Pos);
}

void TUpDown::Paint()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return;
    adapter->BeginPaint(Handle);
    const TRect client = adapter->GetClientRect(Handle);
    const bool horizontal = (Style & UDS_HORZ) != 0;
    TRect first = client, second = client;
    if (horizontal) {
        // The halves share an edge, and the second takes the odd pixel: a width of 17 splits into
        // 0 to 8 and 8 to 17.
        first.Right = second.Left = client.Left + (client.Right - client.Left) / 2;
    } else {
        first.Bottom = second.Top = client.Top + (client.Bottom - client.Top) / 2;
    }
    DrawFrame(*adapter, Handle, first, false, kButtonFaceColour);
    DrawFrame(*adapter, Handle, second, false, kButtonFaceColour);
    DrawArrow(*adapter, Handle, first, horizontal ? TArrowDirection::Left : TArrowDirection::Up);
    DrawArrow(*adapter, Handle, second, horizontal ? TArrowDirection::Right : TArrowDirection::Down);
    adapter->EndPaint(Handle);
}

void TUpDown::HandleMessage(TMessage& message)
{
    switch (message.Id) {
    case WM_PAINT:
        Paint();
        return;
    case WM_SIZE:
        InvalidateAll();
        return;
    case WM_LBUTTONDOWN: {
        const TPoint at = MousePoint(message.LParam);
        const TRect client = GetClientRect();
        // Up is the upper half, or the right half of horizontal arrows.
        const bool up = (Style & UDS_HORZ) != 0 ? at.X >= (client.Left + client.Right) / 2
                                                : at.Y < (client.Top + client.Bottom) / 2;
        // One press gives one step, with the same limits and the same message to the parent as an
        // arrow key.
        StepBy(up);
        return;
    }
    case UDM_SETBUDDY:
        // The new buddy shows the number at once if the style asks for it. Arrow keys follow too,
        // since StepOnArrowKey compares the focus with Buddy.
        Buddy = TWndHandle::Unpack(message.LParam);
        ShowInBuddy();
        return;
    case UDM_SETRANGE32:
        // The cast restores a negative lower bound: SetSpinRange passes -5 as 0xFFFFFFFB, which
        // becomes -5 again here.
        SetRange(static_cast<std::int32_t>(message.WParam), static_cast<std::int32_t>(message.LParam));
        return;
    case UDM_GETRANGE32:
        message.Result = MakeLParam(Lower, Upper);
        return;
    case UDM_SETPOS32:
        SetPos(static_cast<std::int32_t>(message.LParam));
        return;
    case UDM_GETPOS32:
        // Answers the whole position; GetSpinPos does the narrowing to 16 bits.
        message.Result = Pos;
        return;
    default:
        TGenWnd::HandleMessage(message);
    }
}

// The edit gets no number from the up-down, so the parent can show something else for each
// position, such as a name.
TWndHandle CreateSpin(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      TWndHandle parent, TWndHandle& upDown, std::int32_t upDownWidth, std::int32_t upper,
                      std::int32_t lower, std::int32_t position)
{
    return MakeSpin(UDS_ARROWKEYS, x, y, width, height, parent, upDown, upDownWidth, upper, lower, position);
}

// Here the up-down writes its position into the edit itself, beginning with the initial one.
TWndHandle CreateSpinNumber(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            TWndHandle parent, TWndHandle& upDown, std::int32_t upDownWidth,
                            std::int32_t upper, std::int32_t lower, std::int32_t position)
{
    return MakeSpin(UDS_ARROWKEYS | UDS_SETBUDDYINT, x, y, width, height, parent, upDown, upDownWidth, upper,
                    lower, position);
}

// Steps reach the parent as WM_HSCROLL, and the text is the parent's to write. The keys that step
// it are still Up and Down, not Left and Right.
TWndHandle CreateSpinHorizontal(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                TWndHandle parent, TWndHandle& upDown, std::int32_t upDownWidth,
                                std::int32_t upper, std::int32_t lower, std::int32_t position)
{
    return MakeSpin(UDS_ARROWKEYS | UDS_HORZ, x, y, width, height, parent, upDown, upDownWidth, upper, lower,
                    position);
}

void SetSpinRange(TWndHandle upDown, std::int32_t lower, std::int32_t upper)
{
    SendTo(upDown, UDM_SETRANGE32, static_cast<std::uint64_t>(static_cast<std::uint32_t>(lower)), upper);
}

void SetSpinPos(TWndHandle upDown, std::int32_t position)
{
    SendTo(upDown, UDM_SETPOS32, 0, position);
}

std::int16_t GetSpinPos(TWndHandle upDown)
{
    // The signed cast brings negative positions back: -5 is masked to 0xFFFB and reads as -5
    // again.
    return static_cast<std::int16_t>(SendTo(upDown, UDM_GETPOS32, 0, 0) & 0xFFFF);
}

} // namespace vk27
