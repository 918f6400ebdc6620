// Standard child controls of dialogs and windows, at fixed pixel positions in the parent's client
// area. Notifications arrive at the parent as WM_COMMAND (id, code; lParam the control).
#pragma once

#include "platform/WindowTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vk27 {

/// A push button (BN_CLICKED).
TWndHandle CreateButton(std::string_view text, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, TWndHandle parent, std::int32_t id);
/// style BS_CHECKBOX / BS_3STATE / BS_RADIOBUTTON: plain, the click only notifies and the owner
/// sets the check; BS_AUTOCHECKBOX / BS_AUTO3STATE / BS_AUTORADIOBUTTON toggle themselves; others
/// a push button.
TWndHandle CreateStyledButton(std::string_view text, std::uint32_t style, std::int32_t x, std::int32_t y,
                              std::int32_t width, std::int32_t height, TWndHandle parent, std::int32_t id);
TWndHandle CreateLabel(std::string_view text, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, TWndHandle parent);
/// A one-line edit (EN_CHANGE, also for text set by the program).
TWndHandle CreateEdit(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      TWndHandle parent, std::int32_t id);

/// An edit of the given style (ES_READONLY, WS_TABSTOP) with a sunken edge.
TWndHandle CreateStyledEdit(std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, TWndHandle parent, std::int32_t id);
TWndHandle CreateReadOnlyEdit(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                              TWndHandle parent);
/// A drop-down list (CBN_SELCHANGE).
TWndHandle CreateDropList(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          TWndHandle parent, std::int32_t id);
/// A drop-down list with an edit field.
TWndHandle CreateDropEdit(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          TWndHandle parent, std::int32_t id);

/// Longest text GetText answers, in bytes.
inline constexpr std::size_t kMaxControlText = 511;

void SetText(TWndHandle control, std::string_view text);
/// At most kMaxControlText bytes of the control's text.
std::string GetText(TWndHandle control);
void SetIntText(TWndHandle control, std::int64_t value);
/// Fixed notation with decimals (0..17) decimals, no padding; "nan"/"inf" as such.
void SetFloatText(TWndHandle control, std::int32_t decimals, double value);
/// Fixed notation, decimals 0..17 (clamped). Locale-independent.
std::string FormatFixed(double value, std::int32_t decimals);
void SelectAllText(TWndHandle edit);
void Check(TWndHandle button);
void Uncheck(TWndHandle button);
/// True only for the checked state.
bool IsChecked(TWndHandle button);
/// BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE (three-state check boxes).
void SetCheckState(TWndHandle button, std::int32_t state);
void AddListItem(TWndHandle comboBox, std::string_view text);
void SelectListItem(TWndHandle comboBox, std::int32_t index);
/// -1 when none is selected.
std::int32_t SelectedListItem(TWndHandle comboBox);

void SetButtonChecked(TWndHandle control, bool checked);
bool IsButtonChecked(TWndHandle control);
void SetControlText(TWndHandle control, std::string_view text);
std::string GetControlText(TWndHandle control);
void EnableControl(TWndHandle control, bool enabled);
/// Gives the keyboard focus to the control.
void FocusControl(TWndHandle control);
/// The child of parent with this id; none when there is none.
TWndHandle GetControl(TWndHandle parent, std::int32_t id);

} // namespace vk27
