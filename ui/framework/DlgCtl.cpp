#include "ui/framework/DlgCtl.h"

#include "ui/framework/GenDef.h"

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
    switch (style & kButtonTypeMask) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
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
    return Make(TControlKind::Label, text, 0, x, y, width, height, parent, -1);
}

TWndHandle CreateEdit(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      TWndHandle parent, std::int32_t id)
{
    return Make(TControlKind::Edit, "", WS_TABSTOP, x, y, width, height, parent, id);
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

TWndHandle GetControl(TWndHandle parent, std::int32_t id)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr ? adapter->GetDlgItem(parent, id) : TWndHandle{};
}

} // namespace vk27
