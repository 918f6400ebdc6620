// The settings of a spectrum window and the rules that tie its switches together: which
// stretch, which window, which post-processing, which controls are enabled or shown, the
// settings lines it reads and writes, and which cursor moves restart the analysis.
#pragma once

#include "spectral/SpecSlice.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vk27 {

/// What the controls show besides the settings: enabled and visible states of the buttons.
struct TSpecControlStates {
    bool AlignEnabled = true;
    bool LtaEnabled = true;
    bool DctEnabled = true;
    bool MmtEnabled = true;
    bool AvgEnabled = true;
    bool AvgVisible = true;
    bool OrderVisible = false;     ///< the order control, shown for LP
    bool WindowLenVisible = false; ///< the window length and cursor choice, shown aligned or averaging
};

class TSpecControls {
public:
    /// The channel's sample period: re-applies the window length and sets the order to
    /// round(NCoefMs / T) + 2 (NCoefMs taken as 1 ms while not positive).
    void AttachChannel(double periodMs);

    void SetAlign(bool on);
    void SetLta(bool on);
    void SetAlignFinal(bool final);
    void SetKind(ESpecKind kind);
    void SetDct(bool on);
    void SetMoments(bool on);
    void SetBands(bool on);
    void SetPreemphasis(bool on) { Settings.Alpha = on ? 1.0 : 0.0; }
    /// The window length in ms; applied to the window length in samples only while aligned or
    /// averaging.
    void SetWindowMs(double ms);
    /// The window length from its up-down control (16 ... 1024 samples).
    void SetWindowLen(std::int32_t samples);
    /// The order, limited to 2 ... 256 while a channel is attached (0 ... 256 before); stores
    /// NCoefMs so that the order follows the sampling rate.
    void SetNCoef(std::int32_t order);

    /// One settings line "key=value"; false for a line that is not one of the window's keys
    /// (passed on to the base by the caller).
    bool ParseSetting(std::string_view line);
    /// The settings as lines "key=value", each ending with "\r\n".
    [[nodiscard]] std::string SettingsText() const;

    /// Whether a move of the initial (final) cursor changes the stretch: not for the cursor the
    /// alignment does not use.
    [[nodiscard]] bool Cursor1Restarts() const { return !Settings.AlignOn || !Settings.AlignFinal; }
    [[nodiscard]] bool Cursor2Restarts() const { return !Settings.AlignOn || Settings.AlignFinal; }

    [[nodiscard]] const TSpecSliceSettings& Slice() const { return Settings; }
    [[nodiscard]] const TSpecControlStates& States() const { return Controls; }
    [[nodiscard]] std::int32_t Channel() const { return ChannelNumber; }
    [[nodiscard]] std::int32_t WindowLen() const { return WindowLenValue; }
    [[nodiscard]] double NCoefMs() const { return NCoefMsValue; }

private:
    void ApplyWindowMs();
    void UpdateStates();

    TSpecSliceSettings Settings;
    TSpecControlStates Controls;
    std::int32_t ChannelNumber = 0;
    std::int32_t WindowLenValue = 200;
    double PeriodMs = 0.0; ///< 0: no channel attached
    double NCoefMsValue = 0.0;
};

} // namespace vk27
