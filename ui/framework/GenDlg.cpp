/*
 * Runs a modal dialog as an ordinary window with a nested message loop. The constructor notes the
 * active window as owner, WM_CREATE builds the controls through the virtual CreateControls, and
 * RunModal stays in ModalLoop until EndModal hands it a code. Button presses arrive as WM_COMMAND
 * and go to the virtual Command, so a derived dialog takes its own ids first and passes the rest
 * down.
 */
#include "ui/framework/GenDlg.h"

#include "ui/framework/DlgCtl.h"
#include "ui/framework/MsgLoop.h"

namespace vk27 {

TGenDlg::TGenDlg()
{
    if (IWindowAdapter* adapter = WindowAdapter())
        Owner = adapter->GetActiveWindow();
}

void TGenDlg::HandleMessage(TMessage& message)
{
    switch (message.Id) {
    case WM_CREATE:
        if (!CreateControls())
            message.Result = -1;
        return;
    case WM_CLOSE:
        EndModal(IDCANCEL);
        return;
    case WM_DESTROY:
        // A loop waiting for a dialog that is gone (its owner went) could never be ended.
        DialogDestroyed(Handle);
        TGenWnd::HandleMessage(message);
        return;
    case WM_COMMAND:
        Command(static_cast<std::int32_t>(LowWord(message.WParam)),
                static_cast<std::int32_t>(HighWord(message.WParam)), TWndHandle::Unpack(message.LParam));
        return;
    default:
        TGenWnd::HandleMessage(message);
    }
}

bool TGenDlg::OkPressed()
{
    return true;
}

void TGenDlg::CancelPressed() {}

bool TGenDlg::CreateControls()
{
    // With a client width of 300, x is 216 and the 72 wide buttons end at 288, 12 pixels from the
    // edge.
    const std::int32_t x = GetClientRect().Right - 84;
    OkButton = CreateButton("OK", x, 14, 72, 25, Handle, IDOK);
    CancelButton = CreateButton("Cancel", x, 52, 72, 25, Handle, IDCANCEL);
    return true;
}

void TGenDlg::Command(std::int32_t id, std::int32_t, TWndHandle)
{
    if (id == IDOK) {
        if (OkPressed())
            EndModal(IDOK);
        return;
    }
    if (id == IDCANCEL) {
        CancelPressed();
        EndModal(IDCANCEL);
    }
}

std::int32_t TGenDlg::RunModal()
{
    // Without its window the loop would wait for a dialog nobody can see or end.
    if (!HasWindow())
        return IDCANCEL;
    // Holds a reference while the loop runs, so that a handler which destroys the window does not
    // take this object away under it.
    TRef<TGenDlg> keep(this);
    return ModalLoop(Owner, Handle);
}

void TGenDlg::EndModal(std::int32_t code)
{
    // The qualifier picks the message loop's function; a bare EndModal would call this method
    // again without end.
    vk27::EndModal(code);
}

bool TFiltDlg::IsNewChannel()
{
    return IsButtonChecked(NewChannelRadio);
}

bool TFiltDlg::CreateControls()
{
    const std::int32_t y = GetClientRect().Bottom - 36;
    OverwriteRadio = CreateStyledButton("overwrite", BS_RADIOBUTTON, 8, y, 80, 24, Handle, kOverwriteId);
    NewChannelRadio =
        CreateStyledButton("new channel", BS_RADIOBUTTON, 94, y, 100, 24, Handle, kNewChannelId);
    SetButtonChecked(OverwriteRadio, true);
    return TGenDlg::CreateControls();
}

void TFiltDlg::Command(std::int32_t id, std::int32_t notification, TWndHandle control)
{
    if (id == kOverwriteId || id == kNewChannelId) {
        // A plain BS_RADIOBUTTON does not check itself when clicked, so both states are set here,
        // which leaves exactly one checked.
        SetButtonChecked(OverwriteRadio, id == kOverwriteId);
        SetButtonChecked(NewChannelRadio, id == kNewChannelId);
        return;
    }
    TGenDlg::Command(id, notification, control);
}

} // namespace vk27
