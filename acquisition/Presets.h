// Calibration and recording presets: the tables read from a preset list's sections, the
// descriptors of new channels, the matching of opened waves and the check every recorder and
// dialog makes before it uses a preset.
#pragma once

#include "acquisition/PreDef.h"
#include "wave/WaveDef.h"
#include "wave/WaveDescriptor.h"

#include <array>
#include <cstdint>
#include <string>

namespace vk27 {

class IStrInList;

inline constexpr std::int32_t kMaxCalEntries = 256;
/// 22050 Hz, the sample period of a preset that gives none.
inline constexpr double kPresetSampleMs = 0.045351473922902494;

/// Save format codes (SaveFormat) and the words of `save_format=`.
inline constexpr std::int32_t kSaveDefault = 0; ///< ".wav" with the own ASCII header
inline constexpr std::int32_t kSaveCmprs = 1;   ///< ".acc" compressed
inline constexpr std::int32_t kSaveRiff = 2;    ///< ".wav" RIFF
inline constexpr std::int32_t kSaveSphere = 3;  ///< ".wav" NIST SPHERE
inline constexpr std::int32_t kSaveNoHdr = 4;   ///< ".raw" without header

/// One calibration entry, with the values it has when a `CHname=` line opens it.
struct TCalEntry {
    std::int32_t ADChan = -1; ///< -1: no input given
    std::int32_t Res = 0;     ///< 0: not given
    std::int32_t Gain = 1;
    double Range = 20.0;
    double Offset = 0.0;
    double Log2Range = 0.0; ///< 0: linear input
    std::string UnitsName = "Volts";
    std::string ChName;
};

/// Calibration entries by channel name, at most 256, numbered from 1. Real setters ignore
/// values that are not finite: a calibration never holds nan or inf.
class TCalPreset : public ICalPreset {
public:
    TCalPreset() = default;

    /// Replaces every entry by those of a calibration section; null reads as an empty section.
    void ReadPreset(IStrIn* reader) override;
    /// Writes the entries, optional lines left out at their defaults. Null does nothing.
    void WritePreset(IStrOut* writer) override;
    std::int32_t EntryCount() override { return Count; }
    std::int32_t IndexOfName(const char* name) override;
    /// Outside 1..EntryCount the getters answer -1 (A/D channel), 0 or "", the setters do nothing.
    std::int32_t EntryADChannel(std::int32_t i) override { return Field(i, &TCalEntry::ADChan, -1); }
    std::int32_t EntryGain(std::int32_t i) override { return Field(i, &TCalEntry::Gain, 0); }
    std::int32_t EntryResolution(std::int32_t i) override { return Field(i, &TCalEntry::Res, 0); }
    void SetEntryRange(double x, std::int32_t i) override { SetReal(i, &TCalEntry::Range, x); }
    double EntryRange(std::int32_t i) override { return Field(i, &TCalEntry::Range, 0.0); }
    void SetEntryOffset(double x, std::int32_t i) override { SetReal(i, &TCalEntry::Offset, x); }
    double EntryOffset(std::int32_t i) override { return Field(i, &TCalEntry::Offset, 0.0); }
    void SetEntryLog2Range(double x, std::int32_t i) override { SetReal(i, &TCalEntry::Log2Range, x); }
    double EntryLog2Range(std::int32_t i) override { return Field(i, &TCalEntry::Log2Range, 0.0); }
    void SetEntryUnits(const char* text, std::int32_t i) override;
    void EntryUnits(char* buffer, std::int32_t size, std::int32_t i) override;

    /// Entry i (1..EntryCount), null outside.
    const TCalEntry* Entry(std::int32_t i) const;

private:
    TCalEntry* At(std::int32_t i);
    template <class T>
    T Field(std::int32_t i, T TCalEntry::*field, T outside) const
    {
        const TCalEntry* entry = Entry(i);
        return entry != nullptr ? entry->*field : outside;
    }
    void SetReal(std::int32_t i, double TCalEntry::*field, double x);

    std::array<TCalEntry, kMaxCalEntries> Entries{};
    std::int32_t Count = 0;
};

/// One recording layout. Layout values are kept as read, so that a preset reads and writes back
/// as it was; CheckRecPreset says whether they can be used. Channels 1..32 exist in storage
/// whatever NChan says, zero (or empty) until something sets them.
class TRecPreset : public IRecPreset {
public:
    TRecPreset() = default;

    /// Reads a recording section (null reads as an empty one); PresetName := name.
    void ReadPreset(IStrIn* reader, const char* name) override;
    /// n sound-card channels (n limited to 32) each at its own scan position.
    void SetDefaultLayout(std::int32_t channelCount) override;
    IRecPreset* ClonePreset() override;
    void AssignPreset(IRecPreset* source) override;
    bool AnyCalibrated() override;
    bool IsCalibrated(std::int32_t c) override { return LookUp(c) >= 1; }
    void SetCalPreset(ICalPreset* cal) override { CalPreset.Reset(cal); }
    ICalPreset* GetCalPreset() override { return CalPreset.Get(); }
    void SetSessionName(const char* name) override { SessionText = name != nullptr ? name : ""; }
    void SessionName(char* buffer, std::int32_t size) override { CopyTextOut(SessionText, buffer, size); }
    void SetRecordingName(const char* name) override { RecordingText = name != nullptr ? name : ""; }
    void RecordingName(char* buffer, std::int32_t size) override;
    void SetSaveFormat(std::int32_t format) override { Format = format; }
    std::int32_t SaveFormat() override { return Format; }
    void SetRecorded(bool recorded) override { IsRecorded = recorded; }
    bool Recorded() override { return IsRecorded; }
    void SetDefaultPrompt(const char* text) override { DefaultPromptText = text != nullptr ? text : ""; }
    void DefaultPrompt(char* buffer, std::int32_t size) override
    {
        CopyTextOut(DefaultPromptText, buffer, size);
    }
    std::int32_t DefaultView() override { return ViewNumber; }
    void PresetName(char* buffer, std::int32_t size) override { CopyTextOut(Name, buffer, size); }
    void ADName(char* buffer, std::int32_t size) override { CopyTextOut(DeviceName, buffer, size); }
    std::int32_t PPMask() override { return StopMask; }
    void PromptFile(char* buffer, std::int32_t size) override { CopyTextOut(PromptFileName, buffer, size); }
    std::int32_t NChan() override { return ChannelCount; }
    std::int32_t NScan() override { return ScanCount; }
    void ChannelName(char* buffer, std::int32_t size, std::int32_t c) override;
    std::int32_t OChan(std::int32_t c) override { return Valid(c) ? ScanOffsets[c] : 0; }
    std::int32_t DChan(std::int32_t c) override { return Valid(c) ? ScanSteps[c] : 0; }
    /// The calibrated values come from channel c's calibration entry; without one a channel of
    /// the preset has A/D channel c - 1, gain 1, range 20, offset 0, log2 range 0 and "Volts",
    /// and a channel outside 1..NChan 0 or "". The setters change the entry, or nothing.
    std::int32_t ADChannel(std::int32_t c) override
    {
        return FromEntry(c, &ICalPreset::EntryADChannel, c - 1, 0);
    }
    std::int32_t ChannelGain(std::int32_t c) override { return FromEntry(c, &ICalPreset::EntryGain, 1, 0); }
    std::int32_t ChannelResolution(std::int32_t c) override;
    std::int32_t OwnResolution(std::int32_t c) override { return Valid(c) ? Resolutions[c] : 0; }
    /// Real setters ignore values that are not finite.
    void SetBufSec(double seconds) override;
    double BufSec() override { return BufferSec; }
    void SetDspSec(double seconds) override;
    double DspSec() override { return DisplaySec; }
    void SetSampleMs(double periodMs) override;
    double SampleMs() override { return PeriodMs; }
    void SetChannelRange(double x, std::int32_t c) override { ToEntry(c, &ICalPreset::SetEntryRange, x); }
    double ChannelRange(std::int32_t c) override { return FromEntry(c, &ICalPreset::EntryRange, 20.0, 0.0); }
    void SetChannelOffset(double x, std::int32_t c) override { ToEntry(c, &ICalPreset::SetEntryOffset, x); }
    double ChannelOffset(std::int32_t c) override { return FromEntry(c, &ICalPreset::EntryOffset, 0.0, 0.0); }
    void SetChannelLog2Range(double x, std::int32_t c) override
    {
        ToEntry(c, &ICalPreset::SetEntryLog2Range, x);
    }
    double ChannelLog2Range(std::int32_t c) override
    {
        return FromEntry(c, &ICalPreset::EntryLog2Range, 0.0, 0.0);
    }
    void SetChannelUnits(const char* text, std::int32_t c) override
    {
        ToEntry(c, &ICalPreset::SetEntryUnits, text);
    }
    void ChannelUnits(char* buffer, std::int32_t size, std::int32_t c) override;

private:
    static constexpr std::size_t kSlots = kMaxChannels + 1; // index 0 unused

    bool Valid(std::int32_t c) const { return c >= 1 && c <= ChannelCount && c <= kMaxChannels; }
    /// The calibration entry of channel c, or 0 when it is not looked up.
    std::int32_t LookUp(std::int32_t c);
    /// What channel c's calibration entry answers to get; uncalibrated without an entry, outside
    /// for a channel outside 1..NChan.
    template <class T>
    T FromEntry(std::int32_t c, T (ICalPreset::*get)(std::int32_t), T uncalibrated, T outside)
    {
        if (!Valid(c))
            return outside;
        const std::int32_t k = LookUp(c);
        return k >= 1 ? (CalPreset.Get()->*get)(k) : uncalibrated;
    }
    /// Hands the value to channel c's calibration entry through set; nothing without one.
    template <class T>
    void ToEntry(std::int32_t c, void (ICalPreset::*set)(T, std::int32_t), T value)
    {
        if (const std::int32_t k = LookUp(c); k >= 1)
            (CalPreset.Get()->*set)(value, k);
    }

    TRef<ICalPreset> CalPreset;
    std::int32_t ViewNumber = 0;
    std::string Name;
    std::string DeviceName;
    std::string DefaultPromptText;
    std::string PromptFileName;
    std::string SessionText;
    std::string RecordingText;
    std::int32_t StopMask = 0;
    std::int32_t Format = kSaveDefault;
    bool IsRecorded = false;
    std::int32_t ChannelCount = 0;
    std::int32_t ScanCount = 0;
    double PeriodMs = kPresetSampleMs;
    double BufferSec = 1.0;
    double DisplaySec = 1.0;
    std::array<std::int32_t, kSlots> ScanOffsets{};
    std::array<std::int32_t, kSlots> ScanSteps{};
    std::array<std::int32_t, kSlots> Resolutions{};
    std::array<std::string, kSlots> ChannelNames{};
};

/// Sets the save format from a `save_format=` word ("default", "cmprs", "RIFF", "SPHERE",
/// "nohdr", exact); false, and nothing changed, for another word or a null preset.
bool SetSaveFormatByName(IRecPreset* preset, const char* word);
/// The word of a save format code; null outside 0..4.
const char* SaveFormatWord(std::int32_t format);

/// A new descriptor (count 0, for the caller to hold) of channel c of the preset (channel 1
/// when c is past NChan). A period that is not finite and positive is taken as 22050 Hz; a
/// sample count outside 0..2^31-1 gives an empty channel (CheckRecPreset refuses such presets).
/// Null preset: the descriptor's defaults.
TWaveDescriptorC* MakeDescriptor(IRecPreset* preset, std::int32_t c);

/// Finds the plot preset of list that fits the waves just opened and reads it into preset: by
/// the preset name carried by the first wave, or else the first whose channel names equal the
/// waves'. False when none fits; preset then holds the last one read.
bool MatchWaves(IRecPreset* preset, IStrInList* list, IMultiWaveObj* waves);

/// Why a recording preset cannot be used.
enum class TPresetFault {
    None,
    NoPreset,
    ChannelCount,  ///< NChan outside 1..32
    ScanLength,    ///< NScan below 1
    ChannelOffset, ///< OChan outside 1..NScan
    ChannelStep,   ///< DChan below 1
    SamplePeriod,  ///< not finite and positive
    BufferLength,  ///< BufSec gives no sample or 2^31 or more for some channel
    DisplayLength, ///< DspSec likewise
};

struct TPresetCheck {
    TPresetFault Fault = TPresetFault::None;
    std::int32_t Channel = 0; ///< the channel at fault, 0 for the whole preset
    explicit operator bool() const { return Fault == TPresetFault::None; }
};

/// The one check of a recording preset before a recorder or dialog uses it: the layout values
/// it divides by, strides with and sizes buffers from.
[[nodiscard]] TPresetCheck CheckRecPreset(IRecPreset* preset);
/// The user's text for a refused preset.
std::string PresetRefusalText(IRecPreset* preset, const TPresetCheck& check);

} // namespace vk27
