/*
 * Shows a channel's running RMS level by building a fresh TRMS filter from the view's settings
 * whenever the analysis runs. The settings come first from the preset lines through ParseSetting
 * and later from the dialog through the setters, each of which calls Refresh on a real change. The
 * setters do not read the preset lines themselves, so a getter must have done so before, as the
 * dialog's constructor does; otherwise lines read later could overwrite the change.
 */
#include "timedomain/ui/RMSView.h"

#include "timedomain/RMS.h"
#include "timedomain/ui/RMSDlg.h"

#include <cstring>

namespace vk27 {

namespace {

// Plot positions of the trace (16-bit counts of pan): a dB trace is shown from its upper part,
// lower with a calibrated reference; a linear one from its zero up.
constexpr std::int32_t kDbPosition = 26214;
constexpr std::int32_t kCalibratedDbPosition = -26214;
constexpr std::int32_t kLinearPosition = -32768;
constexpr float kDbTickStep = 10.0f;

} // namespace

void TRMSView::GetTitle(char* buffer, std::int32_t size)
{
    CopyTextOut("RMS trace", buffer, size);
}

bool TRMSView::SameAs(IWaveAnalyser* other)
{
    // The cast gives nil for another kind of analyser and for a nil argument, so both answer
    // false.
    auto* view = dynamic_cast<TRMSView*>(other);
    if (view == nullptr || !TGenView::SameAs(other))
        return false;
    // Read: both views' settings are in.
    if (DbMode != view->DbMode || Hamming != view->Hamming || WindowExplicit != view->WindowExplicit ||
        DbRef != view->DbRef)
        return false;
    // Both flags are equal here. A length that no preset gave is left out, so two such views match
    // even at 20 and 35 ms.
    return !WindowExplicit || WindowMs == view->WindowMs;
}

bool TRMSView::ParseSetting(const char* line, std::int32_t context)
{
    double value = 0.0;
    if (std::strcmp(line, "dB") == 0) {
        DbMode = true;
        return true;
    }
    if (std::strcmp(line, "Hamming") == 0) {
        // The cosine window is about half as wide as a rectangular one of the same length.
        if (!Hamming && !WindowExplicit)
            WindowMs *= 2.0;
        // Setting the flag keeps a repeated line from doubling again. "Hamming" alone gives 40 ms;
        // with "window_ms=25" the result is 25 in either order.
        Hamming = true;
        return true;
    }
    if (MatchDouble(line, "window_ms=", value)) {
        if (value > 0.0) {
            WindowMs = value;
            WindowExplicit = true;
        }
        // A length of 0 or less is dropped, yet the line counts as taken and does not reach the
        // base.
        return true;
    }
    float reference = 0.0f;
    if (MatchSingle(line, "dB_ref=", reference)) {
        DbRef = reference;
        return true;
    }
    return TGenView::ParseSetting(line, context);
}

bool TRMSView::ShowDialog(IMultiCh* set, bool modal, bool bound)
{
    TRef<TRMSDlg> dialog(New<TRMSDlg>(*this, set, modal, bound));
    return dialog->Run() == IDOK;
}

void TRMSView::Compute(std::int32_t mode)
{
    IWaveObj* plot = GetPlotWave();
    if (plot == nullptr)
        return;
    // The filter gets the settings as they stand now, hence a new one for every run.
    TRef<TRMS> filter(New<TRMS>(DbMode, DbRef, Hamming, WindowMs));
    RunFilter(filter.Get(), mode);
    if (DbMode) {
        plot->SetYTic(kDbTickStep);
        plot->SetYShift(DbRef != 0.0f ? kCalibratedDbPosition : kDbPosition);
        return;
    }
    plot->SetYShift(kLinearPosition);
}

void TRMSView::SetWindowMs(double windowMs)
{
    // Written as a negated test so that NaN is turned away along with 0 and negative lengths.
    if (!(windowMs > 0.0) || windowMs == WindowMs)
        return;
    WindowMs = windowMs;
    Refresh(0);
}

void TRMSView::SetDbMode(bool on)
{
    if (on == DbMode)
        return;
    DbMode = on;
    Refresh(0);
}

void TRMSView::SetHamming(bool on)
{
    if (on == Hamming)
        return;
    Hamming = on;
    Refresh(0);
}

double TRMSView::SourceRange()
{
    IWaveObj* source = GetSource();
    return source != nullptr ? source->GetImage()->GetRange() : 1.0;
}

std::string TRMSView::SourceUnits()
{
    IWaveObj* source = GetSource();
    if (source == nullptr)
        return {};
    // Zeroed, so the text is empty if GetUnits writes nothing.
    char units[kStrLineLength] = {};
    source->GetImage()->GetUnits(units, kStrLineLength);
    return units;
}

} // namespace vk27
