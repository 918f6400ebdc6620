// The RMS trace window: the running RMS level of a channel, linear in its units or in dB.
#pragma once

#include "timedomain/ui/GenView.h"

#include <cstdint>

namespace vk27 {

class TRMSView : public TGenView {
public:
    static constexpr double kDefaultWindowMs = 20.0;

    explicit TRMSView(IStrIn* settings) : TGenView(settings) {}

    /// "RMS trace".
    void GetTitle(char* buffer, std::int32_t size) override;
    /// Another RMS view with the same common settings, dB mode, window kind, reference and,
    /// when given explicitly, window length.
    bool SameAs(IWaveAnalyser* other) override;
    /// "dB", "Hamming" (doubling the window when no "window_ms=" came before), "window_ms="
    /// (> 0, then explicit) and "dB_ref=", then the common lines.
    bool ParseSetting(const char* line, std::int32_t context) override;
    /// TRMSDlg.
    bool ShowDialog(IMultiCh* set, bool modal, bool bound) override;
    /// A new TRMS with the present settings on the bound channel; the plot's tick step and
    /// position for the mode.
    void Compute(std::int32_t mode) override;

    double GetWindowMs() { return ReadSettings(), WindowMs; }
    bool IsWindowExplicit() { return ReadSettings(), WindowExplicit; }
    bool IsDbMode() { return ReadSettings(), DbMode; }
    bool IsHamming() { return ReadSettings(), Hamming; }
    float GetDbRef() { return ReadSettings(), DbRef; }
    /// The dialog's changes; each runs the analysis again.
    void SetWindowMs(double windowMs);
    void SetDbMode(bool on);
    void SetHamming(bool on);

    /// The source's sample interval and range (0 and 1 without one), units ("" without one).
    double SamplePeriodMs() { return SourcePeriodMs(); }
    double SourceRange();
    std::string SourceUnits();

protected:
    ~TRMSView() = default;

private:
    double WindowMs = kDefaultWindowMs;
    bool WindowExplicit = false;
    bool DbMode = false;
    bool Hamming = false;
    float DbRef = 0.0f;
};

} // namespace vk27
