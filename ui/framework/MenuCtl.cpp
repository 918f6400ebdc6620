// The drawn menu button and the split button of commands made with it.
#include "ui/framework/MenuCtl.h"

#include "ui/framework/CtlPaint.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"

#include <string>
#include <vector>

namespace vk27 {
namespace {

// Draws a button that reports a press at mouse-down, and builds on it a split button that repeats
// the last chosen command. Place makes both windows and resets the count, so it comes before the
// list is filled; after a rebuild through Clear and the Add methods, Refresh brings the text
// button in line with the list. ShowChoices runs the popup and makes the chosen entry the text
// button's command. TextId ties that button to an entry of Menu, and 0 means none.
constexpr TColour kLightGrey = RGB(192, 192, 192);

} // namespace

bool TMenuButton::CreateButtonWindow(std::string_view caption, std::uint32_t style, std::int32_t x,
                                     std::int32_t y, std::int32_t width, std::int32_t height,
                                     TWndHandle parent, std::int32_t id)
{
    // Caption and Id are set before Create, so that messages handled during creation already find
    // them.
    Caption = std::string(caption);
    Id = id;
    SetUsesOwnDC(true);
    return Create(caption, style, x, y, width, height, parent, id);
}

void TMenuButton::Paint()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return;
    adapter->BeginPaint(Handle);
    const TRect client = adapter->GetClientRect(Handle);
    if (FrameKind == TFrameKind::ScrollArrow) {
        DrawFrame(*adapter, Handle, client, Pressed, kButtonFaceColour);
        DrawArrow(*adapter, Handle, client, TArrowDirection::Down);
    } else {
        // The text background takes the grey of the face; otherwise the caption would stand in a
        // box of another colour.
        DrawFrame(*adapter, Handle, client, Pressed, kLightGrey);
        TTextStyle text;
        text.BkColour = kLightGrey;
        adapter->DrawText(Handle, 4, 2, Caption, text);
    }
    adapter->EndPaint(Handle);
}

void TMenuButton::HandleMessage(TMessage& message)
{
    switch (message.Id) {
    case WM_SIZE:
        InvalidateAll();
        return;
    case WM_PAINT:
        Paint();
        return;
    case BM_SETSTATE:
        // Acts on a real change only, so repeating a state causes no repaint. A wParam other than
        // 0 or 1 is ignored.
        if (message.WParam == 0 && Pressed) {
            Pressed = false;
            InvalidateAll();
        } else if (message.WParam == 1 && !Pressed) {
            Pressed = true;
            InvalidateAll();
        }
        return;
    case WM_LBUTTONDOWN: {
        // A button that is down ignores further presses: the parent gets one command until
        // BM_SETSTATE 0 releases it.
        if (Pressed)
            return;
        Pressed = true;
        InvalidateAll();
        IWindowAdapter* adapter = WindowAdapter();
        // The parent handles the command before this call returns. Pressed is already set, so a
        // press that arrives while a popup runs in that handler sends nothing.
        if (adapter != nullptr)
            adapter->SendMessage(adapter->GetParent(Handle), WM_COMMAND,
                                 MakeWParam(static_cast<std::uint32_t>(Id), BN_CLICKED), Handle.Pack());
        return;
    }
    default:
        TGenWnd::HandleMessage(message);
    }
}

TMenuCtl::~TMenuCtl()
{
    // The arrow goes through its object, the text button by its handle. Both checks cover an
    // object that was never placed or only half placed.
    if (Arrow)
        Arrow->DestroyPlatformWindow();
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter != nullptr && !TextButton.IsNone())
        adapter->DestroyWindow(TextButton);
}

bool TMenuCtl::Place(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     TWndHandle parent, std::int32_t arrowId)
{
    // The popup point is the right edge, 2 below the button. With x 10, y 5, width 100 and height
    // 20 it is (110, 27); the text button spans 10 to 94 and the arrow 94 to 110.
    PopupX = x + width;
    PopupY = y + height + 2;
    Parent = parent;
    TextButton = CreateButton("", x, y, width - kArrowWidth, height, parent, 0);
    TRef<TMenuButton> arrow(New<TMenuButton>(TFrameKind::ScrollArrow));
    // On failure the text button already exists and stays in TextButton, so the destructor
    // destroys it.
    if (!arrow->CreateButtonWindow("", WS_CHILD, x + width - kArrowWidth, y, kArrowWidth, height, parent,
                                   arrowId))
        return false;
    Arrow = arrow;
    Shown = false;
    ItemCount = 0;
    TextId = 0;
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->ShowWindow(TextButton, false);
    Arrow->SetVisible(false);
    return true;
}

// TextId and the button's text stay as they are: Refresh compares them with the new list.
void TMenuCtl::Clear()
{
    Menu.clear();
    ItemCount = 0;
}

void TMenuCtl::AddCommand(std::int32_t id, std::string_view text)
{
    Menu.push_back({id, std::string(text)});
    // Counts commands only. Separators enter Menu with id 0 and are left out, so ItemCount can be
    // less than the size of Menu.
    ++ItemCount;
}

void TMenuCtl::AddSeparator()
{
    Menu.push_back({0, {}});
}

void TMenuCtl::ShowParts()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || TextButton.IsNone())
        return;
    adapter->ShowWindow(TextButton, true);
    // The arrow is needed when there is another command to choose, or when the text button is
    // disabled and the popup is the only way to a command. This method shows parts but hides none.
    if (Arrow && (!adapter->IsWindowEnabled(TextButton) || ItemCount > 1))
        Arrow->SetVisible(true);
}

void TMenuCtl::Refresh()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || TextButton.IsNone())
        return;
    // Dropping TextId lets the next filled list supply its first command. Shown is kept, so the
    // parts return by themselves once commands arrive.
    if (ItemCount == 0) {
        adapter->ShowWindow(TextButton, false);
        if (Arrow)
            Arrow->SetVisible(false);
        TextId = 0;
        adapter->SetControlId(TextButton, 0);
        return;
    }
    if (TextId != 0) {
        const auto entry = std::find_if(Menu.begin(), Menu.end(),
                                        [this](const TPopupItem& item) { return item.Id == TextId; });
        // Both id and text must match: if command 5 changes from "Open" to "Open all", the button
        // is disabled, so one click can't run something other than what it says. A choice in
        // ShowChoices enables it again.
        if (entry == Menu.end() || entry->Text != GetControlText(TextButton))
            adapter->EnableWindow(TextButton, false);
    } else {
        // Separators have id 0 and are passed over, so a list that begins with one still yields a
        // command.
        const auto first =
            std::find_if(Menu.begin(), Menu.end(), [](const TPopupItem& item) { return item.Id != 0; });
        if (first != Menu.end()) {
            SetControlText(TextButton, first->Text);
            TextId = first->Id;
            adapter->SetControlId(TextButton, TextId);
        }
    }
    if (Shown)
        ShowParts();
}

void TMenuCtl::ShowChoices()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || TextButton.IsNone())
        return;
    IPrompter* prompter = Prompter();
    // The popup's right edge sits at the split button's right edge.
    const std::int32_t chosen = prompter != nullptr ? prompter->TrackPopup(Parent, Menu, PopupX, PopupY) : 0;
    // 0 means that nothing was chosen. It must not be searched for, because it would match a
    // separator.
    const auto entry =
        chosen == 0 ? Menu.end() : std::find_if(Menu.begin(), Menu.end(), [chosen](const TPopupItem& item) {
            return item.Id == chosen;
        });
    if (entry != Menu.end()) {
        SetControlText(TextButton, entry->Text);
        TextId = entry->Id;
        adapter->SetControlId(TextButton, TextId);
        adapter->EnableWindow(TextButton, true);
        // With a single command, the enabled text button already does all that the arrow could
        // offer.
        if (ItemCount <= 1 && Arrow)
            Arrow->SetVisible(false);
    }
    // Done after a cancelled popup too; otherwise the arrow would stay down and ignore every later
    // press.
    if (Arrow)
        adapter->PostMessage(Arrow->GetHandle(), BM_SETSTATE, 0, 0);
    // Posted, so the command runs after this method has finished, with the button already carrying
    // the new text and id.
    if (entry != Menu.end())
        adapter->PostMessage(Parent, WM_COMMAND, MakeWParam(static_cast<std::uint32_t>(TextId), BN_CLICKED),
                             0);
}

// Showing an empty list only records the wish in Shown; Refresh carries it out when there are
// commands.
void TMenuCtl::SetShown(bool shown)
{
    IWindowAdapter* adapter = WindowAdapter();
    if (shown && ItemCount > 0) {
        ShowParts();
    } else if (!shown && adapter != nullptr) {
        if (!TextButton.IsNone())
            adapter->ShowWindow(TextButton, false);
        if (Arrow)
            Arrow->SetVisible(false);
    }
    Shown = shown;
}

} // namespace vk27
