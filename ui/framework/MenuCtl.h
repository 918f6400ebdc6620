// A drawn push or arrow button that reports presses at once, and the split button of commands
// made with it.
#pragma once

#include "platform/Prompter.h"
#include "ui/framework/GenClss.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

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

} // namespace vk27
