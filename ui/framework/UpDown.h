// The framework's up-down control: two arrows that step a position, and the spin fields made
// with it.
#pragma once

#include "ui/framework/GenClss.h"

#include <cstdint>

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

} // namespace vk27
