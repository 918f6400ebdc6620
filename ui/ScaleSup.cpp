/*
 * Shows the vertical scale, or the value at a cursor, and steps the scale by powers of two. The
 * up-down, NudgeScale and the wave's notifications all end in the same state: SpinPos holds the
 * exponent, ScaleFactor is two to that power, and Mode picks what the text shows. The handlers
 * change this state first and refresh afterwards, because UpdateText builds the text from it. The
 * label and up-down may be missing; the state is kept without them.
 */
#include "ui/ScaleSup.h"

#include "text/Numbers.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenCtl.h"
#include "ui/framework/GenDef.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vk27 {
namespace {

constexpr std::int32_t kInitialExp = 12;

std::string Units(IWaveImg& image)
{
    std::array<char, 256> buffer{};
    image.GetUnits(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    // strnlen stops at the buffer's end, so units that fill all 256 bytes without a terminator are
    // still read within bounds.
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

bool IsF0(IWaveImg& image)
{
    std::array<char, 256> buffer{};
    image.GetChannelName(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    // The comparison includes the terminator, so the whole name must be "F0"; "F01" does not
    // match.
    return std::strncmp(buffer.data(), "F0", buffer.size()) == 0;
}

} // namespace

TScaleSup::TScaleSup(bool scaleOnly) : ScaleOnly(scaleOnly) {}

void TScaleSup::WindowCreated()
{
    TWaveCtrlSup::WindowCreated();
    Mode = 0;
    // The label comes first because the up-down is created with its handle. It has no size until
    // Layout runs below.
    Label = CreateReadOnlyEdit(0, 0, 0, 0, GetHandle());
    SpinPos = kInitialExp;
    if (TUpDown* spin = TUpDown::Make(UDS_ARROWKEYS, 0, 0, kSpinWidth, 0, GetHandle(), Label, kLowestExp,
                                      kHighestExp, SpinPos))
        Spin = spin->GetHandle();
    Layout();
    Refresh();
}

void TScaleSup::Resized()
{
    TWaveCtrlSup::Resized();
    Layout();
}

void TScaleSup::Layout()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return;
    const TRect client = GetClientRect();
    const std::int32_t width = std::max(0, client.Right - client.Left);
    const std::int32_t height = std::max(0, client.Bottom - client.Top);
    // A client 100 wide gives the label 0..84 and the up-down 84..100; one narrower than the
    // up-down leaves the label no width.
    if (!Label.IsNone())
        adapter->MoveWindow(Label, 0, 0, std::max(0, width - kSpinWidth), height, true);
    if (!Spin.IsNone())
        adapter->MoveWindow(Spin, width - kSpinWidth, 0, kSpinWidth, height, true);
}

void TScaleSup::ImageChanged(bool)
{
    IWaveObj* wave = GetWave();
    if (wave == nullptr)
        return;
    // FullScale is the scale factor at which the ratio is one: a log2 range of 15 gives 2^12 =
    // 4096. The clamp keeps it finite and above zero, as UpdateText divides by it.
    if (IWaveImg* image = wave->GetImage())
        FullScale = std::ldexp(1.0, std::clamp(image->GetLog2Range(), -64, 64) - 3);
    ScaleFactor = std::ldexp(1.0, wave->GetYExp());
    SpinPos = wave->GetYExp();
    if (!Spin.IsNone())
        SetSpinPos(Spin, SpinPos);
    Refresh();
}

void TScaleSup::VerticalScroll(std::int32_t code, std::int32_t position, TWndHandle)
{
    if (code != static_cast<std::int32_t>(SB_THUMBPOSITION))
        return;
    SpinMoved(position);
}

void TScaleSup::NudgeScale(std::int32_t delta)
{
    // Added in 64 bits so that a huge delta cannot overflow before the clamp: 12 + 5 ends at 14.
    const std::int64_t position =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(SpinPos) + delta, kLowestExp, kHighestExp);
    SpinPos = static_cast<std::int32_t>(position);
    if (!Spin.IsNone())
        SetSpinPos(Spin, SpinPos);
    VerticalScroll(static_cast<std::int32_t>(SB_THUMBPOSITION), SpinPos, Spin);
}

void TScaleSup::SpinMoved(std::int32_t exponent)
{
    exponent = std::clamp(exponent, kLowestExp, kHighestExp);
    // Stored before SetYExp, so that a DisplayChanged arriving during that call finds both
    // exponents equal and returns early.
    SpinPos = exponent;
    IWaveObj* wave = GetWave();
    if (wave == nullptr)
        return;
    wave->SetYExp(exponent);
    ScaleFactor = std::ldexp(1.0, exponent);
    Mode = 0;
    Refresh();
}

void TScaleSup::DisplayChanged()
{
    IWaveObj* wave = GetWave();
    // Other display changes leave the exponent alone, and a cursor's value then stays on show.
    if (wave == nullptr || SpinPos == wave->GetYExp())
        return;
    SpinPos = wave->GetYExp();
    if (!Spin.IsNone())
        SetSpinPos(Spin, SpinPos);
    ScaleFactor = std::ldexp(1.0, SpinPos);
    Mode = 0;
    Refresh();
}

void TScaleSup::SetMode(std::int32_t mode)
{
    // The same cursor may have moved again, so its value is refreshed, but deferred; a repeated
    // full scale has nothing new to show.
    if (mode == Mode) {
        if (mode != 0)
            RefreshLater();
        return;
    }
    Mode = mode;
    Refresh();
}

void TScaleSup::ClearText()
{
    Text.clear();
    SetLabel();
}

void TScaleSup::UpdateText()
{
    IWaveObj* wave = GetWave();
    IWaveImg* image = wave != nullptr ? wave->GetImage() : nullptr;
    if (image == nullptr)
        return;
    std::int64_t sample = image->GetCount();
    if (Mode == 1 || Mode == 2) {
        const double imagePeriod = image->GetSamplePeriod();
        // Cursors count in wave samples and the image in its own: with a wave period twice the
        // image's, cursor 100 reads image sample 200.
        const double ratio = imagePeriod > 0.0 ? wave->GetSamplePeriod() / imagePeriod : 1.0;
        const double cursor = Mode == 1 ? wave->GetCursor1() : wave->GetCursor2();
        const double exact = std::nearbyint(cursor * ratio);
        // Clamped before the cast, since converting a double outside the integer's range is
        // undefined. A cursor that is not finite becomes -1, which fails the test below and shows
        // the full scale.
        sample = std::isfinite(exact) ? static_cast<std::int64_t>(std::clamp(exact, -1e12, 1e12)) : -1;
    }
    const std::string units = Units(*image);
    if (!ScaleOnly && sample >= 0 && sample < image->GetFilled()) {
        Text = FormatReal(image->GetValue(static_cast<std::int32_t>(sample)), 0, kDecimals) + " " + units;
        SetLabel();
        return;
    }
    // With a range of 20, FullScale 8192 and ScaleFactor 2048 this gives 10 * 2048 / 8192 = 2.5,
    // and the ratio 4 follows " x". A ScaleFactor of 16384 gives 20, and 2 follows " /".
    const double value = std::fabs(image->GetRange() * 0.5 * ScaleFactor / FullScale);
    Text = FormatReal(value, 0, kDecimals) + " " + units;
    if (ScaleFactor < FullScale)
        Text += " x" + FormatReal(FullScale / ScaleFactor, 0, 0);
    else if (ScaleFactor > FullScale)
        Text += " /" + FormatReal(ScaleFactor / FullScale, 0, 0);
    else if (!IsF0(*image))
        Text += " PP";
    SetLabel();
}

void TScaleSup::SetLabel()
{
    if (!Label.IsNone())
        SetControlText(Label, Text);
}

} // namespace vk27
