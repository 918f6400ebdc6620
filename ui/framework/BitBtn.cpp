// The drawn bitmap button, which may latch.
#include "ui/framework/BitBtn.h"

#include "ui/framework/CtlPaint.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"

namespace vk27 {

// The button owns picture from the moment of the call: on failure it is destroyed here, on success
// the WM_DESTROY handler does it.
TWndHandle TBitButton::CreateBitButton(std::uint32_t style, std::int32_t x, std::int32_t y,
                                       std::int32_t width, std::int32_t height, TWndHandle parent,
                                       std::int32_t id, TWndHandle picture)
{
    // This reference keeps the object alive when Create fails and drops Keeper, and while its
    // members are set after a successful Create.
    TRef<TBitButton> button(New<TBitButton>());
    button->SetUsesOwnDC(true);
    button->Id = id;
    button->Style = style;
    if (!button->Create("", style | WS_CHILD | WS_VISIBLE, x, y, width, height, parent, id)) {
        if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !picture.IsNone())
            adapter->DestroyBitmap(picture);
        return {};
    }
    // Set after creation, so that the first paint already has it.
    button->Picture = picture;
    button->InvalidateAll();
    return button->GetHandle();
}

bool TBitButton::Inside(std::int64_t lParam) const
{
    // Right and bottom edges are outside: in an Area from 0 to 20, x = 19 is inside and x = 20 is
    // not.
    const TPoint at = MousePoint(lParam);
    return at.X >= Area.Left && at.X < Area.Right && at.Y >= Area.Top && at.Y < Area.Bottom;
}

void TBitButton::Draw()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || Picture.IsNone())
        return;
    DrawFrame(*adapter, Handle, Area, FramePushed, kButtonFaceColour);
    // The picture keeps its fixed offset of 3, 4 whatever the size of Area, and does not move when
    // the frame is pushed.
    adapter->CopySurface(Handle, 3, 4, kPictureSide, kPictureSide, Picture, 0, 0);
}

void TBitButton::Redraw()
{
    Draw();
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !Picture.IsNone())
        adapter->InvalidateRect(Handle, &Area, false);
}

void TBitButton::HandleMessage(TMessage& message)
{
    IWindowAdapter* adapter = WindowAdapter();
    switch (message.Id) {
    case WM_CREATE:
        Area = GetClientRect();
        Parent = adapter != nullptr ? adapter->GetParent(Handle) : TWndHandle{};
        // Because creation clears the picture, CreateBitButton can hand it over only after Create
        // has returned.
        Picture = {};
        Checked = 0;
        FramePushed = false;
        return;
    case WM_SIZE:
        Area = GetClientRect();
        return;
    case WM_PAINT:
        if (adapter != nullptr) {
            adapter->BeginPaint(Handle);
            Draw();
            adapter->EndPaint(Handle);
        }
        return;
    case BM_GETCHECK:
        message.Result = Checked;
        return;
    case BM_SETCHECK:
        Checked = static_cast<std::int32_t>(message.WParam);
        // BST_INDETERMINATE is kept and answered by BM_GETCHECK, but shown raised. The parent gets
        // no WM_COMMAND for a check it sets itself.
        FramePushed = Checked == BST_CHECKED;
        Redraw();
        return;
    case WM_MOUSEMOVE:
        // Bit 1 of wParam is MK_LBUTTON: moves without the left button held change nothing.
        if ((message.WParam & 1) == 0)
            return;
        if (Inside(message.LParam)) {
            if (!FramePushed) {
                FramePushed = true;
                Redraw();
            }
        } else if (FramePushed) {
            if ((Style & kBitButtonLatching) != 0)
                FramePushed = false;
            Redraw();
        }
        return;
    case WM_LBUTTONDOWN:
        FramePushed = true;
        Redraw();
        return;
    case WM_LBUTTONUP: {
        const bool inside = Inside(message.LParam);
        // A latching button latches only when it is released over itself: released elsewhere
        // nothing is sent, so its parent would never learn that it shows down.
        if ((Style & kBitButtonLatching) != 0 && inside)
            Checked = BST_CHECKED;
        // A plain button comes up on every release. A latching one follows Checked, so one already
        // latched stays down even when released elsewhere, until BM_SETCHECK clears it.
        FramePushed = Checked == BST_CHECKED && (Style & kBitButtonLatching) != 0;
        Redraw();
        // Sent last, with Checked and the frame already settled, so a parent that asks BM_GETCHECK
        // while handling the command reads the new state.
        if (inside && adapter != nullptr)
            adapter->SendMessage(Parent, WM_COMMAND, MakeWParam(static_cast<std::uint32_t>(Id), BN_CLICKED),
                                 Handle.Pack());
        return;
    }
    case WM_DESTROY:
        // The base handler only detaches the object from its window, so the picture has to be
        // destroyed here first.
        DestroyPicture(Picture);
        TGenWnd::HandleMessage(message);
        return;
    default:
        TGenWnd::HandleMessage(message);
    }
}

} // namespace vk27
