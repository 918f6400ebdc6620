// Standard child controls of dialogs and windows, at fixed pixel positions in the parent's client
// area. Notifications arrive at the parent as WM_COMMAND (id, code; lParam the control).
#pragma once

#include "platform/WindowTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vk27 {

/// A push button (BN_CLICKED).
TWndHandle CreateButton(std::string_view text, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, TWndHandle parent, std::int32_t id);
/// style BS_CHECKBOX / BS_RADIOBUTTON: plain, the click only notifies and the owner sets the
/// check; BS_AUTOCHECKBOX / BS_AUTORADIOBUTTON toggle themselves; others a push button.
TWndHandle CreateStyledButton(std::string_view text, std::uint32_t style, std::int32_t x, std::int32_t y,
                              std::int32_t width, std::int32_t height, TWndHandle parent, std::int32_t id);
TWndHandle CreateLabel(std::string_view text, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, TWndHandle parent);
/// A one-line edit (EN_CHANGE, also for text set by the program).
TWndHandle CreateEdit(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      TWndHandle parent, std::int32_t id);

void SetButtonChecked(TWndHandle control, bool checked);
bool IsButtonChecked(TWndHandle control);
void SetControlText(TWndHandle control, std::string_view text);
std::string GetControlText(TWndHandle control);
void EnableControl(TWndHandle control, bool enabled);
/// The child of parent with this id; none when there is none.
TWndHandle GetControl(TWndHandle parent, std::int32_t id);

} // namespace vk27
