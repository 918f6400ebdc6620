// Calibration and recording presets as the rest of the system reaches them. TCalPreset and
// TRecPreset (acquisition/Presets.h) implement them.
#pragma once

#include "wave/COMDef.h"

#include <cstdint>

namespace vk27 {

// Two abstract, reference-counted interfaces let callers use presets without knowing the classes
// behind them. Both are filled from preset text by ReadPreset, and only the calibration side can
// write itself back. A recording preset may hold a calibration preset; its range, offset, log2
// range and units are then read from and written to the calibration entry that bears the channel's
// name. The numbers after the methods follow the order of declaration, going on from those of
// IUnknown, so a method put in between shifts all later ones.
class IStrIn;
class IStrOut;

/// Calibration entries by channel name, numbered from 1. An index outside 1..EntryCount gives
/// the value in brackets and setters do nothing. Text getters copy at most size - 1
/// characters into the caller's buffer and always terminate it.
class ICalPreset : public IUnknown {
public:
    // Replaces all the entries; a nil reader leaves none.
    virtual void ReadPreset(IStrIn* reader) = 0;                                  // 3
    // Writes the entries alone. The head and end lines of the section are the caller's, as in
    // RewriteCalSection.
    virtual void WritePreset(IStrOut* writer) = 0;                                // 4
    virtual std::int32_t EntryCount() = 0;                                        // 5
    // Of entries with the same name the lowest index is returned.
    virtual std::int32_t IndexOfName(const char* name) = 0;                       // 6: exact; 0 if none
    virtual std::int32_t EntryADChannel(std::int32_t i) = 0;                      // 7 [-1]
    virtual std::int32_t EntryGain(std::int32_t i) = 0;                           // 8 [0]
    virtual std::int32_t EntryResolution(std::int32_t i) = 0;                     // 9 [0]
    // A value that is not finite is ignored and the old one stays; the offset and log2 range
    // setters do the same.
    virtual void SetEntryRange(double x, std::int32_t i) = 0;                     // 10
    virtual double EntryRange(std::int32_t i) = 0;                                // 11 [0.0]
    virtual void SetEntryOffset(double x, std::int32_t i) = 0;                    // 12
    virtual double EntryOffset(std::int32_t i) = 0;                               // 13 [0.0]
    virtual void SetEntryLog2Range(double x, std::int32_t i) = 0;                 // 14
    virtual double EntryLog2Range(std::int32_t i) = 0;                            // 15 [0.0]
    virtual void SetEntryUnits(const char* text, std::int32_t i) = 0;             // 16
    virtual void EntryUnits(char* buffer, std::int32_t size, std::int32_t i) = 0; // 17 [empty]

protected:
    ICalPreset() = default;
    // Protected and not virtual, so a preset cannot be deleted through this interface; its life
    // ends by releasing references.
    ~ICalPreset() = default;
};

/// A recording set-up: channels, rate, buffer, device, save format, session. Channels c run
/// from 1 to NChan; outside, integer getters give 0, real getters 0.0, texts are empty and
/// setters do nothing.
class IRecPreset : public IUnknown {
public:
    // Buffer and display lengths and save format keep their earlier values where the text has no
    // line for them.
    virtual void ReadPreset(IStrIn* reader, const char* name) = 0;   // 3
    virtual void SetDefaultLayout(std::int32_t channelCount) = 0;    // 4
    // The copy holds the same calibration object, so a range set through one shows in the other.
    virtual IRecPreset* ClonePreset() = 0;                           // 5: one reference for the caller
    virtual void AssignPreset(IRecPreset* source) = 0;               // 6
    virtual bool AnyCalibrated() = 0;                                // 7
    virtual bool IsCalibrated(std::int32_t c) = 0;                   // 8
    virtual void SetCalPreset(ICalPreset* cal) = 0;                  // 9: counted
    // A caller that keeps the pointer beyond the preset's own hold on it must add a reference.
    virtual ICalPreset* GetCalPreset() = 0;                          // 10: no reference added
    virtual void SetSessionName(const char* name) = 0;               // 11
    virtual void SessionName(char* buffer, std::int32_t size) = 0;   // 12
    virtual void SetRecordingName(const char* name) = 0;             // 13
    virtual void RecordingName(char* buffer, std::int32_t size) = 0; // 14
    virtual void SetSaveFormat(std::int32_t format) = 0;             // 15
    virtual std::int32_t SaveFormat() = 0;                           // 16
    virtual void SetRecorded(bool recorded) = 0;                     // 17
    virtual bool Recorded() = 0;                                     // 18
    virtual void SetDefaultPrompt(const char* text) = 0;             // 19
    virtual void DefaultPrompt(char* buffer, std::int32_t size) = 0; // 20
    virtual std::int32_t DefaultView() = 0;                          // 21
    virtual void PresetName(char* buffer, std::int32_t size) = 0;    // 22
    virtual void ADName(char* buffer, std::int32_t size) = 0;        // 23
    virtual std::int32_t PPMask() = 0;                               // 24
    virtual void PromptFile(char* buffer, std::int32_t size) = 0;    // 25
    virtual std::int32_t NChan() = 0;                                // 26
    virtual std::int32_t NScan() = 0;                                // 27
    virtual void ChannelName(char* buffer, std::int32_t size, std::int32_t c) = 0;  // 28
    // The channel's position in the scan, from 1 to NScan in a usable preset.
    virtual std::int32_t OChan(std::int32_t c) = 0;                                 // 29
    // The channel's step in scan positions. The ratio to channel 1's step scales the sample
    // period.
    virtual std::int32_t DChan(std::int32_t c) = 0;                                 // 30
    virtual std::int32_t ADChannel(std::int32_t c) = 0;                             // 31
    virtual std::int32_t ChannelGain(std::int32_t c) = 0;                           // 32
    // The channel's own resolution if positive, then that of its calibration entry, then 15;
    // OwnResolution leaves out the fallbacks.
    virtual std::int32_t ChannelResolution(std::int32_t c) = 0;                     // 33
    virtual std::int32_t OwnResolution(std::int32_t c) = 0;                         // 34
    virtual void SetBufSec(double seconds) = 0;                                     // 35
    virtual double BufSec() = 0;                                                    // 36
    virtual void SetDspSec(double seconds) = 0;                                     // 37
    virtual double DspSec() = 0;                                                    // 38
    virtual void SetSampleMs(double periodMs) = 0;                                  // 39
    virtual double SampleMs() = 0;                                                  // 40
    // Without a calibration entry for the channel's name the value is dropped; the offset, log2
    // range and units setters behave alike.
    virtual void SetChannelRange(double x, std::int32_t c) = 0;                     // 41
    virtual double ChannelRange(std::int32_t c) = 0;                                // 42
    virtual void SetChannelOffset(double x, std::int32_t c) = 0;                    // 43
    virtual double ChannelOffset(std::int32_t c) = 0;                               // 44
    virtual void SetChannelLog2Range(double x, std::int32_t c) = 0;                 // 45
    virtual double ChannelLog2Range(std::int32_t c) = 0;                            // 46
    virtual void SetChannelUnits(const char* text, std::int32_t c) = 0;             // 47
    virtual void ChannelUnits(char* buffer, std::int32_t size, std::int32_t c) = 0; // 48

protected:
    IRecPreset() = default;
    ~IRecPreset() = default;
};

} // namespace vk27
