// Menu bars of top-level windows. Choosing an item sends WM_COMMAND(id) to the window.
#pragma once

#include "platform/WindowTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vk27 {

/// A bar to give to Create (or SetWindowMenu); none without a platform.
TMenuHandle NewMenuBar();
/// A submenu to append to a bar or another submenu.
TMenuHandle NewSubMenu();
/// text: "&Open\tCtrl+O": & marks the mnemonic, a tab the accelerator's name. Items placed on
/// the bar itself are commands too.
void AppendItem(TMenuHandle menu, std::int32_t id, std::string_view text);
/// The menu takes the submenu over.
void AppendSubMenu(TMenuHandle menu, TMenuHandle subMenu, std::string_view text);
void AppendSeparator(TMenuHandle menu);
/// Removes every item of a submenu (for rebuilding it); submenus in it are destroyed.
void ClearMenu(TMenuHandle menu);
/// A menu that was never given to a window or another menu.
void DestroyMenu(TMenuHandle menu);
bool SetWindowMenu(TWndHandle window, TMenuHandle bar);
TMenuHandle GetWindowMenu(TWndHandle window);

// By command id, searched in the menu and all its submenus; false when no item has the id.
bool EnableItem(TMenuHandle menu, std::int32_t id, bool enabled);
bool CheckItem(TMenuHandle menu, std::int32_t id, bool checked);
bool IsItemGrayed(TMenuHandle menu, std::int32_t id);
bool IsItemChecked(TMenuHandle menu, std::int32_t id);
bool SetItemText(TMenuHandle menu, std::int32_t id, std::string_view text);
std::string GetItemText(TMenuHandle menu, std::int32_t id);

} // namespace vk27
