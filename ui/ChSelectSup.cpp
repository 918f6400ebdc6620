/*
 * Lets the user pick a channel number with an edit field and an up-down, and reports a change to a
 * sink or to the parent window. WindowCreated builds the child controls, and SetChannelCount then
 * sets the range and visibility. While the up-down exists it holds the true position; Current and
 * Count stand in when it does not. Changes by the user arrive through VerticalScroll, the one
 * place that notifies.
 */
#include "ui/ChSelectSup.h"

#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenCtl.h"
#include "ui/framework/GenDef.h"

#include <algorithm>

namespace vk27 {

bool TChSelectSup::CreateSelector(std::int32_t x, std::int32_t y, std::int32_t id, TWndHandle parent)
{
    Id = id;
    return CreateSupportWindow("", WS_CHILD | WS_VISIBLE, x, y, kWidth, kHeight, parent, TMenuOrId(id));
}

void TChSelectSup::WindowCreated()
{
    const TRect client = GetClientRect();
    const std::int32_t width = std::max(0, client.Right - client.Left);
    const std::int32_t height = std::max(0, client.Bottom - client.Top);
    Label = CreateLabel("Ch", 0, 3, 19, std::max(0, height - 3), GetHandle());
    // The up-down sits right of the edit, at width - 16, as wide as the selector is high.
    Edit = CreateSpinNumber(20, 0, std::max(0, width - 20 - kSpinWidth), kHeight, GetHandle(), Spin,
                            kSpinWidth, 1, 1, 1);
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !Spin.IsNone())
        adapter->MoveWindow(Spin, width - kSpinWidth, 0, kSpinWidth, height, true);
    Current = 1;
    Count = 1;
    // Sets the initial range and hides the selector until a caller reports two or more channels.
    SetChannelCount(1);
}

void TChSelectSup::SetChannelCount(std::int32_t n)
{
    if (n < 0)
        return;
    Count = n;
    // The bottom is the last channel: the up arrow goes to lower numbers.
    if (!Spin.IsNone())
        SetSpinRange(Spin, n, 1);
    // Read back from the control, as a narrower range can move its position.
    Current = GetCurrent();
    Show(n >= 2);
}

std::int32_t TChSelectSup::ChannelCount()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || Spin.IsNone() || !adapter->IsWindow(Spin))
        return Count;
    return LowWordSigned(adapter->SendMessage(Spin, UDM_GETRANGE32, 0, 0));
}

void TChSelectSup::SetCurrent(std::int32_t n)
{
    if (!Spin.IsNone()) {
        SetSpinPos(Spin, n);
        // Keeping Current in step means a later scroll message with this same position is not
        // reported as a change.
        Current = GetCurrent();
        return;
    }
    // Ordering the bounds keeps the clamp valid for a count of 0, where they are 0 and 1.
    Current = std::clamp(n, std::min(1, Count), std::max(1, Count));
}

std::int32_t TChSelectSup::GetCurrent()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || Spin.IsNone() || !adapter->IsWindow(Spin))
        return Current;
    return GetSpinPos(Spin);
}

void TChSelectSup::EnableSelector(bool on)
{
    EnableControl(Edit, on);
    EnableControl(Spin, on);
}

void TChSelectSup::VerticalScroll(std::int32_t code, std::int32_t position, TWndHandle)
{
    // An up-down also sends SB_ENDSCROLL when released, which must not count as another step.
    if (code != static_cast<std::int32_t>(SB_THUMBPOSITION))
        return;
    IWindowAdapter* adapter = WindowAdapter();
    const TWndHandle parent = adapter != nullptr ? adapter->GetParent(GetHandle()) : TWndHandle{};
    // Focus returns to the parent even when the number turns out to be unchanged.
    if (adapter != nullptr && !parent.IsNone())
        adapter->SetFocus(parent);
    if (position == Current)
        return;
    Current = position;
    if (Notify != nullptr) {
        Notify->Notify(0);
        return;
    }
    // Sent like a control's own command: the id and code 0 in wParam, the window handle in lParam.
    if (adapter != nullptr && !parent.IsNone())
        adapter->SendMessage(parent, WM_COMMAND, MakeWParam(static_cast<std::uint32_t>(Id), 0),
                             GetHandle().Pack());
}

} // namespace vk27
