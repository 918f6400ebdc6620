/*
 * Creates standard child controls and reads or changes them through the adapter that
 * WindowAdapter() returns. The Create functions choose a kind, a style and an id and leave the
 * rest to Make, which fills one TControlParams and hands it over. No state is kept here, so the
 * returned handle is the link to the control for later calls. Without an adapter, creation gives
 * an empty handle, setters do nothing, and getters answer -1, false, an empty string or an empty
 * handle. Text, integers and floating-point values all reach the control through SetControlText.
 */
#include "ui/framework/DlgCtl.h"

#include "ui/framework/GenDef.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vk27 {

namespace {

TWndHandle Make(TControlKind kind, std::string_view text, std::uint32_t style, std::int32_t x, std::int32_t y,
                std::int32_t width, std::int32_t height, TWndHandle parent, std::int32_t id)
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return {};
    TControlParams params;
    params.Kind = kind;
    // Copied, so the caller's view need only stay valid during the call.
    params.Text = std::string(text);
    params.Style = style;
    params.X = x;
    params.Y = y;
    params.Width = width;
    params.Height = height;
    params.Parent = parent;
    params.Id = id;
    return adapter->CreateControl(params);
}

} // namespace

TWndHandle CreateButton(std::string_view text, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, TWndHandle parent, std::int32_t id)
{
    return Make(TControlKind::PushButton, text, BS_PUSHBUTTON, x, y, width, height, parent, id);
}

TWndHandle CreateStyledButton(std::string_view text, std::uint32_t style, std::int32_t x, std::int32_t y,
                              std::int32_t width, std::int32_t height, TWndHandle parent, std::int32_t id)
{
    TControlKind kind = TControlKind::PushButton;
    // Only the button type bits choose the kind, so other flags in style, such as WS_TABSTOP, do
    // not disturb the match. The full style is still passed on, because plain and automatic
    // variants share one kind and differ only there: BS_CHECKBOX and BS_AUTOCHECKBOX both become
    // CheckBox.
    switch (style & kButtonTypeMask) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        kind = TControlKind::CheckBox;
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        kind = TControlKind::RadioButton;
        break;
    default:
        break;
    }
    return Make(kind, text, style, x, y, width, height, parent, id);
}

TWndHandle CreateLabel(std::string_view text, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, TWndHandle parent)
{
    // Labels and read-only edits get the id -1, so GetControl cannot tell several of them in one
    // parent apart; keep the returned handle.
    return Make(TControlKind::Label, text, 0, x, y, width, height, parent, -1);
}

TWndHandle CreateEdit(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      TWndHandle parent, std::int32_t id)
{
    return Make(TControlKind::Edit, "", WS_TABSTOP, x, y, width, height, parent, id);
}

TWndHandle CreateStyledEdit(std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, TWndHandle parent, std::int32_t id)
{
    return Make(TControlKind::Edit, "", style, x, y, width, height, parent, id);
}

TWndHandle CreateReadOnlyEdit(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                              TWndHandle parent)
{
    // Without WS_TABSTOP the Tab key passes over the field, unlike the one made by CreateEdit.
    return Make(TControlKind::Edit, "", ES_READONLY, x, y, width, height, parent, -1);
}

TWndHandle CreateDropList(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          TWndHandle parent, std::int32_t id)
{
    return Make(TControlKind::DropList, "", WS_TABSTOP, x, y, width, height, parent, id);
}

TWndHandle CreateDropEdit(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          TWndHandle parent, std::int32_t id)
{
    // ES_AUTOHSCROLL lets the typed text run on past the visible width of the field.
    return Make(TControlKind::DropEdit, "", WS_TABSTOP | ES_AUTOHSCROLL, x, y, width, height, parent, id);
}

void SetText(TWndHandle control, std::string_view text)
{
    SetControlText(control, text);
}

std::string GetText(TWndHandle control)
{
    std::string text = GetControlText(control);
    // Here lies the difference from GetControlText, which does not shorten: a text of 600 bytes
    // comes back as its first 511.
    if (text.size() > kMaxControlText)
        text.resize(kMaxControlText);
    return text;
}

void SetIntText(TWndHandle control, std::int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters. std::to_chars writes no
    // terminating zero, so the length has to come from result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    SetControlText(control, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

std::string FormatFixed(double value, std::int32_t decimals)
{
    // Handled apart so that the sign a NaN may carry never shows.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // 17 decimals are all a double holds; a wider request would only pad with noise.
    const int places = std::clamp(decimals, 0, 17);
    // The largest double has 309 digits before the point; with a sign, the point and 17 decimals
    // that makes 328 characters, so the buffer holds every finite value. Raising the limit of 17
    // means checking this size again. The sign survives rounding: -0.001 with 2 decimals gives
    // "-0.00".
    char buffer[360];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void SetFloatText(TWndHandle control, std::int32_t decimals, double value)
{
    SetControlText(control, FormatFixed(value, decimals));
}

void SelectAllText(TWndHandle edit)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->SelectAll(edit);
}

void SetCheckState(TWndHandle button, std::int32_t state)
{
    // Takes the three-state value, whereas SetButtonChecked knows only checked and unchecked.
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->SetCheckState(button, state);
}

void Check(TWndHandle button)
{
    SetButtonChecked(button, true);
}

void Uncheck(TWndHandle button)
{
    SetButtonChecked(button, false);
}

bool IsChecked(TWndHandle button)
{
    return IsButtonChecked(button);
}

void AddListItem(TWndHandle comboBox, std::string_view text)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->AddListItem(comboBox, text);
}

void SelectListItem(TWndHandle comboBox, std::int32_t index)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->SetCurrentItem(comboBox, index);
}

std::int32_t SelectedListItem(TWndHandle comboBox)
{
    IWindowAdapter* adapter = WindowAdapter();
    // A missing adapter gives the same answer as a list without a selection.
    return adapter != nullptr ? adapter->GetCurrentItem(comboBox) : -1;
}

void SetButtonChecked(TWndHandle control, bool checked)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->SetChecked(control, checked);
}

bool IsButtonChecked(TWndHandle control)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr && adapter->IsChecked(control);
}

void SetControlText(TWndHandle control, std::string_view text)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->SetWindowText(control, text);
}

std::string GetControlText(TWndHandle control)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr ? adapter->GetWindowText(control) : std::string{};
}

void EnableControl(TWndHandle control, bool enabled)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->EnableWindow(control, enabled);
}

void FocusControl(TWndHandle control)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->SetFocus(control);
}

TWndHandle GetControl(TWndHandle parent, std::int32_t id)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr ? adapter->GetDlgItem(parent, id) : TWndHandle{};
}

} // namespace vk27
