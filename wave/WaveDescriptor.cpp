/*
 * Moves the text and numbers of a channel description across the module interface and converts
 * between calibrated values and 16-bit raw samples. Text setters take null as empty, and getters
 * check a pointer before writing through it. CopyDescriptor reads its source through the virtual
 * getters, so the copy owns its strings and no longer depends on the source. The two factor
 * functions reduce range and log2Range to a scale and a gain, which RawToValue and ValueToRaw then
 * apply together with the offset.
 */
#include "wave/WaveDescriptor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vk27 {
namespace {

std::string TextOrEmpty(const char* text)
{
    return text == nullptr ? std::string() : std::string(text);
}

void PutDouble(double* out, double value)
{
    if (out != nullptr)
        *out = value;
}

// Names a module reads back are short; this is only the scratch size for copying them.
constexpr std::int32_t kTextCopyLength = 4096;

std::string ReadText(IWaveDescriptorC* source, void (IWaveDescriptorC::*getter)(char*, std::int32_t))
{
    // Zeroed first, so a getter that writes nothing reads as empty text and not as stack garbage.
    char buffer[kTextCopyLength] = {};
    (source->*getter)(buffer, kTextCopyLength);
    buffer[kTextCopyLength - 1] = '\0';
    return std::string(buffer);
}

} // namespace

void CopyTextOut(std::string_view text, char* buffer, std::int32_t length)
{
    if (buffer == nullptr || length <= 0)
        return;
    // One place is kept for the terminator: "Volts" into a buffer of 4 becomes "Vol", and a length
    // of 1 leaves just the zero.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(length - 1));
    // An empty view may carry a null pointer, which memcpy must never be given.
    if (n > 0)
        std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void TWaveDescriptorC::GetSamplePeriod(double* periodMs)
{
    PutDouble(periodMs, SamplePeriod);
}

void TWaveDescriptorC::GetStartTime(double* startMs)
{
    PutDouble(startMs, StartTime);
}

void TWaveDescriptorC::GetRange(double* range)
{
    PutDouble(range, Range);
}

void TWaveDescriptorC::GetOffset(double* offset)
{
    PutDouble(offset, Offset);
}

void TWaveDescriptorC::SetUnits(const char* text)
{
    Units = TextOrEmpty(text);
}

void TWaveDescriptorC::SetFileName(const char* text)
{
    FileName = TextOrEmpty(text);
}

void TWaveDescriptorC::GetChannelName(char* buffer, std::int32_t length)
{
    CopyTextOut(ChannelName, buffer, length);
}

void TWaveDescriptorC::SetChannelName(const char* text)
{
    ChannelName = TextOrEmpty(text);
}

void TWaveDescriptorC::GetPresetName(char* buffer, std::int32_t length)
{
    CopyTextOut(PresetName, buffer, length);
}

void TWaveDescriptorC::SetPresetName(const char* text)
{
    PresetName = TextOrEmpty(text);
}

TWaveDescriptorC* CopyDescriptor(IWaveDescriptorC* source)
{
    TWaveDescriptorC* copy = New<TWaveDescriptorC>();
    if (source == nullptr)
        return copy;
    double value = 0.0;
    copy->SetCount(source->GetCount());
    // value is reset to a default before each getter, so a source that leaves its out-parameter
    // alone yields that default and not the number of the field read before.
    source->GetSamplePeriod(&(value = kDefaultSamplePeriodMs));
    copy->SetSamplePeriod(value);
    source->GetStartTime(&(value = 0.0));
    copy->SetStartTime(value);
    source->GetRange(&(value = kDefaultRange));
    copy->SetRange(value);
    source->GetOffset(&(value = 0.0));
    copy->SetOffset(value);
    copy->SetLog2Range(source->GetLog2Range());
    copy->SetUnits(ReadText(source, &IWaveDescriptorC::GetUnits).c_str());
    copy->SetFileName(ReadText(source, &IWaveDescriptorC::GetFileName).c_str());
    copy->SetChannelName(ReadText(source, &IWaveDescriptorC::GetChannelName).c_str());
    copy->SetPresetName(ReadText(source, &IWaveDescriptorC::GetPresetName).c_str());
    return copy;
}

float RawToValueScale(double range, std::int32_t log2Range)
{
    // ldexp, not a shift: a log2Range of 31 or more, or a negative one, is still defined.
    return static_cast<float>(EffectiveRange(range) / std::ldexp(1.0, log2Range));
}

float ValueToRawGain(double range, std::int32_t log2Range)
{
    return static_cast<float>(std::ldexp(1.0, log2Range) / EffectiveRange(range));
}

std::int16_t ValueToRaw(double value, float gain, float offset)
{
    const double raw = static_cast<double>(gain) * (static_cast<double>(offset) + value);
    // clamp passes NaN through, and converting NaN to an integer is undefined, so it is caught
    // first. With range 20, log2Range 15 and offset 0 the gain is 1638.4: 5 becomes 8192, while 20
    // gives 32768 and is stored as 32767.
    if (std::isnan(raw))
        return 0;
    // Saturate: a wrapped store flips the sign of an overloaded sample.
    return static_cast<std::int16_t>(std::nearbyint(std::clamp(raw, -32768.0, 32767.0)));
}

} // namespace vk27
