/*
 * Runs a modal dialog that sets the sampling rate, duration and channel layout of a new plot.
 * ExecuteNewPlot gives the dialog a clone of the caller's preset and copies it back only after OK,
 * so a cancel changes nothing. Picking a list entry or stepping the rate writes to the clone at
 * once, and RefreshFields shows the clone's values again where they may have changed. Typed text
 * only sets an edited flag; OkPressed parses it, the rate before the duration, because the longest
 * duration depends on the sampling period.
 */
#include "acquisition/ui/NewDlg.h"

#include "acquisition/Presets.h"
#include "text/Numbers.h"
#include "text/StrDef.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenCtl.h"
#include "wave/MultiChDef.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vk27 {

namespace {

constexpr const char* kSoundCard = "mmAudio";
// In Hz and in ascending order. StepRate relies on that order and has the indexes 0 and 5 of the
// first and last entry written in.
constexpr double kSoundCardRates[] = {11025.0, 12000.0, 22050.0, 24000.0, 44100.0, 48000.0};
constexpr std::int32_t kLabelX = 10;
constexpr std::int32_t kFieldX = 165;
constexpr std::int32_t kRowHeight = 22;

std::string DeviceName(IRecPreset& preset)
{
    char buffer[256];
    preset.ADName(buffer, sizeof buffer);
    return buffer;
}

std::string NameOfPreset(IRecPreset& preset)
{
    char buffer[256];
    preset.PresetName(buffer, sizeof buffer);
    return buffer;
}

/// The sampling period the dialog works with, in ms: the preset's, or 22050 Hz when it has none.
double PeriodOf(IRecPreset& preset)
{
    // The comparison also turns away a NaN, so callers can divide by the result.
    const double period = preset.SampleMs();
    return period > 0.0 && std::isfinite(period) ? period : kPresetSampleMs;
}

/// The whole text as a real; false for anything else (nan and inf included).
bool ReadReal(TWndHandle edit, double& value)
{
    return ParseDouble(GetText(edit), value) && std::isfinite(value);
}

void ShowControl(TWndHandle control, bool visible)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->ShowWindow(control, visible);
}

} // namespace

TNewDlg::TNewDlg(IMultiCh* target, IRecPreset* working, IStrInList* plotPresets)
    : Target(target), PlotPresets(plotPresets), Working(working)
{
}

std::int32_t TNewDlg::PlotPresetCount()
{
    // A negative count is taken as none, since list positions are computed from this number.
    return PlotPresets ? std::max(PlotPresets->Count(), 0) : 0;
}

void TNewDlg::HandleMessage(TMessage& message)
{
    if (message.Id == WM_VSCROLL && RateSpin != nullptr &&
        TWndHandle::Unpack(message.LParam) == RateSpin->GetHandle()) {
        // The up-down sits at 2 between steps: 3 is a step up, 1 a step down.
        const std::int32_t position = HighWordSigned(static_cast<std::int64_t>(message.WParam));
        // Back to the middle, so that the next click again arrives as 1 or 3.
        RateSpin->SetPos(2);
        if (position != 2)
            StepRate(position > 2);
        return;
    }
    TGenDlg::HandleMessage(message);
}

bool TNewDlg::CreateControls()
{
    // The rate and duration fields must exist first: filling the preset list may call
    // SelectChannelPreset, which refreshes them.
    CreateRateControls();
    CreatePresetControls();
    RefreshFields();
    FocusControl(DurationEdit);
    SelectAllText(DurationEdit);
    // Cleared last, because filling the field may itself count as an edit. OK would then read back
    // the text, rounded to three decimals, in place of the preset's exact duration.
    DurationEdited = false;
    return TGenDlg::CreateControls();
}

void TNewDlg::CreateRateControls()
{
    RateLabel = CreateLabel("Sampling rate (kHz)", kLabelX, 17, 150, 18, Handle);
    RateEdit = CreateEdit(kFieldX, 14, 80, kRowHeight, Handle, kRateId);
    RateSpin = TUpDown::Make(0, kFieldX + 80, 14, 16, kRowHeight, Handle, RateEdit, 3, 1, 2);
    // Lies in the same place as RateEdit; RefreshFields shows one of the two, depending on the
    // device.
    RateText = CreateReadOnlyEdit(kFieldX, 14, 110, kRowHeight, Handle);
    ShowControl(RateText, false);
    DurationLabel = CreateLabel("Duration (seconds)", kLabelX, 49, 150, 18, Handle);
    DurationEdit = CreateEdit(kFieldX, 46, 80, kRowHeight, Handle, kDurationId);
}

void TNewDlg::CreatePresetControls()
{
    PresetLabel = CreateLabel("Channel preset", kLabelX, 81, 150, 18, Handle);
    PresetCombo = CreateDropList(kFieldX, 78, 120, 200, Handle, kPresetId);
    // List positions count from 0: the plot presets, then Monaural at count and Stereo at count +
    // 1. With 3 presets, stereo is 3 + 2 - 1 = 4.
    const std::int32_t count = PlotPresetCount();
    for (std::int32_t i = 1; i <= count; ++i)
        AddListItem(PresetCombo, PlotPresets->GetName(i));
    AddListItem(PresetCombo, "Monaural");
    AddListItem(PresetCombo, "Stereo");

    const std::int32_t channels = Working->NChan();
    if (DeviceName(*Working) == kSoundCard && (channels == 1 || channels == 2)) {
        SelectListItem(PresetCombo, count + channels - 1);
        return;
    }
    const std::string name = NameOfPreset(*Working);
    // Searched from the end, so the last of several equal names is selected.
    for (std::int32_t i = count; i >= 1; --i) {
        if (name == PlotPresets->GetName(i)) {
            SelectListItem(PresetCombo, i - 1);
            return;
        }
    }
    // Nothing in the list matches, so the first entry is applied to the working preset as well as
    // selected. Without plot presets that entry is Monaural.
    SelectChannelPreset(1);
    SelectListItem(PresetCombo, 0);
}

void TNewDlg::SelectChannelPreset(std::int32_t index)
{
    const std::int32_t count = PlotPresetCount();
    if (index >= 1 && index <= count) {
        TRef<IStrIn> body;
        if (PlotPresets->GetItem(index, body.Out()))
            Working->ReadPreset(body.Get(), PlotPresets->GetName(index));
        RefreshFields();
    } else if (index - count == 1 || index - count == 2) {
        // Asked before the default layout is set, so that it tells which device the preset had
        // until now. A sound-card preset keeps its rate, and a rate typed but not yet applied
        // stays in the field.
        const bool soundCard = DeviceName(*Working) == kSoundCard;
        Working->SetDefaultLayout(index - count);
        if (!soundCard) {
            Working->SetSampleMs(kPresetSampleMs);
            RefreshFields();
        }
    } else {
        return;
    }
    // A calibrated preset cannot be kept in a format without calibration: only the own header
    // and the compressed format (the codes up to kSaveCmprs) carry it.
    if (Working->AnyCalibrated() && Working->SaveFormat() > kSaveCmprs)
        Working->SetSaveFormat(kSaveDefault);
}

void TNewDlg::RefreshFields()
{
    const double period = PeriodOf(*Working);
    // The period is in ms, so its inverse is in kHz: 0.05 ms gives 20 kHz.
    const double rate = 1.0 / period;
    const bool soundCard = DeviceName(*Working) == kSoundCard;
    ShowControl(RateEdit, soundCard);
    if (RateSpin != nullptr)
        RateSpin->Show(soundCard);
    ShowControl(RateText, !soundCard);
    if (soundCard) {
        SetText(RateEdit, FormatReal(rate, 0, 3));
        SetText(RateLabel, "Sampling rate (kHz)");
    } else {
        const std::int32_t channels = Working->NChan();
        const std::int32_t first = Working->DChan(1);
        std::int32_t largest = 0;
        for (std::int32_t c = 1; c <= channels; ++c)
            largest = std::max(largest, Working->DChan(c));
        // Channels with larger divisors than the first run slower. With a period of 0.1 ms, a
        // first divisor of 1 and a largest of 4, the range goes from 10 down to 2.5 kHz.
        if (first > 0 && first < largest) {
            const double slowest = static_cast<double>(first) / largest / period;
            SetText(RateText, FormatReal(rate, 0, 1) + " -- " + FormatReal(slowest, 0, 1));
            SetText(RateLabel, "Sampling rate range (kHz)");
        } else {
            SetText(RateText, FormatReal(rate, 0, 3));
            SetText(RateLabel, "Sampling rate (kHz)");
        }
    }
    // Must follow the writes to RateEdit, which may set the flag through Command.
    RateEdited = false;
    SetText(DurationEdit, FormatReal(Working->BufSec(), 0, 3));
}

void TNewDlg::StepRate(bool up)
{
    double shown = 0.0;
    // Rounded to whole Hz so that a listed rate compares equal to its entry and is stepped past.
    // Unreadable text counts as 0, from which both directions lead to 11025.
    const double r = ReadReal(RateEdit, shown) ? std::nearbyint(shown * 1000.0) : 0.0;
    // The result when the loop finds no entry, which holds the rate at the ends of the table.
    double next = up ? kSoundCardRates[5] : kSoundCardRates[0];
    if (up) {
        for (std::int32_t i = 0; i < 5; ++i) {
            if (kSoundCardRates[i] > r) {
                next = kSoundCardRates[i];
                break;
            }
        }
    } else {
        // From the top, the first entry below r is the nearest one: 30 kHz steps down to 24.
        for (std::int32_t i = 5; i > 0; --i) {
            if (kSoundCardRates[i] < r) {
                next = kSoundCardRates[i];
                break;
            }
        }
    }
    SetText(RateEdit, FormatReal(next / 1000.0, 0, 3));
    // Set from the table's exact rate; with the flag cleared, OK does not parse the text again.
    Working->SetSampleMs(1000.0 / next);
    RateEdited = false;
}

double TNewDlg::MaxDuration()
{
    // A preset without channels still needs the room of one.
    const std::int64_t channels = std::max<std::int64_t>(Working->NChan(), 1);
    // Two bytes per sample and channel, rounded down to whole samples.
    const std::int64_t samples = kBufferLimitBytes / (2 * channels);
    return static_cast<double>(samples) * PeriodOf(*Working) / 1000.0;
}

void TNewDlg::Command(std::int32_t id, std::int32_t notification, TWndHandle control)
{
    switch (id) {
    case kRateId:
        if (notification == static_cast<std::int32_t>(EN_CHANGE))
            RateEdited = true;
        return;
    case kDurationId:
        if (notification == static_cast<std::int32_t>(EN_CHANGE))
            DurationEdited = true;
        return;
    case kPresetId:
        if (notification == static_cast<std::int32_t>(CBN_SELCHANGE)) {
            const std::int32_t selected = SelectedListItem(PresetCombo);
            // A negative index means no selection; SelectChannelPreset counts from 1.
            if (selected >= 0)
                SelectChannelPreset(selected + 1);
        }
        return;
    default:
        TGenDlg::Command(id, notification, control);
    }
}

bool TNewDlg::OkPressed()
{
    bool result = true;
    if (RateEdited) {
        double kHz = 0.0;
        // The inverse is tested too, because a tiny positive rate can overflow to an infinite
        // period.
        if (ReadReal(RateEdit, kHz) && kHz > 0.0 && std::isfinite(1.0 / kHz)) {
            Working->SetSampleMs(1.0 / kHz);
            RateEdited = false;
        } else {
            MessageBox("Sampling rate must be positive-valued", "New", MB_OK | MB_ICONWARNING);
            FocusControl(RateEdit);
            SelectAllText(RateEdit);
            result = false;
        }
    }
    const double maxDur = MaxDuration();
    // An untouched duration within the limit is kept unrounded. After a refused rate the duration
    // is still checked, so one OK can bring up two messages.
    if (!DurationEdited && Working->BufSec() <= maxDur)
        return result;

    double d = Working->BufSec();
    // Text that is no number asks for no duration at all: below the limit.
    if (DurationEdited && !ReadReal(DurationEdit, d))
        d = 0.0;
    if (d > maxDur) {
        MessageBox("Duration above limit", "Plot buffer", MB_OK | MB_ICONWARNING);
        // Down to the thousandths the field shows: a limit rounded up there would be refused
        // again on the next OK.
        d = std::max(std::floor(maxDur * 1000.0) / 1000.0, kShortestDuration);
        SetText(DurationEdit, FormatReal(d, 0, 3));
        // The corrected value is stored below, but the dialog stays open until OK is pressed
        // again.
        result = false;
    } else if (!(d >= kShortestDuration)) {
        MessageBox("Duration below limit", "Plot buffer", MB_OK | MB_ICONWARNING);
        d = kShortestDuration;
        SetText(DurationEdit, FormatReal(d, 0, 3));
        result = false;
    }
    // Reached after a correction too, so field and preset agree.
    Working->SetBufSec(d);
    return result;
}

bool ExecuteNewPlot(IMultiCh* target, IRecPreset* preset, IStrInList* plotPresets)
{
    if (preset == nullptr)
        return false;
    TRef<IRecPreset> working = TRef<IRecPreset>::Adopt(preset->ClonePreset());
    if (!working)
        return false;
    TRef<TNewDlg> dialog(New<TNewDlg>(target, working.Get(), plotPresets));
    if (!dialog->Create("New plot", 0, 223, 136, 394, 190, dialog->GetOwner()))
        return false;
    const bool ok = dialog->RunModal() == IDOK;
    dialog->Free();
    if (ok)
        preset->AssignPreset(working.Get());
    return ok;
}

} // namespace vk27
