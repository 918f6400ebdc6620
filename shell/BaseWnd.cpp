/*
 * Routes the messages of a main window to virtual operations whose defaults do nothing or agree,
 * so a derived window overrides only what it needs. WM_DESTROY, timers of invocables and messages
 * without a case go on to TGenWnd; the other cases end here. The accelerator table is built at
 * creation, becomes the route on activation and is withdrawn before it is freed. The menu and
 * caption helpers look up the menu bar or the adapter on each call and keep no copy.
 */
#include "shell/BaseWnd.h"

#include "ui/framework/GenDef.h"
#include "ui/framework/GenMenu.h"
#include "ui/framework/Invoke.h"

namespace vk27 {

void TMainWnd::HandleMessage(TMessage& message)
{
    switch (message.Id) {
    case WM_CREATE:
        CreateClientRect = GetClientRect();
        // A result of -1 for WM_CREATE makes the platform give up the window; no accelerators are
        // built then.
        if (!OnCreate()) {
            message.Result = -1;
            return;
        }
        // Built after OnCreate, so an override can rely on what OnCreate set up. The table is only
        // stored here; WM_ACTIVATE installs it.
        Accelerators = CreateAccelerators();
        return;
    case WM_CLOSE:
        // When CanClose refuses, the message ends here and the window stays open.
        if (CanClose())
            DestroyPlatformWindow();
        return;
    case WM_DESTROY: {
        // The route must not point at a table that is about to go.
        if (Accelerators)
            InstallAccelerators({}, nullptr);
        Accelerators.reset();
        OnDestroy();
        // The framework's main window ends every loop by itself, modal ones included; any other
        // main window ends the loop it runs under.
        const bool postQuit = EndsMessageLoop && !(GetMainWindow() == Handle);
        // Detaches and may drop the last reference: nothing of this object is used afterwards.
        TGenWnd::HandleMessage(message);
        if (postQuit)
            PostQuitMessage(0);
        return;
    }
    case WM_ACTIVATE:
        // Activation installs whatever this window has, even no table, which replaces the route of
        // the window before. Losing activation clears the route only if this window has a table of
        // its own.
        if (LowWord(message.WParam) != WA_INACTIVE)
            InstallAccelerators(Handle, Accelerators.get());
        else if (Accelerators)
            InstallAccelerators({}, nullptr);
        return;
    case WM_SIZE:
        OnSize(static_cast<std::int32_t>(message.WParam));
        return;
    case WM_COMMAND:
        OnCommand(static_cast<std::int32_t>(LowWord(message.WParam)),
                  static_cast<std::int32_t>(HighWord(message.WParam)), TWndHandle::Unpack(message.LParam));
        return;
    case WM_TIMER:
        // Timers started through StartTimer designate an invocable; the others are this window's.
        if (FindInvocable(message.WParam) != nullptr) {
            TGenWnd::HandleMessage(message);
            return;
        }
        OnTimer(message.WParam);
        return;
    case WM_SETFOCUS:
        OnSetFocus();
        return;
    default:
        TGenWnd::HandleMessage(message);
    }
}

std::unique_ptr<TAccelTable> TMainWnd::CreateAccelerators()
{
    return nullptr;
}

bool TMainWnd::OnCreate()
{
    return true;
}

bool TMainWnd::CanClose()
{
    return true;
}

void TMainWnd::OnDestroy() {}

void TMainWnd::OnSize(std::int32_t) {}

void TMainWnd::OnCommand(std::int32_t, std::int32_t, TWndHandle) {}

void TMainWnd::OnTimer(std::uint64_t) {}

void TMainWnd::OnSetFocus() {}

void TMainWnd::OnPalette(TWndHandle) {}

TMenuHandle TMainWnd::MenuBar()
{
    // Handle is none before creation, and the helpers below then work on an empty menu handle.
    return Handle.IsNone() ? TMenuHandle{} : GetWindowMenu(Handle);
}

void TMainWnd::EnableMenuItem(std::int32_t id, bool enabled)
{
    EnableItem(MenuBar(), id, enabled);
}

bool TMainWnd::IsMenuItemGrayed(std::int32_t id)
{
    return IsItemGrayed(MenuBar(), id);
}

bool TMainWnd::IsMenuItemChecked(std::int32_t id)
{
    return IsItemChecked(MenuBar(), id);
}

void TMainWnd::CheckMenuItem(std::int32_t id, bool checked)
{
    CheckItem(MenuBar(), id, checked);
}

void TMainWnd::SetMenuItemText(std::int32_t id, std::string_view text)
{
    SetItemText(MenuBar(), id, text);
}

void TMainWnd::SetCaption(std::string_view caption)
{
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !Handle.IsNone())
        adapter->SetWindowText(Handle, caption);
}

std::string TMainWnd::GetCaption()
{
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !Handle.IsNone())
        return adapter->GetWindowText(Handle);
    return {};
}

void TMainWnd::PostCommand(std::int32_t id)
{
    // The notification code and the control are 0, so OnCommand sees the same as for a menu item.
    // The id travels in the low word, so it must fit in 16 bits.
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !Handle.IsNone())
        adapter->PostMessage(Handle, WM_COMMAND, MakeWParam(static_cast<std::uint32_t>(id), 0), 0);
}

void TMainWnd::Close()
{
    // Sent, not posted as in PostCommand: the window may already be destroyed when this returns,
    // and the object with it if that dropped the last reference.
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !Handle.IsNone())
        adapter->SendMessage(Handle, WM_CLOSE, 0, 0);
}

bool TMainWnd::AskOkCancel(const std::string& text, const std::string& caption)
{
    return MessageBox(text, caption, MB_OKCANCEL) == IDOK;
}

} // namespace vk27
