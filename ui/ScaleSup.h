// The scale panel of the control bar: the selected channel's full scale, or its value at a
// cursor, and a vertical up-down that steps the vertical scale by powers of two.
#pragma once

#include "ui/ViewSup.h"

#include <cstdint>
#include <string>

namespace vk27 {

/// The scale panel: a text and a vertical up-down (id 2) over the scale exponents 14 (bottom)
/// to 3 (top). The text is the full scale with its ratio to the image's (" x", " /" or " PP"),
/// or, after a cursor moved, the value at that cursor.
class TScaleSup : public TWaveCtrlSup {
public:
    static constexpr std::int32_t kSpin = 2;
    static constexpr std::int32_t kSpinWidth = 16;
    static constexpr std::int32_t kLowestExp = 3;
    static constexpr std::int32_t kHighestExp = 14;
    static constexpr std::int32_t kDecimals = 3;

    /// scaleOnly: always show the full scale, never a cursor's value.
    explicit TScaleSup(bool scaleOnly = false);

    /// Steps the scale exponent by delta, as that many steps of the up-down would.
    void NudgeScale(std::int32_t delta);
    const std::string& GetText() const { return Text; }
    /// 0 full scale, 1 value at the initial cursor, 2 at the final one.
    std::int32_t GetMode() const { return Mode; }
    TWndHandle GetSpin() const { return Spin; }
    TWndHandle GetLabel() const { return Label; }

    void WindowCreated() override;
    void Resized() override;
    void VerticalScroll(std::int32_t code, std::int32_t position, TWndHandle bar) override;
    void TypeName(std::string& text) override { text = "TScaleSup"; }

    void ImageChanged(bool reset) override;
    void ViewChanged() override { SetMode(0); }
    void Cursor1Changed() override { SetMode(1); }
    void Cursor2Changed() override { SetMode(2); }
    void DisplayChanged() override;
    void ClearText() override;
    void UpdateText() override;

protected:
    ~TScaleSup() = default;

private:
    void SetMode(std::int32_t mode);
    void SpinMoved(std::int32_t exponent);
    void SetLabel();
    void Layout();

    bool ScaleOnly;
    std::int32_t Mode = 0;
    double ScaleFactor = 4096.0;
    double FullScale = 4096.0;
    /// The up-down's position where there is no up-down (window-less use).
    std::int32_t SpinPos = 12;
    std::string Text;
    TWndHandle Label;
    TWndHandle Spin;
};

} // namespace vk27
