// The settings dialog of the RMS trace: the window length with its limits, the window kind and
// the dB mode with the level that reads 0 dB.
#pragma once

#include "timedomain/ui/ViewDlg.h"

#include <cstdint>
#include <string>

namespace vk27 {

class TRMSView;

/// The caption of the dB check box: "dB rel " + v + " " + units + " RMS", v = 10^(-dbRef / 20)
/// range / 4 (the RMS level that reads 0 dB) with 6 decimals when a reference is set, else 3.
[[nodiscard]] std::string DbCheckCaption(float dbRef, double range, const std::string& units);

class TRMSDlg : public TViewDlg {
public:
    static constexpr std::int32_t kWindowId = 201;
    static constexpr std::int32_t kHammingId = 202;
    static constexpr std::int32_t kDbId = 203;

    TRMSDlg(TRMSView& view, IMultiCh* set, bool modal, bool bound);

    /// An edited window length below 3 dt or above the limit is refused with a message and
    /// set to that bound; otherwise the view takes it.
    bool OkPressed() override;
    void Command(std::int32_t id, std::int32_t notification, TWndHandle control) override;
    /// The window length, kind and dB mode as they were, then the common settings.
    void CancelPressed() override;

    TWndHandle GetWindowField() const { return WindowField; }
    TWndHandle GetHammingButton() const { return HammingButton; }
    TWndHandle GetDbButton() const { return DbButton; }

protected:
    ~TRMSDlg() = default;

    std::int32_t ExtraHeight() override;
    void CreateExtraControls(std::int32_t top) override;
    std::string CloseText() override { return "Close RMS"; }

private:
    void SetWindowText(double windowMs);
    /// The user changed the window field since the dialog last set it.
    bool WindowEdited() const;

    TRMSView& Rms;
    TWndHandle WindowField;
    TWndHandle HammingButton;
    TWndHandle DbButton;
    std::string ShownWindowText; // what the dialog last put in the window field
    double OpenedWindowMs = 0.0;
    bool OpenedHamming = false;
    bool OpenedDb = false;
};

} // namespace vk27
