// A panel that draws right-aligned text and numbers off screen.
#pragma once

#include "ui/framework/GenClss.h"

#include <cstdint>
#include <string_view>

namespace vk27 {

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
