// The framework's own small controls: an up-down control and the spin fields made with it, a
// drawn push or arrow button that reports presses at once, a split button of commands, a drawn
// bitmap button that may latch, and a panel that draws right-aligned text off screen.
#pragma once

#include "platform/Prompter.h"
#include "ui/framework/GenClss.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

// Up-down styles.
inline constexpr std::uint32_t UDS_SETBUDDYINT = 0x0002;
inline constexpr std::uint32_t UDS_ARROWKEYS = 0x0020;
inline constexpr std::uint32_t UDS_HORZ = 0x0040;

// Up-down messages: range and position as 32-bit values in wParam / lParam.
inline constexpr std::uint32_t UDM_SETBUDDY = WM_USER + 105;
inline constexpr std::uint32_t UDM_SETRANGE32 = WM_USER + 111;
inline constexpr std::uint32_t UDM_GETRANGE32 = WM_USER + 112;
inline constexpr std::uint32_t UDM_SETPOS32 = WM_USER + 113;
inline constexpr std::uint32_t UDM_GETPOS32 = WM_USER + 114;

/// Two arrows that step a position between two bounds. Lower may exceed Upper (an inverted
/// range): the up arrow always moves toward Upper. Each step that changes the position sets the
/// buddy's text (UDS_SETBUDDYINT) and sends WM_VSCROLL (WM_HSCROLL for UDS_HORZ) to the parent
/// with SB_THUMBPOSITION and the position in the high word, lParam the up-down.
class TUpDown : public TGenWnd {
public:
    /// Makes the window; null when it could not be made.
    static TUpDown* Make(std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, TWndHandle parent, TWndHandle buddy, std::int32_t upper,
                         std::int32_t lower, std::int32_t position);

    void HandleMessage(TMessage& message) override;

    void SetRange(std::int32_t lower, std::int32_t upper);
    /// Clamped to the range.
    void SetPos(std::int32_t position);
    std::int32_t GetPos() const { return Pos; }
    /// One step toward Upper (up) or Lower; answers whether the position changed.
    bool StepBy(bool up);

protected:
    TUpDown() = default;
    ~TUpDown() = default;

private:
    /// The focus-key handler of the message loop: Up and Down in a buddy step its up-down.
    static bool StepOnArrowKey(TWndHandle focus, std::uint32_t key);
    void ShowInBuddy();
    void Paint();

    std::uint32_t Style = 0;
    TWndHandle Buddy;
    std::int32_t Lower = 0;
    std::int32_t Upper = 100;
    std::int32_t Pos = 0;
};

/// Spin fields: a read-only edit that is a tab stop, and at (x + width, y) an up-down of
/// upDownWidth whose buddy it is. upDown receives the up-down's handle. Answers the edit.
TWndHandle CreateSpin(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      TWndHandle parent, TWndHandle& upDown, std::int32_t upDownWidth, std::int32_t upper,
                      std::int32_t lower, std::int32_t position);
/// The buddy shows the position as an integer.
TWndHandle CreateSpinNumber(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            TWndHandle parent, TWndHandle& upDown, std::int32_t upDownWidth,
                            std::int32_t upper, std::int32_t lower, std::int32_t position);
/// Horizontal arrows, placed at y + 2 with height - 4.
TWndHandle CreateSpinHorizontal(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                TWndHandle parent, TWndHandle& upDown, std::int32_t upDownWidth,
                                std::int32_t upper, std::int32_t lower, std::int32_t position);
void SetSpinRange(TWndHandle upDown, std::int32_t lower, std::int32_t upper);
void SetSpinPos(TWndHandle upDown, std::int32_t position);
/// The position as a 16-bit signed value; 0 for a window that is not an up-down.
std::int16_t GetSpinPos(TWndHandle upDown);

enum class TFrameKind { PushButton, ScrollArrow };

/// A drawn button that sends WM_COMMAND with its id to its parent as soon as it is pressed and
/// stays down until its state is set to 0 (BM_SETSTATE).
class TMenuButton : public TGenWnd {
public:
    explicit TMenuButton(TFrameKind kind) : FrameKind(kind) {}

    /// Stores the caption and creates the window; false when it could not be made.
    bool CreateButtonWindow(std::string_view caption, std::uint32_t style, std::int32_t x, std::int32_t y,
                            std::int32_t width, std::int32_t height, TWndHandle parent, std::int32_t id);
    void SetVisible(bool visible) { Show(visible); }
    bool IsPressed() const { return Pressed; }

    void HandleMessage(TMessage& message) override;

protected:
    ~TMenuButton() = default;

private:
    void Paint();

    std::string Caption;
    TFrameKind FrameKind;
    bool Pressed = false;
    std::int32_t Id = 0;
};

/// A split button: the last chosen command, repeated with one click, and an arrow that lists
/// all commands. Owned by its maker; destroying it destroys both windows.
class TMenuCtl {
public:
    static constexpr std::int32_t kArrowWidth = 16;

    TMenuCtl() = default;
    ~TMenuCtl();
    TMenuCtl(const TMenuCtl&) = delete;
    TMenuCtl& operator=(const TMenuCtl&) = delete;

    /// Makes the text button and the (hidden) arrow; false when the arrow could not be made. The
    /// object then stays its owner's to free: it never frees itself.
    bool Place(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, TWndHandle parent,
               std::int32_t arrowId);
    void Clear();
    void AddCommand(std::int32_t id, std::string_view text);
    void AddSeparator();
    /// After the list was rebuilt: a command that left the list (or changed its text) disables
    /// the text button, which keeps its text.
    void Refresh();
    /// Run when the parent receives the arrow's command: the popup of all commands.
    void ShowChoices();
    void SetShown(bool shown);

    TWndHandle GetTextButton() const { return TextButton; }
    TMenuButton* GetArrow() const { return Arrow.Get(); }

private:
    void ShowParts();

    TWndHandle TextButton;
    TRef<TMenuButton> Arrow;
    std::int32_t ItemCount = 0;
    bool Shown = false;
    TWndHandle Parent;
    std::int32_t PopupX = 0, PopupY = 0;
    std::vector<TPopupItem> Menu;
    std::int32_t TextId = 0;
};

/// Style bit of CreateBitButton: the button latches down when released (its parent unlatches it
/// with BM_SETCHECK 0).
inline constexpr std::uint32_t kBitButtonLatching = 0x1000;

/// A drawn button with a 10 x 10 picture. The parent reads and sets its state with BM_GETCHECK
/// and BM_SETCHECK.
class TBitButton : public TGenWnd {
public:
    static constexpr std::int32_t kPictureSide = 10;

    /// picture: a bitmap surface of the adapter (10 x 10 is copied), taken over by the button.
    /// Answers the window, none on failure.
    static TWndHandle CreateBitButton(std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                                      std::int32_t height, TWndHandle parent, std::int32_t id,
                                      TWndHandle picture);

    void HandleMessage(TMessage& message) override;

protected:
    TBitButton() = default;
    ~TBitButton() = default;

private:
    /// Draws the face on the surface (inside a paint it is shown with the paint).
    void Draw();
    /// Draws the face and has it shown.
    void Redraw();
    bool Inside(std::int64_t lParam) const;

    TRect Area;
    TWndHandle Parent;
    std::uint32_t Style = 0;
    std::int32_t Checked = 0;
    bool FramePushed = false;
    TWndHandle Picture;
    std::int32_t Id = 0;
};

/// A panel that draws text and numbers into an off-screen bitmap and shows it on Show.
class TPlotNum : public TGenWnd {
public:
    TPlotNum() = default;

    void HandleMessage(TMessage& message) override;
    /// Slot 6: made on WM_CREATE: the bitmap of the client size, cleared.
    virtual void SetUp();

    void Clear();
    void SetTextColour(TColour colour) { TextColour = colour; }
    void ResetTextColour() { TextColour = DefaultTextColour; }
    void TextAt(std::int32_t x, std::int32_t y, std::string_view text);
    /// Right edge at x.
    void TextRightAt(std::int32_t x, std::int32_t y, std::string_view text);
    /// Fixed notation, padded with spaces to width characters, right edge at x.
    void NumberRightAt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t decimals,
                       double value);
    /// Invalidates the area without erasing; the window then copies the bitmap.
    void Show();
    TWndHandle GetPicture() const { return Picture; }

protected:
    ~TPlotNum() = default;

private:
    TWndHandle Picture;
    TColour TextColour = 0;
    TColour DefaultTextColour = 0;
    TRect Area;
};

} // namespace vk27
