// The description of one channel (sample count, timing, calibration, names) as it crosses
// into filter modules, and the calibration rule every part uses.
#pragma once

#include "wave/COMDef.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vk27 {

/// Copies text into a caller's buffer of length characters: at most length - 1 characters and
/// a terminating zero. A buffer of length 0 or less (or nil) is left untouched.
void CopyTextOut(std::string_view text, char* buffer, std::int32_t length);

/// The operations of a channel description as a module sees them, in slot order. A module
/// only ever holds this interface; TWaveDescriptorC is the one implementation.
class IWaveDescriptorC : public IUnknown { // slots 0-2 are IUnknown's
public:
    virtual std::int32_t GetCount() = 0;                                // 3
    virtual void SetCount(std::int32_t count) = 0;                      // 4
    virtual void GetSamplePeriod(double* periodMs) = 0;                 // 5
    virtual void SetSamplePeriod(double periodMs) = 0;                  // 6
    virtual void GetStartTime(double* startMs) = 0;                     // 7
    virtual void SetStartTime(double startMs) = 0;                      // 8
    virtual void GetRange(double* range) = 0;                           // 9
    virtual void SetRange(double range) = 0;                            // 10
    virtual void GetOffset(double* offset) = 0;                         // 11
    virtual void SetOffset(double offset) = 0;                          // 12
    virtual std::int32_t GetLog2Range() = 0;                            // 13
    virtual void SetLog2Range(std::int32_t log2Range) = 0;              // 14
    virtual void GetUnits(char* buffer, std::int32_t length) = 0;       // 15
    virtual void SetUnits(const char* text) = 0;                        // 16
    virtual void GetFileName(char* buffer, std::int32_t length) = 0;    // 17
    virtual void SetFileName(const char* text) = 0;                     // 18
    virtual void GetChannelName(char* buffer, std::int32_t length) = 0; // 19
    virtual void SetChannelName(const char* text) = 0;                  // 20
    virtual void GetPresetName(char* buffer, std::int32_t length) = 0;  // 21
    virtual void SetPresetName(const char* text) = 0;                   // 22

protected:
    IWaveDescriptorC() = default;
    ~IWaveDescriptorC() = default;
};

inline constexpr std::int32_t kDefaultCount = 1024;
inline constexpr std::int32_t kDefaultLog2Range = 15;
inline constexpr double kDefaultSamplePeriodMs = 1000.0 / 22050.0;
inline constexpr double kDefaultRange = 20.0;

/// One channel's description. Out-parameters given as nil are left alone; a nil text is taken
/// as empty. Values are stored as given: the image that uses them checks them.
class TWaveDescriptorC : public IWaveDescriptorC {
public:
    TWaveDescriptorC() = default;

    std::int32_t GetCount() override { return Count; }
    void SetCount(std::int32_t count) override { Count = count; }
    void GetSamplePeriod(double* periodMs) override;
    void SetSamplePeriod(double periodMs) override { SamplePeriod = periodMs; }
    void GetStartTime(double* startMs) override;
    void SetStartTime(double startMs) override { StartTime = startMs; }
    void GetRange(double* range) override;
    void SetRange(double range) override { Range = range; }
    void GetOffset(double* offset) override;
    void SetOffset(double offset) override { Offset = offset; }
    std::int32_t GetLog2Range() override { return Log2Range; }
    void SetLog2Range(std::int32_t log2Range) override { Log2Range = log2Range; }
    void GetUnits(char* buffer, std::int32_t length) override { CopyTextOut(Units, buffer, length); }
    void SetUnits(const char* text) override;
    void GetFileName(char* buffer, std::int32_t length) override { CopyTextOut(FileName, buffer, length); }
    void SetFileName(const char* text) override;
    void GetChannelName(char* buffer, std::int32_t length) override;
    void SetChannelName(const char* text) override;
    void GetPresetName(char* buffer, std::int32_t length) override;
    void SetPresetName(const char* text) override;

    // Plain reads for the program's own code.
    double SamplePeriodMs() const { return SamplePeriod; }
    double StartTimeMs() const { return StartTime; }
    double RangeValue() const { return Range; }
    double OffsetValue() const { return Offset; }
    const std::string& UnitsText() const { return Units; }
    const std::string& FileNameText() const { return FileName; }
    const std::string& ChannelNameText() const { return ChannelName; }
    const std::string& PresetNameText() const { return PresetName; }

private:
    std::int32_t Count = kDefaultCount;
    std::int32_t Log2Range = kDefaultLog2Range;
    double SamplePeriod = kDefaultSamplePeriodMs;
    double StartTime = 0.0;
    double Range = kDefaultRange;
    double Offset = 0.0;
    std::string Units = "Volts";
    std::string FileName;
    std::string ChannelName;
    std::string PresetName;
};

/// A new descriptor (count 0, for the caller to hold) with every field of source, read through
/// its slots so that a module's own descriptor copies as well as ours. Nil gives the defaults.
TWaveDescriptorC* CopyDescriptor(IWaveDescriptorC* source);

/// The range a conversion uses: 0 is taken as 1.
inline double EffectiveRange(double range)
{
    return range == 0.0 ? 1.0 : range;
}

/// Calibrated units per raw step: range / 2^log2Range, rounded to a 32-bit float.
float RawToValueScale(double range, std::int32_t log2Range);

/// Raw steps per calibrated unit: 2^log2Range / range, rounded to a 32-bit float.
float ValueToRawGain(double range, std::int32_t log2Range);

/// value = raw x scale - offset.
inline float RawToValue(std::int32_t raw, float scale, float offset)
{
    return static_cast<float>(raw) * scale - offset;
}

/// raw = round(gain x (offset + value)), ties to even, saturated to the 16-bit range; NaN is 0.
std::int16_t ValueToRaw(double value, float gain, float offset);

} // namespace vk27
