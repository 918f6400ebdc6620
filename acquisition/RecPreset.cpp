// The recording preset: a recording layout read from a recording section, and its save formats.
#include "acquisition/PresetText.h"
#include "acquisition/Presets.h"
#include "text/StrDef.h"

#include <cmath>
#include <cstring>
#include <string>

namespace vk27 {
namespace {

// Indexed by the format code, so the words must stand in the order of the kSave constants; both
// functions at the end of the file rely on it.
constexpr const char* kSaveFormatWords[] = {"default", "cmprs", "RIFF", "SPHERE", "nohdr"};
constexpr std::int32_t kSaveFormatCount = 5;
// The order in which `save_format=` words are compared.
constexpr std::int32_t kSaveWordOrder[] = {kSaveDefault, kSaveCmprs, kSaveSphere, kSaveRiff, kSaveNoHdr};

} // namespace

// Tries every key on each line until an empty line ends the section. BufferSec, DisplaySec and the
// save format are not reset first, so they keep their earlier values when their keys are missing.
void TRecPreset::ReadPreset(IStrIn* reader, const char* name)
{
    ChannelCount = 1;
    ScanCount = 0;
    PeriodMs = kPresetSampleMs;
    ViewNumber = 0;
    Name = PresetTextOf(name);
    DeviceName.clear();
    StopMask = 0;
    PromptFileName = DefaultPromptText;
    // Channels the table never reaches (a CH= line before NCHAN=) read as zero, not as what an
    // earlier preset left there.
    ScanOffsets.fill(0);
    ScanSteps.fill(0);
    Resolutions.fill(0);
    ChannelNames.fill(std::string());

    std::int32_t current = 0;
    std::int32_t defaultRes = 0;
    bool tableReady = false;
    char line[kStrLineLength];
    for (;;) {
        // Without a reader the first line is already the empty one, which leaves one channel with
        // default settings.
        if (reader != nullptr)
            reader->ReadLine(line, kStrLineLength);
        else
            line[0] = '\0';
        // The empty line still passes through the whole body, so a section with no CH= line gets
        // its channel table before the loop ends.
        const bool last = line[0] == '\0';
        std::int32_t n = 0;
        double x = 0.0;
        const char* rest = nullptr;
        if (MatchInt(line, "NCHAN=", n))
            ChannelCount = n > kMaxChannels ? kMaxChannels : n;
        MatchInt(line, "NSCAN=", ScanCount);
        MatchDouble(line, "bufsec=", BufferSec);
        MatchDouble(line, "dspsec=", DisplaySec);
        // Both rate keys set the same period, so the later line wins; sample_Hz=8000 gives 1000 /
        // 8000 = 0.125 ms.
        MatchDouble(line, "sample_ms=", PeriodMs);
        // A rate so small that its period is not finite is refused like a non-finite number.
        if (MatchDouble(line, "sample_Hz=", x) && x > 0.0 && std::isfinite(1000.0 / x))
            PeriodMs = 1000.0 / x;
        MatchInt(line, "default_view=", ViewNumber);
        if (MatchKey(line, "ADname=", rest))
            DeviceName = rest;
        MatchInt(line, "PP_mask=", StopMask);
        if (MatchKey(line, "prompt=", rest))
            PromptFileName = rest;
        MatchInt(line, "RES=", defaultRes);
        // An unknown word leaves the format unchanged, since the result is ignored.
        if (MatchKey(line, "save_format=", rest))
            SetSaveFormatByName(this, rest);
        const bool chLine = MatchInt(line, "CH=", current);
        // The table is built once, at the first CH= line, from what was read so far. NCHAN=2 and
        // RES=12 before it give both channels resolution 12; a RES= after it no longer changes the
        // other channels.
        if ((chLine || last) && !tableReady) {
            for (std::int32_t c = 1; c <= ChannelCount; ++c) {
                ScanOffsets[c] = c;
                ScanSteps[c] = 0;
                ChannelNames[c].clear();
                Resolutions[c] = defaultRes;
            }
            tableReady = true;
        }
        // The last CH= number stays current for the lines below it. Under a number outside
        // 1..ChannelCount the channel keys are skipped, which keeps the indexes within the table.
        if (current >= 1 && current <= ChannelCount) {
            MatchInt(line, "OCHAN=", ScanOffsets[current]);
            MatchInt(line, "DCHAN=", ScanSteps[current]);
            if (MatchKey(line, "CHname=", rest))
                ChannelNames[current] = rest;
            MatchInt(line, "RES=", Resolutions[current]);
        }
        if (last)
            break;
    }
    // These defaults wait for the end because NSCAN= may stand on any line. Two channels without
    // NSCAN= or DCHAN= get a scan of 2 and steps of 2, which with offsets 1 and 2 means
    // interleaved samples.
    if (ScanCount == 0)
        ScanCount = ChannelCount;
    for (std::int32_t c = 1; c <= ChannelCount; ++c) {
        if (ScanSteps[c] == 0)
            ScanSteps[c] = ScanCount;
    }
}

// Gives each channel one word per scan: two channels get offsets 1 and 2 with steps of 2. A count
// above kMaxChannels is cut to it. The period, buffer and display times and save format stay as
// they were.
void TRecPreset::SetDefaultLayout(std::int32_t channelCount)
{
    ViewNumber = 0;
    Name.clear();
    DeviceName = "mmAudio";
    StopMask = 0;
    PromptFileName = DefaultPromptText;
    const std::int32_t n = channelCount > kMaxChannels ? kMaxChannels : channelCount;
    ChannelCount = n;
    ScanCount = n;
    for (std::int32_t c = 1; c <= n; ++c) {
        ScanOffsets[c] = c;
        ScanSteps[c] = n;
        // Zero means no resolution of the channel's own, so ChannelResolution falls back to the
        // calibration entry or to 15.
        Resolutions[c] = 0;
        ChannelNames[c].clear();
    }
}

IRecPreset* TRecPreset::ClonePreset()
{
    TRef<TRecPreset> copy(New<TRecPreset>());
    copy->AssignPreset(this);
    return copy.Detach();
}

// Reads the source only through the interface's getters, so any IRecPreset implementation can be
// copied. A null source, or the preset itself, changes nothing.
void TRecPreset::AssignPreset(IRecPreset* source)
{
    if (source == nullptr || source == this)
        return;
    char text[kPresetTextLength];
    SetCalPreset(source->GetCalPreset());
    ViewNumber = source->DefaultView();
    // One buffer serves all the texts, so each must be stored in its string before the next getter
    // overwrites it.
    source->PresetName(text, kPresetTextLength);
    Name = text;
    source->ADName(text, kPresetTextLength);
    DeviceName = text;
    StopMask = source->PPMask();
    source->PromptFile(text, kPresetTextLength);
    PromptFileName = text;
    source->SessionName(text, kPresetTextLength);
    SessionText = text;
    source->RecordingName(text, kPresetTextLength);
    RecordingText = text;
    Format = source->SaveFormat();
    IsRecorded = source->Recorded();
    source->DefaultPrompt(text, kPresetTextLength);
    DefaultPromptText = text;
    const std::int32_t n = source->NChan();
    ChannelCount = n > kMaxChannels ? kMaxChannels : n;
    ScanCount = source->NScan();
    PeriodMs = source->SampleMs();
    BufferSec = source->BufSec();
    DisplaySec = source->DspSec();
    for (std::int32_t c = 1; c <= ChannelCount; ++c) {
        ScanOffsets[c] = source->OChan(c);
        ScanSteps[c] = source->DChan(c);
        source->ChannelName(text, kPresetTextLength, c);
        ChannelNames[c] = text;
        Resolutions[c] = source->OwnResolution(c);
    }
}

bool TRecPreset::AnyCalibrated()
{
    for (std::int32_t c = 1; c <= ChannelCount && c <= kMaxChannels; ++c) {
        if (IsCalibrated(c))
            return true;
    }
    return false;
}

void TRecPreset::RecordingName(char* buffer, std::int32_t size)
{
    CopyTextOut(RecordingText, buffer, size);
}

// Finds the channel's calibration entry by the channel's name. Entries count from 1, and 0 stands
// for an invalid channel, no calibration preset or no matching name, so callers test for k >= 1
// before using CalPreset.
std::int32_t TRecPreset::LookUp(std::int32_t c)
{
    if (!Valid(c) || !CalPreset)
        return 0;
    const std::int32_t k = CalPreset->IndexOfName(ChannelNames[c].c_str());
    return k >= 1 ? k : 0;
}

void TRecPreset::ChannelName(char* buffer, std::int32_t size, std::int32_t c)
{
    CopyTextOut(Valid(c) ? std::string_view(ChannelNames[c]) : std::string_view(""), buffer, size);
}

// The channel's own positive resolution wins over the calibration entry's, and 15 is used when
// there is neither; an invalid channel gives 0.
std::int32_t TRecPreset::ChannelResolution(std::int32_t c)
{
    if (!Valid(c))
        return 0;
    if (Resolutions[c] > 0)
        return Resolutions[c];
    const std::int32_t k = LookUp(c);
    return k >= 1 ? CalPreset->EntryResolution(k) : 15;
}

// Like the two setters below, ignores NaN and infinity and keeps the old value; zero and negative
// numbers are accepted.
void TRecPreset::SetBufSec(double seconds)
{
    if (std::isfinite(seconds))
        BufferSec = seconds;
}

void TRecPreset::SetDspSec(double seconds)
{
    if (std::isfinite(seconds))
        DisplaySec = seconds;
}

void TRecPreset::SetSampleMs(double periodMs)
{
    if (std::isfinite(periodMs))
        PeriodMs = periodMs;
}

// An invalid channel gives an empty text, while a valid channel without a calibration entry is
// taken to be in Volts.
void TRecPreset::ChannelUnits(char* buffer, std::int32_t size, std::int32_t c)
{
    if (!Valid(c)) {
        CopyTextOut("", buffer, size);
        return;
    }
    const std::int32_t k = LookUp(c);
    if (k >= 1)
        CalPreset->EntryUnits(buffer, size, k);
    else
        CopyTextOut("Volts", buffer, size);
}

// The comparison is exact and case-sensitive, so "RIFF" is found and "riff" is not. Without a
// match the preset is left untouched.
bool SetSaveFormatByName(IRecPreset* preset, const char* word)
{
    if (preset == nullptr || word == nullptr)
        return false;
    for (const std::int32_t format : kSaveWordOrder) {
        if (std::strcmp(word, kSaveFormatWords[format]) == 0) {
            preset->SetSaveFormat(format);
            return true;
        }
    }
    return false;
}

const char* SaveFormatWord(std::int32_t format)
{
    if (format < 0 || format >= kSaveFormatCount)
        return nullptr;
    return kSaveFormatWords[format];
}

} // namespace vk27
