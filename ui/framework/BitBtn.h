// A drawn bitmap button that may latch.
#pragma once

#include "ui/framework/GenClss.h"

#include <cstdint>

namespace vk27 {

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

} // namespace vk27
