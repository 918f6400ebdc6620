/*
 * Passes each menu operation to the platform's window adapter, fetched anew on every call, so no
 * menu state is kept here. Handles from NewMenuBar and NewSubMenu are filled by the Append
 * functions, and SetWindowMenu then puts the bar on a window. Without an adapter, functions that
 * return a handle give a none handle, changes are dropped or answer false, and text reads as
 * empty.
 */
#include "ui/framework/GenMenu.h"

#include "ui/framework/GenDef.h"

namespace vk27 {

TMenuHandle NewMenuBar()
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr ? adapter->CreateMenuBar() : TMenuHandle{};
}

TMenuHandle NewSubMenu()
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr ? adapter->CreateSubMenu() : TMenuHandle{};
}

void AppendItem(TMenuHandle menu, std::int32_t id, std::string_view text)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->AppendMenuItem(menu, id, text);
}

// After this call subMenu must not go to DestroyMenu, since its parent owns it.
void AppendSubMenu(TMenuHandle menu, TMenuHandle subMenu, std::string_view text)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->AppendSubMenu(menu, subMenu, text);
}

void AppendSeparator(TMenuHandle menu)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->AppendSeparator(menu);
}

// Handles kept to submenus inside this menu are dead afterwards; new ones must be made when
// refilling it.
void ClearMenu(TMenuHandle menu)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->ClearMenu(menu);
}

void DestroyMenu(TMenuHandle menu)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->DestroyMenu(menu);
}

bool SetWindowMenu(TWndHandle window, TMenuHandle bar)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr && adapter->SetMenu(window, bar);
}

TMenuHandle GetWindowMenu(TWndHandle window)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr ? adapter->GetMenu(window) : TMenuHandle{};
}

// The answer tells whether an item was reached, not its new state.
bool EnableItem(TMenuHandle menu, std::int32_t id, bool enabled)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr && adapter->EnableMenuItem(menu, id, enabled);
}

bool CheckItem(TMenuHandle menu, std::int32_t id, bool checked)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr && adapter->CheckMenuItem(menu, id, checked);
}

// False does not prove that the item exists or is enabled: an unknown id and a missing adapter
// give it too.
bool IsItemGrayed(TMenuHandle menu, std::int32_t id)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr && adapter->IsMenuItemGrayed(menu, id);
}

bool IsItemChecked(TMenuHandle menu, std::int32_t id)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr && adapter->IsMenuItemChecked(menu, id);
}

bool SetItemText(TMenuHandle menu, std::int32_t id, std::string_view text)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr && adapter->SetMenuItemText(menu, id, text);
}

std::string GetItemText(TMenuHandle menu, std::int32_t id)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr ? adapter->GetMenuItemText(menu, id) : std::string{};
}

} // namespace vk27
