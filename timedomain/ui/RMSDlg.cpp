/*
 * Lets the user change the window length, window kind and dB mode of an RMS view. The two check
 * boxes act on the view at once, so the trace follows while the dialog is open; a typed length
 * waits for OkPressed. The constructor therefore records the view's three values before any
 * control exists, and CancelPressed puts them back.
 */
#include "timedomain/ui/RMSDlg.h"

#include "filters/ui/FiltDlgs.h"
#include "text/Numbers.h"
#include "timedomain/RMS.h"
#include "timedomain/ui/RMSView.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"

#include <cmath>

namespace vk27 {

namespace {

constexpr std::int32_t kFieldX = 100;
// Window length, Hamming and dB: CreateExtraControls places its controls at 0, 1 and 2 row steps,
// so a new row must be counted here too.
constexpr std::int32_t kRows = 3;
// The shortest window: the centre sample and one on each side.
constexpr double kMinimumSamples = 3.0;

} // namespace

std::string DbCheckCaption(float dbRef, double range, const std::string& units)
{
    // With dbRef 0 and a range of 20 V this is 1 * 20 / 4, shown as "dB rel 5.000 V RMS"; a dbRef
    // of 20 scales it by 0.1 to 0.500000.
    const double zeroDbLevel = std::pow(10.0, -dbRef / 20.0) * range / 4.0;
    return "dB rel " + FormatReal(zeroDbLevel, 0, dbRef != 0.0f ? 6 : 3) + " " + units + " RMS";
}

TRMSDlg::TRMSDlg(TRMSView& view, IMultiCh* set, bool modal, bool bound)
    : TViewDlg(view, set, modal, bound), Rms(view)
{
    OpenedWindowMs = view.GetWindowMs();
    OpenedHamming = view.IsHamming();
    OpenedDb = view.IsDbMode();
}

std::int32_t TRMSDlg::ExtraHeight()
{
    return kRows * kRowStep;
}

void TRMSDlg::CreateExtraControls(std::int32_t top)
{
    CreateLabel("Window (ms)", kLeft, top + 3, kFieldX - kLeft - 4, kRowHeight - 4, Handle);
    WindowField = CreateEdit(kFieldX, top, 80, kRowHeight, Handle, kWindowId);
    SetWindowText(Rms.GetWindowMs());
    // A length the preset gave is the preset's to change.
    EnableControl(WindowField, !Rms.IsWindowExplicit());
    // BS_CHECKBOX does not toggle itself on a click, so Command sets the mark along with the
    // view's mode.
    HammingButton = CreateStyledButton("Hamming", BS_CHECKBOX, kLeft, top + kRowStep, 120, kRowHeight, Handle,
                                       kHammingId);
    SetButtonChecked(HammingButton, Rms.IsHamming());
    const std::string caption = DbCheckCaption(Rms.GetDbRef(), Rms.SourceRange(), Rms.SourceUnits());
    DbButton =
        CreateStyledButton(caption, BS_CHECKBOX, kLeft, top + 2 * kRowStep, 220, kRowHeight, Handle, kDbId);
    SetButtonChecked(DbButton, Rms.IsDbMode());
    EnableControl(DbButton, !Bound);
}

void TRMSDlg::SetWindowText(double windowMs)
{
    SetFloatText(WindowField, 3, windowMs);
    // Read back from the control, so WindowEdited compares like with like. The comparison is of
    // text: "20" typed over "20.000" counts as an edit.
    ShownWindowText = GetText(WindowField);
}

bool TRMSDlg::WindowEdited() const
{
    return GetText(WindowField) != ShownWindowText;
}

bool TRMSDlg::OkPressed()
{
    // An untouched field is not parsed, so the view keeps its exact length instead of one rounded
    // for display.
    if (!WindowEdited())
        return true;
    const double value = ReadTypedNumber(GetText(WindowField));
    const double dtMs = Rms.SamplePeriodMs();
    // Without a source the period is 0 and no limits can be worked out. At 0.1 ms per sample the
    // lower one is 0.3 ms.
    if (dtMs > 0.0) {
        if (value < kMinimumSamples * dtMs) {
            MessageBox("Window length below limit", "RMS trace", MB_OK | MB_ICONWARNING);
            SetWindowText(kMinimumSamples * dtMs);
            FocusControl(WindowField);
            return false;
        }
        if (LimitRmsWindowMs(value, dtMs) != value) {
            MessageBox("Window length above limit", "RMS trace", MB_OK | MB_ICONWARNING);
            SetWindowText(RmsWindowLimitMs(dtMs));
            FocusControl(WindowField);
            return false;
        }
    }
    Rms.SetWindowMs(value);
    return true;
}

void TRMSDlg::Command(std::int32_t id, std::int32_t notification, TWndHandle control)
{
    switch (id) {
    case kHammingId: {
        const bool on = !Rms.IsHamming();
        SetButtonChecked(HammingButton, on);
        // The cosine window is about half as wide: the length follows, unless being typed.
        if (!WindowEdited()) {
            // 20 ms becomes 40 when Hamming goes on and 20 again when it goes off.
            const double windowMs = Rms.GetWindowMs() * (on ? 2.0 : 0.5);
            SetWindowText(windowMs);
            Rms.SetWindowMs(windowMs);
        }
        Rms.SetHamming(on);
        return;
    }
    case kDbId: {
        const bool on = !Rms.IsDbMode();
        SetButtonChecked(DbButton, on);
        Rms.SetDbMode(on);
        return;
    }
    default:
        TViewDlg::Command(id, notification, control);
    }
}

void TRMSDlg::CancelPressed()
{
    // The setters ignore values that are unchanged, so cancelling an untouched dialog does not run
    // the analysis again.
    Rms.SetWindowMs(OpenedWindowMs);
    Rms.SetHamming(OpenedHamming);
    Rms.SetDbMode(OpenedDb);
    TViewDlg::CancelPressed();
}

} // namespace vk27
