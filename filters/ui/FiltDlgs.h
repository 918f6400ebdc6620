// The High-pass and Sine dialogs of the Filter menu: they read and check their fields, make the
// filter and hand it with the selected channel and the new-channel choice to the set.
#pragma once

#include "ui/framework/GenDlg.h"

#include <cstdint>
#include <string>

namespace vk27 {

class TMultiCh;

/// Reads a number as typed: the longest leading decimal number (after blanks and a "+"), 0 when
/// there is none, it does not fit or it is not finite. Locale-independent; never throws.
double ReadTypedNumber(const std::string& text);
/// The same for a whole number.
std::int32_t ReadTypedWhole(const std::string& text);

/// "High-pass filter": the bandwidth in Hz, at least 2000 / (dt x 4096), the smallest the
/// filter's 2048-sample half-width allows.
class THPFDlg : public TFiltDlg {
public:
    static constexpr std::int32_t kBandwidthId = 101;

    /// samplePeriodMs: of the channel the filter goes on (> 0).
    explicit THPFDlg(double samplePeriodMs) : SamplePeriodMs(samplePeriodMs) {}

    bool CreateControls() override;
    bool OkPressed() override;

    /// The lowest bandwidth the dialog accepts, Hz.
    double LowestBandwidthHz() const;
    /// After OK: the accepted bandwidth.
    double GetBandwidthHz() const { return BandwidthHz; }
    TWndHandle GetField() const { return Field; }

    /// The remembered window of the last accepted bandwidth (2000 / bandwidth), 40 ms at first.
    static double RememberedWindowMs();
    static void ForgetRemembered();

protected:
    ~THPFDlg() = default;

private:
    double SamplePeriodMs;
    double BandwidthHz = 0.0;
    TWndHandle Field;
};

/// "Sine wave generator": frequency (>= 0) and magnitude in the channel's units.
class TSineDlg : public TFiltDlg {
public:
    static constexpr std::int32_t kFrequencyId = 101;
    static constexpr std::int32_t kMagnitudeId = 102;

    /// units and rangeUnits: of the channel the tone is added to.
    TSineDlg(std::string units, double rangeUnits) : Units(std::move(units)), RangeUnits(rangeUnits) {}

    bool CreateControls() override;
    bool OkPressed() override;

    double GetFrequencyHz() const { return FrequencyHz; }
    double GetMagnitude() const { return Magnitude; }
    TWndHandle GetFrequencyField() const { return FrequencyField; }
    TWndHandle GetMagnitudeField() const { return MagnitudeField; }

    static void ForgetRemembered();

protected:
    ~TSineDlg() = default;

private:
    std::string Units;
    double RangeUnits;
    double FrequencyHz = 0.0;
    double Magnitude = 0.0;
    TWndHandle FrequencyField;
    TWndHandle MagnitudeField;
};

/// Runs the dialog over the set's selected channel and, on OK, applies the filter to it
/// (overwriting it or into a new channel). False when there is no selected channel, the dialog
/// was cancelled or the set did not apply the filter.
bool RunHighPassDialog(TMultiCh& set);
bool RunSineDialog(TMultiCh& set);

} // namespace vk27
