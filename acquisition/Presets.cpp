// Calibration and recording presets.
#include "acquisition/Presets.h"

#include "text/StrDef.h"

#include <cmath>
#include <cstring>

namespace vk27 {
namespace {

// Indexed by the kSave constants, so the words stand in the order of those values; SaveFormatWord
// and SetSaveFormatByName both rely on it.
constexpr const char* kSaveFormatWords[] = {"default", "cmprs", "RIFF", "SPHERE", "nohdr"};
constexpr std::int32_t kSaveFormatCount = 5;
// The order in which `save_format=` words are compared.
constexpr std::int32_t kSaveWordOrder[] = {kSaveDefault, kSaveCmprs, kSaveSphere, kSaveRiff, kSaveNoHdr};

// Every text crossing these interfaces fits a reader's line.
constexpr std::int32_t kTextLength = kStrLineLength;

// Constructing a std::string from a null pointer is undefined, so null is turned into "" here.
std::string TextOf(const char* text)
{
    return text != nullptr ? text : "";
}

// Sample count of seconds at a period, or -1 when it is not a count below 2^31.
std::int64_t SampleCount(double seconds, double periodMs)
{
    const double count = std::nearbyint(seconds * 1000.0 / periodMs);
    if (!std::isfinite(count) || count < 0.0 || count > static_cast<double>(INT32_MAX))
        return -1;
    return static_cast<std::int64_t>(count);
}

// Period of channel c: channel 1's period scaled by the ratio of their scan steps. Anything
// that is not a usable period (a zero step of channel 1 divides by zero) is 22050 Hz.
double ChannelPeriodMs(IRecPreset* preset, std::int32_t c)
{
    double periodMs = preset->SampleMs();
    // Channel 1 skips the scaling, so a zero step there does not spoil its own period. For the
    // others, 0.2 ms with step 6 against channel 1's 3 gives 0.4 ms.
    if (c != 1)
        periodMs = periodMs * preset->DChan(c) / preset->DChan(1);
    if (!std::isfinite(periodMs) || periodMs <= 0.0)
        periodMs = kPresetSampleMs;
    return periodMs;
}

std::string ChannelNameOf(IRecPreset* preset, std::int32_t c)
{
    char buffer[kTextLength];
    preset->ChannelName(buffer, kTextLength, c);
    return buffer;
}

std::string WaveText(IWaveObj* wave, void (IWaveImg::*get)(char*, std::int32_t))
{
    IWaveImg* image = wave != nullptr ? wave->GetImage() : nullptr;
    if (image == nullptr)
        return {};
    char buffer[kTextLength];
    (image->*get)(buffer, kTextLength);
    return buffer;
}

} // namespace

// ---- TCalPreset ----

const TCalEntry* TCalPreset::Entry(std::int32_t i) const
{
    // Entries are numbered from 1, so the 0 that IndexOfName returns for an unknown name yields
    // null here, as does a number past Count.
    if (i < 1 || i > Count)
        return nullptr;
    return &Entries[static_cast<std::size_t>(i - 1)];
}

TCalEntry* TCalPreset::At(std::int32_t i)
{
    return const_cast<TCalEntry*>(static_cast<const TCalPreset*>(this)->Entry(i));
}

void TCalPreset::ReadPreset(IStrIn* reader)
{
    // Count stays 0 until the whole text is read, so a null reader leaves an empty preset.
    Count = 0;
    if (reader == nullptr)
        return;
    char line[kStrLineLength];
    // Counts past 256 only mark the entries being dropped; stop counting there.
    std::int32_t opened = 0;
    for (;;) {
        reader->ReadLine(line, kStrLineLength);
        if (line[0] == '\0')
            break;
        const char* rest = nullptr;
        if (MatchKey(line, "CHname=", rest)) {
            // Stops at kMaxCalEntries + 1: that value says the current block is surplus, and
            // further CHname= lines leave it there.
            if (opened <= kMaxCalEntries)
                ++opened;
            if (opened <= kMaxCalEntries) {
                TCalEntry& entry = Entries[static_cast<std::size_t>(opened - 1)];
                // The slot may still hold an entry of an earlier read; without the reset, keys
                // absent from this block would keep those old values.
                entry = TCalEntry{};
                entry.ChName = rest;
            }
            continue;
        }
        // Skips lines before the first CHname= and the lines of dropped entries, so the index
        // below stays between 0 and kMaxCalEntries - 1.
        if (opened < 1 || opened > kMaxCalEntries)
            continue;
        TCalEntry& entry = Entries[static_cast<std::size_t>(opened - 1)];
        MatchInt(line, "A/D_CHAN=", entry.ADChan);
        MatchInt(line, "GAIN=", entry.Gain);
        MatchInt(line, "RES=", entry.Res);
        // The number reader refuses nan and inf, so every value here is finite.
        MatchDouble(line, "range=", entry.Range);
        MatchDouble(line, "offset=", entry.Offset);
        MatchDouble(line, "log2_range=", entry.Log2Range);
        if (MatchKey(line, "units_name=", rest))
            entry.UnitsName = rest;
    }
    Count = opened < kMaxCalEntries ? opened : kMaxCalEntries;
}

// Writes the form that ReadPreset takes. Some fields are left out at certain values, such as a
// gain of 1; on reading they come back as whatever a fresh TCalEntry holds, so these conditions
// and its defaults belong together.
void TCalPreset::WritePreset(IStrOut* writer)
{
    if (writer == nullptr)
        return;
    const std::string indent(8, ' ');
    for (std::int32_t i = 1; i <= Count; ++i) {
        const TCalEntry& entry = *Entry(i);
        writer->WriteLine(("    CHname=" + entry.ChName).c_str());
        if (entry.ADChan >= 0)
            writer->WriteLine((indent + "A/D_CHAN=" + FormatInt(entry.ADChan)).c_str());
        if (entry.Res > 0)
            writer->WriteLine((indent + "RES=" + FormatInt(entry.Res)).c_str());
        if (entry.Gain != 1)
            writer->WriteLine((indent + "GAIN=" + FormatInt(entry.Gain)).c_str());
        writer->WriteLine((indent + "range=" + FormatReal(entry.Range, 0, 6)).c_str());
        writer->WriteLine((indent + "offset=" + FormatReal(entry.Offset, 0, 6)).c_str());
        if (entry.Log2Range != 0.0)
            writer->WriteLine((indent + "log2_range=" + FormatReal(entry.Log2Range, 0, 6)).c_str());
        writer->WriteLine((indent + "units_name=" + entry.UnitsName).c_str());
    }
}

// Exact, case-sensitive comparison; of entries with the same name the first wins, and 0 means
// none, which Entry turns into null.
std::int32_t TCalPreset::IndexOfName(const char* name)
{
    if (name == nullptr)
        return 0;
    for (std::int32_t i = 1; i <= Count; ++i) {
        if (Entry(i)->ChName == name)
            return i;
    }
    return 0;
}

std::int32_t TCalPreset::EntryADChannel(std::int32_t i)
{
    const TCalEntry* entry = Entry(i);
    return entry != nullptr ? entry->ADChan : -1;
}

std::int32_t TCalPreset::EntryGain(std::int32_t i)
{
    const TCalEntry* entry = Entry(i);
    return entry != nullptr ? entry->Gain : 0;
}

std::int32_t TCalPreset::EntryResolution(std::int32_t i)
{
    const TCalEntry* entry = Entry(i);
    return entry != nullptr ? entry->Res : 0;
}

// The numeric setters of an entry drop a non-finite number or an unknown index without a report,
// and so keep the stored values finite like those read from text.
void TCalPreset::SetEntryRange(double x, std::int32_t i)
{
    TCalEntry* entry = At(i);
    if (entry != nullptr && std::isfinite(x))
        entry->Range = x;
}

double TCalPreset::EntryRange(std::int32_t i)
{
    const TCalEntry* entry = Entry(i);
    return entry != nullptr ? entry->Range : 0.0;
}

void TCalPreset::SetEntryOffset(double x, std::int32_t i)
{
    TCalEntry* entry = At(i);
    if (entry != nullptr && std::isfinite(x))
        entry->Offset = x;
}

double TCalPreset::EntryOffset(std::int32_t i)
{
    const TCalEntry* entry = Entry(i);
    return entry != nullptr ? entry->Offset : 0.0;
}

void TCalPreset::SetEntryLog2Range(double x, std::int32_t i)
{
    TCalEntry* entry = At(i);
    if (entry != nullptr && std::isfinite(x))
        entry->Log2Range = x;
}

double TCalPreset::EntryLog2Range(std::int32_t i)
{
    const TCalEntry* entry = Entry(i);
    return entry != nullptr ? entry->Log2Range : 0.0;
}

void TCalPreset::SetEntryUnits(const char* text, std::int32_t i)
{
    TCalEntry* entry = At(i);
    if (entry != nullptr)
        entry->UnitsName = TextOf(text);
}

void TCalPreset::EntryUnits(char* buffer, std::int32_t size, std::int32_t i)
{
    const TCalEntry* entry = Entry(i);
    // "" rather than an empty view: the copy hands the view's pointer to memcpy, which must not be nil.
    CopyTextOut(entry != nullptr ? std::string_view(entry->UnitsName) : std::string_view(""), buffer, size);
}

// ---- TRecPreset ----

void TRecPreset::ReadPreset(IStrIn* reader, const char* name)
{
    // BufferSec, DisplaySec and the save format are not reset here, so a text without those keys
    // keeps the values set before.
    ChannelCount = 1;
    ScanCount = 0;
    PeriodMs = kPresetSampleMs;
    ViewNumber = 0;
    Name = TextOf(name);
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
        // A null reader acts like an empty text: one pass with an empty line, which still builds
        // the channel table.
        if (reader != nullptr)
            reader->ReadLine(line, kStrLineLength);
        else
            line[0] = '\0';
        const bool last = line[0] == '\0';
        std::int32_t n = 0;
        double x = 0.0;
        const char* rest = nullptr;
        // Only the upper side is limited, to keep the tables in bounds; zero or a negative count
        // passes and is refused by CheckRecPreset.
        if (MatchInt(line, "NCHAN=", n))
            ChannelCount = n > kMaxChannels ? kMaxChannels : n;
        MatchInt(line, "NSCAN=", ScanCount);
        MatchDouble(line, "bufsec=", BufferSec);
        MatchDouble(line, "dspsec=", DisplaySec);
        // Both this key and sample_Hz= set the same field, so the later line wins; 20000 Hz
        // becomes 1000 / 20000 = 0.05 ms.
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
        // Becomes the resolution of the channels only if it comes before the first CH=; later RES=
        // lines still land here, but the table is already filled.
        MatchInt(line, "RES=", defaultRes);
        if (MatchKey(line, "save_format=", rest))
            SetSaveFormatByName(this, rest);
        const bool chLine = MatchInt(line, "CH=", current);
        // The table is filled once, at the first CH= or at the closing empty line, so it uses the
        // NCHAN= and default RES= read up to then. NCHAN=2 and RES=12 before CH=1 give offsets 1
        // and 2 and resolution 12 for both.
        if ((chLine || last) && !tableReady) {
            for (std::int32_t c = 1; c <= ChannelCount; ++c) {
                ScanOffsets[c] = c;
                ScanSteps[c] = 0;
                ChannelNames[c].clear();
                Resolutions[c] = defaultRes;
            }
            tableReady = true;
        }
        // current is 0 before the first CH=, and a block such as CH=5 with two channels is passed
        // over, so the tables are not written outside the channels in use.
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
    // No NSCAN= means one conversion per channel: four channels give a scan of 4.
    if (ScanCount == 0)
        ScanCount = ChannelCount;
    // A channel without DCHAN= steps a whole scan. With NSCAN=8 it gets 8, while a channel with
    // DCHAN=2 keeps 2 and, against a channel 1 stepping 8, has a quarter of its period. This has
    // to follow the line that settles ScanCount.
    for (std::int32_t c = 1; c <= ChannelCount; ++c) {
        if (ScanSteps[c] == 0)
            ScanSteps[c] = ScanCount;
    }
}

// Lays out n channels that each take one place per scan: for 2 channels, offsets 1 and 2 and steps
// of 2. Period, buffer lengths, save format and calibration stay as they are.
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
        Resolutions[c] = 0;
        ChannelNames[c].clear();
    }
}

// The reference holder owns the copy while it is filled; Detach then hands it to the caller.
IRecPreset* TRecPreset::ClonePreset()
{
    TRef<TRecPreset> copy(New<TRecPreset>());
    copy->AssignPreset(this);
    return copy.Detach();
}

void TRecPreset::AssignPreset(IRecPreset* source)
{
    if (source == nullptr || source == this)
        return;
    char text[kTextLength];
    SetCalPreset(source->GetCalPreset());
    ViewNumber = source->DefaultView();
    source->PresetName(text, kTextLength);
    Name = text;
    source->ADName(text, kTextLength);
    DeviceName = text;
    StopMask = source->PPMask();
    source->PromptFile(text, kTextLength);
    PromptFileName = text;
    source->SessionName(text, kTextLength);
    SessionText = text;
    source->RecordingName(text, kTextLength);
    RecordingText = text;
    Format = source->SaveFormat();
    IsRecorded = source->Recorded();
    source->DefaultPrompt(text, kTextLength);
    DefaultPromptText = text;
    // The source may report more channels than the tables hold, so its count is limited before the
    // loop.
    const std::int32_t n = source->NChan();
    ChannelCount = n > kMaxChannels ? kMaxChannels : n;
    ScanCount = source->NScan();
    PeriodMs = source->SampleMs();
    BufferSec = source->BufSec();
    DisplaySec = source->DspSec();
    for (std::int32_t c = 1; c <= ChannelCount; ++c) {
        ScanOffsets[c] = source->OChan(c);
        ScanSteps[c] = source->DChan(c);
        source->ChannelName(text, kTextLength, c);
        ChannelNames[c] = text;
        // OwnResolution and not ChannelResolution, which would turn a value from the calibration
        // preset, or the fallback of 15, into the channel's own.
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

// Joins a channel to its calibration entry by name, anew on each call, so a changed name or
// calibration preset takes effect at once. 0 covers an invalid channel, no calibration preset and
// an unknown name alike.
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

std::int32_t TRecPreset::ADChannel(std::int32_t c)
{
    if (!Valid(c))
        return 0;
    // Without an entry the inputs follow the channel numbers from 0: channel 1 reads input 0,
    // channel 2 input 1.
    const std::int32_t k = LookUp(c);
    return k >= 1 ? CalPreset->EntryADChannel(k) : c - 1;
}

std::int32_t TRecPreset::ChannelGain(std::int32_t c)
{
    if (!Valid(c))
        return 0;
    const std::int32_t k = LookUp(c);
    return k >= 1 ? CalPreset->EntryGain(k) : 1;
}

std::int32_t TRecPreset::ChannelResolution(std::int32_t c)
{
    if (!Valid(c))
        return 0;
    // The channel's own value goes first, then the calibration entry's, then 15. An own value of
    // 12 hides an entry's 16; an entry's value is used even if it is 0.
    if (Resolutions[c] > 0)
        return Resolutions[c];
    const std::int32_t k = LookUp(c);
    return k >= 1 ? CalPreset->EntryResolution(k) : 15;
}

// Zero and negative lengths are accepted here; CheckRecPreset refuses them later, when they give
// no sample count of at least 1.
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

// Writes to the calibration entry, not to the channel: channels sharing a name share the value,
// and without an entry the call has no effect.
void TRecPreset::SetChannelRange(double x, std::int32_t c)
{
    const std::int32_t k = LookUp(c);
    if (k >= 1)
        CalPreset->SetEntryRange(x, k);
}

double TRecPreset::ChannelRange(std::int32_t c)
{
    if (!Valid(c))
        return 0.0;
    const std::int32_t k = LookUp(c);
    return k >= 1 ? CalPreset->EntryRange(k) : 20.0;
}

void TRecPreset::SetChannelOffset(double x, std::int32_t c)
{
    const std::int32_t k = LookUp(c);
    if (k >= 1)
        CalPreset->SetEntryOffset(x, k);
}

double TRecPreset::ChannelOffset(std::int32_t c)
{
    // No Valid test is needed, since LookUp gives 0 for an invalid channel, and both cases read as
    // 0 here.
    const std::int32_t k = LookUp(c);
    return k >= 1 ? CalPreset->EntryOffset(k) : 0.0;
}

void TRecPreset::SetChannelLog2Range(double x, std::int32_t c)
{
    const std::int32_t k = LookUp(c);
    if (k >= 1)
        CalPreset->SetEntryLog2Range(x, k);
}

double TRecPreset::ChannelLog2Range(std::int32_t c)
{
    const std::int32_t k = LookUp(c);
    return k >= 1 ? CalPreset->EntryLog2Range(k) : 0.0;
}

void TRecPreset::SetChannelUnits(const char* text, std::int32_t c)
{
    const std::int32_t k = LookUp(c);
    if (k >= 1)
        CalPreset->SetEntryUnits(text, k);
}

void TRecPreset::ChannelUnits(char* buffer, std::int32_t size, std::int32_t c)
{
    // An invalid channel gives an empty text, which tells it apart from an uncalibrated one, which
    // reads Volts.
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

// ---- Helpers ----

bool SetSaveFormatByName(IRecPreset* preset, const char* word)
{
    // An unknown word changes nothing; ReadPreset ignores the result, so a mistyped save_format=
    // keeps the format in force. The comparison minds case: riff is not RIFF.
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

TWaveDescriptorC* MakeDescriptor(IRecPreset* preset, std::int32_t c)
{
    TWaveDescriptorC* descriptor = New<TWaveDescriptorC>();
    if (preset == nullptr)
        return descriptor;
    // Channel 5 of a preset with 2 channels takes channel 1's settings; the adjusted c serves all
    // the calls below.
    if (c > preset->NChan())
        c = 1;
    const double periodMs = ChannelPeriodMs(preset, c);
    const std::int64_t count = SampleCount(preset->BufSec(), periodMs);
    char text[kTextLength];
    descriptor->SetCount(count >= 0 ? static_cast<std::int32_t>(count) : 0);
    descriptor->SetSamplePeriod(periodMs);
    preset->ChannelUnits(text, kTextLength, c);
    descriptor->SetUnits(text);
    descriptor->SetFileName("VK27");
    preset->ChannelName(text, kTextLength, c);
    descriptor->SetChannelName(text);
    preset->PresetName(text, kTextLength);
    descriptor->SetPresetName(text);
    descriptor->SetRange(preset->ChannelRange(c));
    descriptor->SetOffset(preset->ChannelOffset(c));
    return descriptor;
}

// Two searches in one loop: by the preset name stored in the first wave if there is one, else by
// reading entries until channel count and names agree. Both read into preset, so a failed search
// of the second kind can leave it changed.
bool MatchWaves(IRecPreset* preset, IStrInList* list, IMultiWaveObj* waves)
{
    if (preset == nullptr || list == nullptr || waves == nullptr)
        return false;
    const std::int32_t waveCount = waves->GetChannelCount();
    const std::string name = waveCount >= 1 ? WaveText(waves->GetChannel(1), &IWaveImg::GetPresetName) : "";
    for (std::int32_t i = 1, n = list->Count(); i <= n; ++i) {
        const char* entryName = list->GetName(i);
        if (!name.empty()) {
            if (name != TextOf(entryName))
                continue;
            TRef<IStrIn> reader;
            list->GetItem(i, reader.Out());
            preset->ReadPreset(reader.Get(), name.c_str());
            return true;
        }
        TRef<IStrIn> reader;
        if (!list->GetItem(i, reader.Out()) || !reader)
            continue;
        preset->ReadPreset(reader.Get(), entryName);
        if (preset->NChan() != waveCount)
            continue;
        bool same = true;
        for (std::int32_t j = 1; j <= waveCount && same; ++j)
            same = ChannelNameOf(preset, j) == WaveText(waves->GetChannel(j), &IWaveImg::GetChannelName);
        if (same)
            return true;
    }
    return false;
}

// Returns at the first fault, with Channel 0 when the fault concerns the preset as a whole and the
// channel's number from 1 otherwise.
TPresetCheck CheckRecPreset(IRecPreset* preset)
{
    if (preset == nullptr)
        return {TPresetFault::NoPreset, 0};
    const std::int32_t channels = preset->NChan();
    if (channels < 1 || channels > kMaxChannels)
        return {TPresetFault::ChannelCount, 0};
    const std::int32_t scan = preset->NScan();
    if (scan < 1)
        return {TPresetFault::ScanLength, 0};
    const double periodMs = preset->SampleMs();
    if (!std::isfinite(periodMs) || periodMs <= 0.0)
        return {TPresetFault::SamplePeriod, 0};
    // This loop covers all channels before the next one starts, because the next divides by
    // channel 1's step. Offsets count from 1, so a scan of 4 allows 1 to 4.
    for (std::int32_t c = 1; c <= channels; ++c) {
        const std::int32_t offset = preset->OChan(c);
        if (offset < 1 || offset > scan)
            return {TPresetFault::ChannelOffset, c};
        if (preset->DChan(c) < 1)
            return {TPresetFault::ChannelStep, c};
    }
    // Steps are checked above, so each channel's period is finite and positive unless the
    // ratio of steps overflows; then the count check below refuses it.
    for (std::int32_t c = 1; c <= channels; ++c) {
        // With 0.1 ms, step 2 for channel 1 and 4 here, the period is 0.2 ms and a buffer of 1 s
        // holds 5000 samples. ChannelPeriodMs would replace a bad period by its default and let it
        // pass.
        const double channelMs = periodMs * preset->DChan(c) / preset->DChan(1);
        if (SampleCount(preset->BufSec(), channelMs) < 1)
            return {TPresetFault::BufferLength, c};
        if (SampleCount(preset->DspSec(), channelMs) < 1)
            return {TPresetFault::DisplayLength, c};
    }
    return {};
}

std::string PresetRefusalText(IRecPreset* preset, const TPresetCheck& check)
{
    std::string name;
    if (preset != nullptr) {
        char text[kTextLength];
        preset->PresetName(text, kTextLength);
        name = text;
    }
    const std::string head = name.empty() ? "The recording preset cannot be used: "
                                          : "The recording preset \"" + name + "\" cannot be used: ";
    // Only the faults that concern one channel use this text; for the others it is built and left
    // unused.
    const std::string channel = "channel " + FormatInt(check.Channel);
    switch (check.Fault) {
    case TPresetFault::None:
        return {};
    case TPresetFault::NoPreset:
        return "There is no recording preset.";
    case TPresetFault::ChannelCount:
        return head + "it must have 1 to 32 channels (NCHAN=).";
    case TPresetFault::ScanLength:
        return head + "a scan must hold at least one conversion (NSCAN=).";
    case TPresetFault::ChannelOffset:
        return head + channel + " must lie within the scan (OCHAN=).";
    case TPresetFault::ChannelStep:
        return head + channel + " must step at least one scan position (DCHAN=).";
    case TPresetFault::SamplePeriod:
        return head + "the sample period must be a positive number (sample_ms=, sample_Hz=).";
    case TPresetFault::BufferLength:
        return head + "the buffer length gives no usable sample count for " + channel + " (bufsec=).";
    case TPresetFault::DisplayLength:
        return head + "the display length gives no usable sample count for " + channel + " (dspsec=).";
    }
    return head;
}

} // namespace vk27
