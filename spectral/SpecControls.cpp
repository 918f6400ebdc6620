/*
 * Keeps the settings of a spectrum window consistent while single switches change. Setters that
 * affect the buttons change Settings, turn off what cannot stand beside the new choice and end in
 * UpdateStates, which derives the button states from Settings alone. Milliseconds are the lasting
 * form of the lengths: AttachChannel turns them into samples and an order for the channel's
 * period, and SetWindowLen and SetNCoef convert back. ParseSetting works through the same setters,
 * so settings lines obey the same exclusions.
 */
#include "spectral/SpecControls.h"

#include "spectral/LPC.h"
#include "text/Numbers.h"

#include <algorithm>
#include <cmath>

namespace vk27 {

void TSpecControls::AttachChannel(double periodMs)
{
    // A period that is zero, negative, NaN or infinite leaves the values of the previous channel
    // in place.
    if (!(periodMs > 0.0) || !std::isfinite(periodMs))
        return;
    PeriodMs = periodMs;
    ApplyWindowMs();
    const double ms = NCoefMsValue > 0.0 ? NCoefMsValue : 1.0;
    // With NCoefMs still 0 and T = 0.1 ms the order is round(1 / 0.1) + 2 = 12. The limits apply
    // in double before the cast, because a tiny period gives a quotient past any int.
    Settings.NCoef = static_cast<int>(std::clamp<double>(std::round(ms / periodMs) + 2.0, 2.0, kMaxLpcOrder));
}

void TSpecControls::ApplyWindowMs()
{
    if (PeriodMs > 0.0)
        WindowLenValue = WindowLenOf(Settings.WindowMs, PeriodMs);
}

// Alignment and averaging exclude each other. The length is applied again because SetWindowMs
// leaves it alone while both are off.
void TSpecControls::SetAlign(bool on)
{
    Settings.AlignOn = on;
    if (on) {
        Settings.LtaOn = false;
        ApplyWindowMs();
    }
    UpdateStates();
}

void TSpecControls::SetLta(bool on)
{
    Settings.LtaOn = on;
    if (on) {
        Settings.AlignOn = false;
        Settings.Kind = ESpecKind::Hamming;
        ApplyWindowMs();
    }
    UpdateStates();
}

void TSpecControls::SetAlignFinal(bool final)
{
    Settings.AlignFinal = final;
}

void TSpecControls::SetKind(ESpecKind kind)
{
    Settings.Kind = kind;
    // Rect may keep the cosine curve or the moments; LP excludes all post-processing and
    // averaging.
    if (kind == ESpecKind::Rect) {
        Settings.BandsOn = false;
        Settings.LtaOn = false;
    } else if (kind == ESpecKind::Lpc) {
        Settings.DctOn = Settings.MomentsOn = Settings.BandsOn = false;
        Settings.LtaOn = false;
    }
    UpdateStates();
}

void TSpecControls::SetDct(bool on)
{
    Settings.DctOn = on;
    if (on) {
        Settings.MomentsOn = Settings.BandsOn = false;
        if (Settings.Kind == ESpecKind::Lpc)
            Settings.Kind = ESpecKind::Hamming;
    }
    UpdateStates();
}

void TSpecControls::SetMoments(bool on)
{
    Settings.MomentsOn = on;
    if (on) {
        Settings.DctOn = Settings.BandsOn = false;
        if (Settings.Kind == ESpecKind::Lpc)
            Settings.Kind = ESpecKind::Hamming;
    }
    UpdateStates();
}

void TSpecControls::SetBands(bool on)
{
    Settings.BandsOn = on;
    if (on) {
        Settings.DctOn = Settings.MomentsOn = false;
        Settings.Kind = ESpecKind::Hamming;
    }
    UpdateStates();
}

void TSpecControls::SetWindowMs(double ms)
{
    if (!(ms > 0.0) || !std::isfinite(ms))
        return;
    Settings.WindowMs = ms;
    if (Settings.AlignOn || Settings.LtaOn)
        ApplyWindowMs();
}

void TSpecControls::SetWindowLen(std::int32_t samples)
{
    WindowLenValue = std::clamp(samples, kMinWindowLen, kSpecPoints);
    // 256 samples at 0.1 ms are kept as 25.6 ms, so a later channel at 0.05 ms gets 512 samples of
    // the same duration.
    if (PeriodMs > 0.0)
        Settings.WindowMs = WindowLenValue * PeriodMs;
}

void TSpecControls::SetNCoef(std::int32_t order)
{
    Settings.NCoef = std::clamp(order, PeriodMs > 0.0 ? 2 : 0, kMaxLpcOrder);
    // Inverse of the rule in AttachChannel: order 12 at 0.1 ms is kept as 1 ms and becomes 22 at
    // 0.05 ms.
    if (PeriodMs > 0.0)
        NCoefMsValue = (Settings.NCoef - 2) * PeriodMs;
}

void TSpecControls::UpdateStates()
{
    const ESpecKind kind = Settings.Kind;
    Controls.AlignEnabled = !Settings.LtaOn;
    Controls.LtaEnabled = kind == ESpecKind::Hamming;
    Controls.DctEnabled = Controls.MmtEnabled = kind != ESpecKind::Lpc;
    Controls.AvgEnabled = kind == ESpecKind::Hamming;
    Controls.AvgVisible = kind != ESpecKind::Lpc;
    Controls.OrderVisible = kind == ESpecKind::Lpc;
    Controls.WindowLenVisible = Settings.AlignOn || Settings.LtaOn;
}

// True says that the key is known, not that the value was usable. Names are compared whole, so the
// line has to come without its line end.
bool TSpecControls::ParseSetting(std::string_view line)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (key == "CH") {
        std::int32_t ch = 0;
        if (ParseInt(value, ch) && ch >= 0)
            ChannelNumber = ch;
    } else if (key == "align") {
        if (value == "cursors") {
            SetAlign(false);
        } else if (value == "LTA") {
            SetLta(true);
        } else {
            // Any other value switches alignment on, but only these two names change the side.
            if (value == "initl" || value == "final")
                SetAlignFinal(value == "final");
            SetAlign(true);
        }
    } else if (key == "window_ms") {
        double ms = 0.0;
        if (ParseDouble(value, ms))
            SetWindowMs(ms);
    } else if (key == "preem") {
        if (value == "true" || value == "false")
            SetPreemphasis(value == "true");
    } else if (key == "spec_window") {
        if (value == "Hamming")
            SetKind(ESpecKind::Hamming);
        else if (value == "rect")
            SetKind(ESpecKind::Rect);
        else if (value == "LP")
            SetKind(ESpecKind::Lpc);
    } else if (key == "post_process") {
        if (value == "DCT")
            SetDct(true);
        else if (value == "Mmt")
            SetMoments(true);
        else if (value == "avg")
            SetBands(true);
    } else if (key == "ncoef") {
        std::int32_t order = 0;
        if (ParseInt(value, order))
            SetNCoef(order);
    } else {
        return false;
    }
    return true;
}

std::string TSpecControls::SettingsText() const
{
    // Indexed by the value of ESpecKind, so the order has to follow the enum.
    static constexpr const char* kKinds[] = {"Hamming", "rect", "LP"};
    const char* align = Settings.LtaOn        ? "LTA"
                        : !Settings.AlignOn   ? "cursors"
                        : Settings.AlignFinal ? "final"
                                              : "initl";
    std::string text = "CH=" + FormatInt(ChannelNumber) + "\r\nalign=" + align +
                       "\r\nwindow_ms=" + FormatReal(Settings.WindowMs, 0, 3) +
                       "\r\npreem=" + (Settings.Alpha != 0.0 ? "true" : "false") +
                       "\r\nspec_window=" + kKinds[static_cast<int>(Settings.Kind)] + "\r\n";
    // The setters leave at most one of the three switches on, so one line can hold the choice.
    if (Settings.DctOn)
        text += "post_process=DCT\r\n";
    else if (Settings.MomentsOn)
        text += "post_process=Mmt\r\n";
    else if (Settings.BandsOn)
        text += "post_process=avg\r\n";
    if (Settings.Kind == ESpecKind::Lpc)
        text += "ncoef=" + FormatInt(Settings.NCoef) + "\r\n";
    return text;
}

} // namespace vk27
