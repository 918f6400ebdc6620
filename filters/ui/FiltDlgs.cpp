/*
 * Asks for the settings of a high-pass filter or a sine tone and applies the resulting filter to
 * the set's selected channel. Each Run function takes the sample period, or the units and range,
 * from that channel's image, runs a modal dialog and goes on only after OK. CreateControls fills
 * the fields from values kept for the whole program; OkPressed parses and checks the input, then
 * updates them, so the next dialog opens with the last accepted settings.
 */
#include "filters/ui/FiltDlgs.h"

#include "filters/HPF.h"
#include "filters/Sine.h"
#include "ui/framework/DlgCtl.h"
#include "wave/MultiCh.h"
#include "wave/WaveObj.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace vk27 {

namespace {

// Remembered while the program runs: the high-pass as its window (2000 / bandwidth), the sine's
// magnitude as a fraction of the channel's range, so that it suits the next channel too.
double gHpfWindowMs = THPF::WindowMsFor(kDefaultHighPassHz);
double gSineFrequencyHz = 100.0;
double gSineMagnitudeFraction = 0.05;

constexpr std::int32_t kLabelX = 10, kLabelWidth = 165, kFieldX = 180, kFieldWidth = 80;
constexpr std::int32_t kRowHeight = 22, kFirstRowY = 14, kRowStep = 32;

TWndHandle AddRow(TWndHandle dialog, std::int32_t row, const std::string& label, std::int32_t id)
{
    // Row 0 lies at y = 14, row 1 at 14 + 32 = 46.
    const std::int32_t y = kFirstRowY + row * kRowStep;
    CreateLabel(label, kLabelX, y + 3, kLabelWidth, kRowHeight - 4, dialog);
    return CreateEdit(kFieldX, y, kFieldWidth, kRowHeight, dialog, id);
}

/// The selected channel of the set and its image; false when there is none.
bool SelectedChannel(TMultiCh& set, TWaveObj*& channel, IWaveImg*& image)
{
    channel = set.GetChannel(set.GetSelected());
    image = channel != nullptr ? channel->GetImage() : nullptr;
    return channel != nullptr && image != nullptr;
}

template <class T>
T ReadLeadingNumber(const std::string& text)
{
    // from_chars takes neither leading blanks nor a plus sign, so both are skipped first. It stops
    // at the first character that doesn't fit: "12.5 Hz" gives 12.5, or 12 as a whole number.
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && (*first == ' ' || *first == '\t'))
        ++first;
    if (first != last && *first == '+')
        ++first;
    T value = 0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc())
        return 0;
    // from_chars also accepts "inf" and "nan" for floating types; they become 0 here, so callers
    // need no NaN case.
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            return 0;
    }
    return value;
}

} // namespace

double ReadTypedNumber(const std::string& text)
{
    return ReadLeadingNumber<double>(text);
}

std::int32_t ReadTypedWhole(const std::string& text)
{
    return ReadLeadingNumber<std::int32_t>(text);
}

// ---- High-pass

double THPFDlg::LowestBandwidthHz() const
{
    // The widest window the filter has: 2 x its largest half-width samples.
    return THPF::CutoffHzFor(SamplePeriodMs * (2.0 * THPFKernel::kMaxHalfWidth));
}

double THPFDlg::RememberedWindowMs()
{
    return gHpfWindowMs;
}

void THPFDlg::ForgetRemembered()
{
    gHpfWindowMs = THPF::WindowMsFor(kDefaultHighPassHz);
}

bool THPFDlg::CreateControls()
{
    Field = AddRow(Handle, 0, "Filter bandwidth (Hz)", kBandwidthId);
    SetFloatText(Field, 1, THPF::CutoffHzFor(gHpfWindowMs));
    return TFiltDlg::CreateControls();
}

bool THPFDlg::OkPressed()
{
    // At a period of 0.1 ms the widest window is 0.1 x 4096 = 409.6 ms, so the limit is 2000 /
    // 409.6, about 4.88 Hz. Unreadable text reads as 0 and falls below it.
    const double lowest = LowestBandwidthHz();
    const double bandwidthHz = ReadTypedNumber(GetText(Field));
    // Below the limit the filter's half-width would pass the 2048 samples it is cut to, and the
    // cutoff would silently be higher than asked.
    if (!(bandwidthHz >= lowest)) {
        MessageBox("bw below limit", "High-pass", MB_OK | MB_ICONWARNING);
        SetFloatText(Field, 3, lowest);
        FocusControl(Field);
        return false;
    }
    BandwidthHz = bandwidthHz;
    gHpfWindowMs = THPF::WindowMsFor(bandwidthHz);
    return true;
}

// ---- Sine

void TSineDlg::ForgetRemembered()
{
    gSineFrequencyHz = 100.0;
    gSineMagnitudeFraction = 0.05;
}

bool TSineDlg::CreateControls()
{
    FrequencyField = AddRow(Handle, 0, "Sine wave frequency (Hz)", kFrequencyId);
    MagnitudeField = AddRow(Handle, 1, "Magnitude (" + Units + ")", kMagnitudeId);
    SetFloatText(FrequencyField, 1, gSineFrequencyHz);
    SetFloatText(MagnitudeField, 3, gSineMagnitudeFraction * RangeUnits);
    return TFiltDlg::CreateControls();
}

bool TSineDlg::OkPressed()
{
    const double frequencyHz = ReadTypedNumber(GetText(FrequencyField));
    if (frequencyHz < 0.0) {
        MessageBox("frequency must be non-negative", "Sine", MB_OK | MB_ICONWARNING);
        FocusControl(FrequencyField);
        return false;
    }
    FrequencyHz = frequencyHz;
    // A negative magnitude is accepted and inverts the tone; unreadable text gives 0, which adds
    // nothing.
    Magnitude = ReadTypedNumber(GetText(MagnitudeField));
    gSineFrequencyHz = frequencyHz;
    // With a zero range there is no fraction to compute, so the earlier one stays. Otherwise 0.5
    // on a range of 10 is kept as 0.05, and a channel with a range of 2 then opens at 0.1.
    if (RangeUnits != 0.0)
        gSineMagnitudeFraction = Magnitude / RangeUnits;
    return true;
}

// ---- Running them

bool RunHighPassDialog(TMultiCh& set)
{
    TWaveObj* channel = nullptr;
    IWaveImg* image = nullptr;
    if (!SelectedChannel(set, channel, image))
        return false;
    const double periodMs = image->GetSamplePeriod();
    // The bandwidth limit divides by this period, so it must be positive and finite; the negated
    // test also turns away NaN.
    if (!(periodMs > 0.0) || !std::isfinite(periodMs))
        return false;
    TRef<THPFDlg> dialog(New<THPFDlg>(periodMs));
    if (!dialog->Create("High-pass filter", 0, 200, 200, 360, 150, dialog->GetOwner()))
        return false;
    const bool ok = dialog->RunModal() == IDOK;
    const double bandwidthHz = dialog->GetBandwidthHz();
    const bool newChannel = dialog->IsNewChannel();
    dialog->Free();
    if (!ok)
        return false;
    TRef<IWaveFilterC> filter(New<THPF>(bandwidthHz));
    return set.ApplyFilter(filter.Get(), channel, newChannel ? 1 : 0);
}

bool RunSineDialog(TMultiCh& set)
{
    TWaveObj* channel = nullptr;
    IWaveImg* image = nullptr;
    if (!SelectedChannel(set, channel, image))
        return false;
    char units[256] = {};
    image->GetUnits(units, static_cast<std::int32_t>(sizeof units));
    // Ends the text even if GetUnits filled the whole buffer, since the string below reads up to
    // the first null.
    units[sizeof units - 1] = '\0';
    TRef<TSineDlg> dialog(New<TSineDlg>(std::string(units), image->GetRange()));
    if (!dialog->Create("Sine wave generator", 0, 200, 200, 360, 180, dialog->GetOwner()))
        return false;
    const bool ok = dialog->RunModal() == IDOK;
    const double frequencyHz = dialog->GetFrequencyHz();
    const double magnitude = dialog->GetMagnitude();
    const bool newChannel = dialog->IsNewChannel();
    dialog->Free();
    if (!ok)
        return false;
    // The phase is 0 degrees and the generator adds a cosine, so sample 0 gets the full magnitude.
    TRef<IWaveFilterC> filter(New<SineFilter>(frequencyHz, magnitude, 0.0));
    return set.ApplyFilter(filter.Get(), channel, newChannel ? 1 : 0);
}

} // namespace vk27
