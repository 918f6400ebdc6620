/*
 * Draws and runs small child controls: number spinners, a menu button, a split button with a popup
 * of commands, a picture button and a panel of numbers. The window classes react in HandleMessage,
 * draw through the window adapter and pass what they don't handle to TGenWnd, whose WM_DESTROY
 * handling may end the object. A spinner is a read-only edit with a TUpDown beside it; clicks and
 * arrow keys meet in StepBy, which changes the position and then tells the parent. The split
 * button is not a window itself: its owner refills the menu, calls Refresh, and calls ShowChoices
 * to run the popup and release the arrow. The number panel draws into a bitmap that reaches the
 * screen after Show.
 */
#include "ui/framework/GenCtl.h"

#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/MsgLoop.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vk27 {

namespace {

constexpr TColour kLightGrey = RGB(192, 192, 192);
constexpr TColour kShadow = RGB(128, 128, 128);
constexpr TColour kHighlight = RGB(255, 255, 255);
constexpr TColour kDark = RGB(0, 0, 0);

// Both halves are read as signed, so a point left of or above the window comes out negative
// instead of as a large number.
TPoint PointOf(std::int64_t lParam)
{
    return {LowWordSigned(lParam), HighWordSigned(lParam)};
}

// The up-downs that step on the arrow keys of their buddy, by handle: one whose window is gone
// no longer resolves and is dropped at the next key.
std::vector<TWndHandle> gArrowKeyUpDowns;

/// A raised frame, or a sunken one while pushed, over rect of surface, filled with face.
void DrawFrame(IWindowAdapter& adapter, TWndHandle surface, const TRect& rect, bool pushed, TColour face)
{
    // The fill comes before the empty check, so an empty rect skips just the four edge lines.
    adapter.FillRect(surface, rect, face);
    if (rect.IsEmpty())
        return;
    // Swapping the two edge colours is what makes the frame look sunken: pushed, the top and left
    // edges are in shadow and the bottom and right ones are bright.
    const TPen light{1, pushed ? kShadow : kHighlight, 13};
    const TPen dark{1, pushed ? kHighlight : kDark, 13};
    // Right and Bottom lie one past the last pixel. For a rect of 0, 0, 10, 10 the edges are drawn
    // at 9, and the bottom line runs from 0 to 10 so that it takes in the corner.
    const std::int32_t right = rect.Right - 1, bottom = rect.Bottom - 1;
    adapter.DrawLine(surface, rect.Left, rect.Top, right, rect.Top, light);
    adapter.DrawLine(surface, rect.Left, rect.Top, rect.Left, bottom, light);
    adapter.DrawLine(surface, rect.Left, bottom, right + 1, bottom, dark);
    adapter.DrawLine(surface, right, rect.Top, right, bottom, dark);
}

/// A filled triangle pointing up, down, left or right in rect, one line at a time.
void DrawArrow(IWindowAdapter& adapter, TWndHandle surface, const TRect& rect, char direction)
{
    const std::int32_t width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
    // The arrow is a third of the shorter side, at least one line. In a 15 by 18 rect at 0, 0 the
    // size is 5 and the centre 7, 9: 'u' starts with one pixel at row 7 and ends at row 11 with a
    // line from 3 to 12.
    const std::int32_t size = std::max(1, std::min(width, height) / 3);
    const std::int32_t cx = rect.Left + width / 2, cy = rect.Top + height / 2;
    const TPen pen{1, kDark, 13};
    for (std::int32_t i = 0; i < size; ++i) {
        switch (direction) {
        case 'u':
            adapter.DrawLine(surface, cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i, pen);
            break;
        case 'd':
            adapter.DrawLine(surface, cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i, pen);
            break;
        case 'l':
            adapter.DrawLine(surface, cx - size / 2 + i, cy - i, cx - size / 2 + i, cy + i + 1, pen);
            break;
        default:
            adapter.DrawLine(surface, cx + size / 2 - i, cy - i, cx + size / 2 - i, cy + i + 1, pen);
            break;
        }
    }
}

// Lets the spin functions reach an up-down by its handle alone. Without an adapter the answer is
// 0, which a caller can't tell from a real position of 0.
std::int64_t SendTo(TWndHandle window, std::uint32_t id, std::uint64_t wParam, std::int64_t lParam)
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr ? adapter->SendMessage(window, id, wParam, lParam) : 0;
}

// Makes the edit first, because the up-down needs it as its buddy. Returns the edit, or none if it
// could not be made. If just the up-down fails, the edit is still returned and upDown stays none,
// so callers have to check both.
TWndHandle MakeSpin(std::uint32_t upDownStyle, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, TWndHandle parent, TWndHandle& upDown, std::int32_t upDownWidth,
                    std::int32_t upper, std::int32_t lower, std::int32_t position)
{
    upDown = {};
    const TWndHandle edit = CreateStyledEdit(ES_READONLY | WS_TABSTOP, x, y, width, height, parent, -1);
    if (edit.IsNone())
        return edit;
    // Horizontal arrows are inset by two pixels at top and bottom: beside an edit at y 10 with
    // height 20 they start at 12 and are 16 high.
    const bool horizontal = (upDownStyle & UDS_HORZ) != 0;
    const std::int32_t upY = horizontal ? y + 2 : y;
    const std::int32_t upHeight = horizontal ? height - 4 : height;
    if (TUpDown* control = TUpDown::Make(upDownStyle, x + width, upY, upDownWidth, upHeight, parent, edit,
                                         upper, lower, position))
        upDown = control->GetHandle();
    return edit;
}

} // namespace

// ---- Up-down

TUpDown* TUpDown::Make(std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, TWndHandle parent, TWndHandle buddy, std::int32_t upper,
                       std::int32_t lower, std::int32_t position)
{
    // A new object has count 0, and a failed Create releases Keeper, so this reference keeps the
    // object alive until the function returns. After success the window's Keeper carries it, and
    // the returned pointer is good until WM_DESTROY.
    TRef<TUpDown> control(New<TUpDown>());
    control->Style = style;
    control->Buddy = buddy;
    control->Lower = lower;
    control->Upper = upper;
    control->SetUsesOwnDC(true);
    if (!control->Create("", WS_CHILD | WS_VISIBLE, x, y, width, height, parent))
        return nullptr;
    // The range has to be set by now, because SetPos clamps to it. The parent gets no scroll
    // message for this first position.
    control->SetPos(position);
    if ((style & UDS_ARROWKEYS) != 0) {
        gArrowKeyUpDowns.push_back(control->GetHandle());
        SetFocusKeyHandler(&StepOnArrowKey);
    }
    // The window keeps the object from here on.
    return control.Get();
}

// Steps the up-down whose buddy has the focus; true means the key was used. It is used even at the
// end of the range, since the result of StepBy is not passed on.
bool TUpDown::StepOnArrowKey(TWndHandle focus, std::uint32_t key)
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || (key != VK_UP && key != VK_DOWN) || focus.IsNone())
        return false;
    std::erase_if(gArrowKeyUpDowns, [adapter](TWndHandle upDown) { return !adapter->IsWindow(upDown); });
    for (const TWndHandle upDown : gArrowKeyUpDowns) {
        // Make is the one place that adds handles to this list, and it adds those of TUpDown
        // windows; the downcast relies on that.
        auto* control = static_cast<TUpDown*>(static_cast<TGenWnd*>(adapter->GetWindowObject(upDown)));
        if (control == nullptr || !(control->Buddy == focus))
            continue;
        // StepBy sends a message to the parent, whose handler may create up-downs and so change
        // the list. The loop must therefore end here instead of going on with its iterator.
        control->StepBy(key == VK_UP);
        return true;
    }
    return false;
}

// Setting the position again pulls it into the new range: 80 becomes 50 when the range changes to
// 0 to 50. The parent is not told.
void TUpDown::SetRange(std::int32_t lower, std::int32_t upper)
{
    Lower = lower;
    Upper = upper;
    SetPos(Pos);
}

void TUpDown::SetPos(std::int32_t position)
{
    // Lower may be greater than Upper, for arrows that count the other way, while std::clamp needs
    // its limits in order; hence the min and max.
    Pos = std::clamp(position, std::min(Lower, Upper), std::max(Lower, Upper));
    ShowInBuddy();
}

// Moves one unit towards Upper for up and towards Lower for down, whichever is greater. With Lower
// 10 and Upper 0, up takes 4 to 3. At the end of the range it returns false and sends nothing.
bool TUpDown::StepBy(bool up)
{
    const std::int32_t toward = up ? Upper : Lower;
    if (Pos == toward)
        return false;
    Pos += toward > Pos ? 1 : -1;
    ShowInBuddy();
    const std::uint32_t scroll = (Style & UDS_HORZ) != 0 ? WM_HSCROLL : WM_VSCROLL;
    const TWndHandle parent = WindowAdapter() != nullptr ? WindowAdapter()->GetParent(Handle) : TWndHandle{};
    // Sent after Pos and the buddy have changed, so the parent's handler already sees the new
    // value. The position travels as 16 bits: -1 arrives as 65535, and a receiver with negative
    // ranges has to read it as signed. The packed handle tells which up-down moved.
    SendTo(parent, scroll, MakeWParam(SB_THUMBPOSITION, static_cast<std::uint32_t>(Pos) & 0xFFFFu),
           Handle.Pack());
    return true;
}

// Without UDS_SETBUDDYINT the edit is left alone, and the parent has to write its text when the
// scroll message arrives.
void TUpDown::ShowInBuddy()
{
    if ((Style & UDS_SETBUDDYINT) != 0 && !Buddy.IsNone())
        SetIntText(Buddy, Pos);
}

void TUpDown::Paint()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return;
    adapter->BeginPaint(Handle);
    const TRect client = adapter->GetClientRect(Handle);
    const bool horizontal = (Style & UDS_HORZ) != 0;
    // The halves share one boundary, so an odd size leaves no gap: a width of 15 gives 0 to 7 and
    // 7 to 15.
    TRect first = client, second = client;
    if (horizontal) {
        first.Right = second.Left = client.Left + (client.Right - client.Left) / 2;
    } else {
        first.Bottom = second.Top = client.Top + (client.Bottom - client.Top) / 2;
    }
    DrawFrame(*adapter, Handle, first, false, kButtonFaceColour);
    DrawFrame(*adapter, Handle, second, false, kButtonFaceColour);
    DrawArrow(*adapter, Handle, first, horizontal ? 'l' : 'u');
    DrawArrow(*adapter, Handle, second, horizontal ? 'r' : 'd');
    adapter->EndPaint(Handle);
}

void TUpDown::HandleMessage(TMessage& message)
{
    switch (message.Id) {
    case WM_PAINT:
        Paint();
        return;
    case WM_SIZE:
        InvalidateAll();
        return;
    case WM_LBUTTONDOWN: {
        // The split is the same as in Paint: for horizontal arrows 15 wide, x 6 steps down and x 7
        // steps up. One press is one step; holding the button down does not repeat it.
        const TPoint at = PointOf(message.LParam);
        const TRect client = GetClientRect();
        // Up is the upper half, or the right half of horizontal arrows.
        const bool up = (Style & UDS_HORZ) != 0 ? at.X >= (client.Left + client.Right) / 2
                                                : at.Y < (client.Top + client.Bottom) / 2;
        StepBy(up);
        return;
    }
    case UDM_SETBUDDY:
        // The new buddy gets the current position at once; the text of the former one stays as it
        // was.
        Buddy = TWndHandle::Unpack(message.LParam);
        ShowInBuddy();
        return;
    case UDM_SETRANGE32:
        SetRange(static_cast<std::int32_t>(message.WParam), static_cast<std::int32_t>(message.LParam));
        return;
    case UDM_GETRANGE32:
        // Both limits are packed into the one result, not written through pointers given by the
        // sender.
        message.Result = MakeLParam(Lower, Upper);
        return;
    case UDM_SETPOS32:
        SetPos(static_cast<std::int32_t>(message.LParam));
        return;
    case UDM_GETPOS32:
        message.Result = Pos;
        return;
    default:
        TGenWnd::HandleMessage(message);
    }
}

// The edit does not show the position by itself; the parent writes the text that belongs to it,
// for example a name from a list.
TWndHandle CreateSpin(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      TWndHandle parent, TWndHandle& upDown, std::int32_t upDownWidth, std::int32_t upper,
                      std::int32_t lower, std::int32_t position)
{
    return MakeSpin(UDS_ARROWKEYS, x, y, width, height, parent, upDown, upDownWidth, upper, lower, position);
}

// Here the up-down writes its position into the edit as a number, both at creation and after a
// step.
TWndHandle CreateSpinNumber(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            TWndHandle parent, TWndHandle& upDown, std::int32_t upDownWidth,
                            std::int32_t upper, std::int32_t lower, std::int32_t position)
{
    return MakeSpin(UDS_ARROWKEYS | UDS_SETBUDDYINT, x, y, width, height, parent, upDown, upDownWidth, upper,
                    lower, position);
}

// Arrows side by side, right for up. As with CreateSpin, the parent supplies the text. The Up and
// Down keys work here too.
TWndHandle CreateSpinHorizontal(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                TWndHandle parent, TWndHandle& upDown, std::int32_t upDownWidth,
                                std::int32_t upper, std::int32_t lower, std::int32_t position)
{
    return MakeSpin(UDS_ARROWKEYS | UDS_HORZ, x, y, width, height, parent, upDown, upDownWidth, upper, lower,
                    position);
}

void SetSpinRange(TWndHandle upDown, std::int32_t lower, std::int32_t upper)
{
    // Going through 32 unsigned bits keeps the sign from spreading: -5 travels as 4294967291, and
    // the handler's cast back to 32 bits restores -5.
    SendTo(upDown, UDM_SETRANGE32, static_cast<std::uint64_t>(static_cast<std::uint32_t>(lower)), upper);
}

// The position is clamped to the range, and the parent gets no scroll message, so it may be called
// from the parent's own scroll handler without a loop.
void SetSpinPos(TWndHandle upDown, std::int32_t position)
{
    SendTo(upDown, UDM_SETPOS32, 0, position);
}

// Just the low 16 bits come back, read as signed: -3 stays -3, but 40000 would come back as
// -25536. Ranges read this way have to fit in -32768 to 32767.
std::int16_t GetSpinPos(TWndHandle upDown)
{
    return static_cast<std::int16_t>(SendTo(upDown, UDM_GETPOS32, 0, 0) & 0xFFFF);
}

// ---- Menu button

bool TMenuButton::CreateButtonWindow(std::string_view caption, std::uint32_t style, std::int32_t x,
                                     std::int32_t y, std::int32_t width, std::int32_t height,
                                     TWndHandle parent, std::int32_t id)
{
    // Copied because Paint needs the text long after the caller's view may have ended.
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
        DrawArrow(*adapter, Handle, client, 'd');
    } else {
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
    // The owner's way to release the button; state 0 makes it accept clicks again. Repeating the
    // current state does not repaint, and values other than 0 and 1 do nothing.
    case BM_SETSTATE:
        if (message.WParam == 0 && Pressed) {
            Pressed = false;
            InvalidateAll();
        } else if (message.WParam == 1 && !Pressed) {
            Pressed = true;
            InvalidateAll();
        }
        return;
    case WM_LBUTTONDOWN: {
        // The press lasts until BM_SETSTATE with 0 arrives, not until the mouse button is
        // released. The button thus stays down while its menu is open, and further clicks are
        // ignored meanwhile.
        if (Pressed)
            return;
        Pressed = true;
        InvalidateAll();
        IWindowAdapter* adapter = WindowAdapter();
        if (adapter != nullptr)
            adapter->SendMessage(adapter->GetParent(Handle), WM_COMMAND,
                                 MakeWParam(static_cast<std::uint32_t>(Id), BN_CLICKED), Handle.Pack());
        return;
    }
    default:
        TGenWnd::HandleMessage(message);
    }
}

// ---- Split button

TMenuCtl::~TMenuCtl()
{
    // Dropping the reference alone would not end the arrow, because its window holds the object
    // through Keeper until WM_DESTROY.
    if (Arrow)
        Arrow->DestroyPlatformWindow();
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter != nullptr && !TextButton.IsNone())
        adapter->DestroyWindow(TextButton);
}

bool TMenuCtl::Place(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     TWndHandle parent, std::int32_t arrowId)
{
    // The popup point lies at the right edge and two pixels below, in the parent's coordinates: a
    // button at 100, 10 of 80 by 24 gives 180, 36.
    PopupX = x + width;
    PopupY = y + height + 2;
    Parent = parent;
    // The text button starts with id 0 and no caption; Refresh or ShowChoices gives it the id and
    // text of a command.
    TextButton = CreateButton("", x, y, width - kArrowWidth, height, parent, 0);
    TRef<TMenuButton> arrow(New<TMenuButton>(TFrameKind::ScrollArrow));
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

// Keeps TextId and the button's text, so that Refresh can compare them with the new entries. Call
// Refresh once the menu is filled again.
void TMenuCtl::Clear()
{
    Menu.clear();
    ItemCount = 0;
}

void TMenuCtl::AddCommand(std::int32_t id, std::string_view text)
{
    Menu.push_back({id, std::string(text)});
    // Counts commands without separators, so a value above 1 means that there is a real choice. It
    // can be smaller than the size of Menu.
    ++ItemCount;
}

void TMenuCtl::AddSeparator()
{
    // Id 0 marks a separator and also stands for no choice, so a command needs an id other than 0.
    Menu.push_back({0, {}});
}

void TMenuCtl::ShowParts()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || TextButton.IsNone())
        return;
    adapter->ShowWindow(TextButton, true);
    // The arrow is needed for more than one command, and also for a single one while the text
    // button is disabled: choosing from the popup is then the way to enable it again.
    if (Arrow && (!adapter->IsWindowEnabled(TextButton) || ItemCount > 1))
        Arrow->SetVisible(true);
}

// Brings the buttons in line with the menu after it was refilled. With no commands both are hidden
// and TextId is reset, so the next filled menu starts with its first command.
void TMenuCtl::Refresh()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || TextButton.IsNone())
        return;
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
        // A command that has gone or has a new text is not replaced silently: the button keeps its
        // old text but is disabled until the user chooses again. If 5 was "Open" and is now "Open
        // all", the button goes grey.
        if (entry == Menu.end() || entry->Text != GetControlText(TextButton))
            adapter->EnableWindow(TextButton, false);
    } else {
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

// Runs the popup and makes the chosen command the one on the text button, so that a later click
// there repeats it. A dismissed popup or a missing prompter gives 0, which leaves text and id
// unchanged.
void TMenuCtl::ShowChoices()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || TextButton.IsNone())
        return;
    IPrompter* prompter = Prompter();
    // The popup's right edge sits at the split button's right edge.
    const std::int32_t chosen = prompter != nullptr ? prompter->TrackPopup(Parent, Menu, PopupX, PopupY) : 0;
    const auto entry =
        chosen == 0 ? Menu.end() : std::find_if(Menu.begin(), Menu.end(), [chosen](const TPopupItem& item) {
            return item.Id == chosen;
        });
    if (entry != Menu.end()) {
        SetControlText(TextButton, entry->Text);
        TextId = entry->Id;
        adapter->SetControlId(TextButton, TextId);
        adapter->EnableWindow(TextButton, true);
        // With a single command the arrow was there only because the text button was disabled; now
        // that it is enabled, the arrow has no more use.
        if (ItemCount <= 1 && Arrow)
            Arrow->SetVisible(false);
    }
    // Done without a choice too, otherwise the arrow would stay pressed and ignore clicks. Posting
    // lets the handler that opened the popup finish first, and the release is queued before the
    // command.
    if (Arrow)
        adapter->PostMessage(Arrow->GetHandle(), BM_SETSTATE, 0, 0);
    if (entry != Menu.end())
        adapter->PostMessage(Parent, WM_COMMAND, MakeWParam(static_cast<std::uint32_t>(TextId), BN_CLICKED),
                             0);
}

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
    // Remembered even when there are no commands to show yet; a Refresh after the menu is filled
    // then shows the buttons.
    Shown = shown;
}

// ---- Bitmap button

TWndHandle TBitButton::CreateBitButton(std::uint32_t style, std::int32_t x, std::int32_t y,
                                       std::int32_t width, std::int32_t height, TWndHandle parent,
                                       std::int32_t id, TWndHandle picture)
{
    TRef<TBitButton> button(New<TBitButton>());
    button->SetUsesOwnDC(true);
    button->Id = id;
    button->Style = style;
    if (!button->Create("", style | WS_CHILD | WS_VISIBLE, x, y, width, height, parent, id)) {
        // The button takes over the bitmap even when creation fails, so a caller must not destroy
        // it in either case.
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
    const TPoint at = PointOf(lParam);
    return at.X >= Area.Left && at.X < Area.Right && at.Y >= Area.Top && at.Y < Area.Bottom;
}

// Without a picture nothing is drawn, not even the frame. The picture keeps its place when the
// frame is pushed.
void TBitButton::Draw()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || Picture.IsNone())
        return;
    DrawFrame(*adapter, Handle, Area, FramePushed, kButtonFaceColour);
    adapter->CopySurface(Handle, 3, 4, kPictureSide, kPictureSide, Picture, 0, 0);
}

// Draws at once, so the change shows before the next paint message, and also marks the area for
// that paint.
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
        // Create sends this message, so a picture set before creation would be lost here;
        // CreateBitButton sets it afterwards.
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
        // Other values are stored and answered by BM_GETCHECK, but the frame shows up for them.
        // The parent is not notified of a change made this way.
        FramePushed = Checked == BST_CHECKED;
        Redraw();
        return;
    case WM_MOUSEMOVE:
        // Bit 1 of wParam is the left mouse button; plain movement without it changes nothing.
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
        // A latched button stays down, and one released outside goes back to its checked look. A
        // click never clears Checked, so the parent has to send BM_SETCHECK with 0 to bring it up.
        FramePushed = Checked == BST_CHECKED && (Style & kBitButtonLatching) != 0;
        Redraw();
        // Sent last, so a parent that asks for BM_GETCHECK in its handler gets the new state.
        if (inside && adapter != nullptr)
            adapter->SendMessage(Parent, WM_COMMAND, MakeWParam(static_cast<std::uint32_t>(Id), BN_CLICKED),
                                 Handle.Pack());
        return;
    }
    case WM_DESTROY:
        // The button owns its picture and frees it here, before the base runs, because the base
        // may drop the last reference and the members are then gone.
        if (adapter != nullptr && !Picture.IsNone())
            adapter->DestroyBitmap(std::exchange(Picture, TWndHandle{}));
        TGenWnd::HandleMessage(message);
        return;
    default:
        TGenWnd::HandleMessage(message);
    }
}

// ---- Numbers panel

void TPlotNum::SetUp()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return;
    // WM_SIZE does not come here, so the picture keeps the size the window had at creation until
    // SetUp runs again. A second run frees the former picture first.
    Area = GetClientRect();
    if (!Picture.IsNone())
        adapter->DestroyBitmap(Picture);
    Picture = adapter->CreateBitmap(Area.Right - Area.Left, Area.Bottom - Area.Top);
    DefaultTextColour = 0;
    TextColour = DefaultTextColour;
    Clear();
}

void TPlotNum::Clear()
{
    // Area serves for the window and the bitmap alike, as both start at 0, 0 and have the same
    // size.
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !Picture.IsNone())
        adapter->FillRect(Picture, Area, kButtonFaceColour);
}

// Draws into the bitmap only; the window shows the text after Show or another repaint.
void TPlotNum::TextAt(std::int32_t x, std::int32_t y, std::string_view text)
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || Picture.IsNone())
        return;
    TTextStyle style;
    style.TextColour = TextColour;
    style.BkColour = kButtonFaceColour;
    adapter->DrawText(Picture, x, y, text, style);
}

void TPlotNum::TextRightAt(std::int32_t x, std::int32_t y, std::string_view text)
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return;
    // Here x is the right edge: a text 30 pixels wide at x 100 starts at 70.
    TextAt(x - adapter->MeasureText(text, 0).Width, y, text);
}

void TPlotNum::NumberRightAt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t decimals,
                             double value)
{
    std::string text = FormatFixed(value, decimals);
    // The width counts characters, and the clamp keeps a negative one from turning into a huge
    // unsigned size. "3.14" with width 6 gets two leading spaces; a longer number is not cut.
    const auto wanted = static_cast<std::size_t>(std::clamp(width, 0, 64));
    if (text.size() < wanted)
        text.insert(0, wanted - text.size(), ' ');
    TextRightAt(x, y, text);
}

// Call it after a group of drawing calls: the whole panel is then repainted from the bitmap in one
// go, with no half-finished state in between.
void TPlotNum::Show()
{
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !Handle.IsNone())
        adapter->InvalidateRect(Handle, &Area, false);
}

void TPlotNum::HandleMessage(TMessage& message)
{
    IWindowAdapter* adapter = WindowAdapter();
    switch (message.Id) {
    case WM_CREATE:
        SetUp();
        return;
    case WM_PAINT:
        if (adapter != nullptr) {
            const TRect rect = adapter->BeginPaint(Handle);
            if (!Picture.IsNone())
                adapter->CopySurface(Handle, rect.Left, rect.Top, rect.Right - rect.Left,
                                     rect.Bottom - rect.Top, Picture, rect.Left, rect.Top);
            adapter->EndPaint(Handle);
        }
        return;
    case WM_DESTROY:
        // Clearing the handle as the bitmap is freed keeps later drawing calls from using it; they
        // do nothing without a picture.
        if (adapter != nullptr && !Picture.IsNone())
            adapter->DestroyBitmap(std::exchange(Picture, TWndHandle{}));
        TGenWnd::HandleMessage(message);
        return;
    default:
        TGenWnd::HandleMessage(message);
    }
}

} // namespace vk27
