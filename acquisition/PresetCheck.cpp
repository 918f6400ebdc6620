// What recorders and dialogs take from a recording preset: the check before use and its text,
// the descriptors of new channels, and the plot preset that fits the waves just opened.
#include "acquisition/PresetText.h"
#include "acquisition/Presets.h"
#include "text/StrDef.h"

#include <cmath>
#include <string>

namespace vk27 {
namespace {

// Sample count of seconds at a period, or -1 when it is not a count below 2^31.
std::int64_t SampleCount(double seconds, double periodMs)
{
    // Half a second at 0.05 ms gives 500 / 0.05 = 10000 samples; a zero period gives infinity or
    // NaN, which the next test catches.
    const double count = std::nearbyint(seconds * 1000.0 / periodMs);
    // NaN, infinity and out-of-range values are sorted out before the cast, whose result would be
    // undefined for a double that std::int64_t cannot hold.
    if (!std::isfinite(count) || count < 0.0 || count > static_cast<double>(INT32_MAX))
        return -1;
    return static_cast<std::int64_t>(count);
}

// Period of channel c: channel 1's period scaled by the ratio of their scan steps. Anything
// that is not a usable period (a zero step of channel 1 divides by zero) is 22050 Hz.
double ChannelPeriodMs(IRecPreset* preset, std::int32_t c)
{
    double periodMs = preset->SampleMs();
    // The product is formed first, in double, so the steps do not meet in an integer division: 0.1
    // ms with step 1 for c and 2 for channel 1 gives 0.05 ms, not 0.
    if (c != 1)
        periodMs = periodMs * preset->DChan(c) / preset->DChan(1);
    if (!std::isfinite(periodMs) || periodMs <= 0.0)
        periodMs = kPresetSampleMs;
    return periodMs;
}

std::string ChannelNameOf(IRecPreset* preset, std::int32_t c)
{
    char buffer[kPresetTextLength];
    preset->ChannelName(buffer, kPresetTextLength, c);
    return buffer;
}

// get picks the text getter, so one function serves preset names and channel names; a missing wave
// or image reads as "" and so compares equal to an empty name.
std::string WaveText(IWaveObj* wave, void (IWaveImg::*get)(char*, std::int32_t))
{
    IWaveImg* image = wave != nullptr ? wave->GetImage() : nullptr;
    if (image == nullptr)
        return {};
    char buffer[kPresetTextLength];
    (image->*get)(buffer, kPresetTextLength);
    return buffer;
}

} // namespace

// Builds a new descriptor for the caller from channel c's settings; with no preset it is returned
// as constructed.
TWaveDescriptorC* MakeDescriptor(IRecPreset* preset, std::int32_t c)
{
    TWaveDescriptorC* descriptor = New<TWaveDescriptorC>();
    if (preset == nullptr)
        return descriptor;
    // A number past the last channel borrows channel 1's settings: channel 3 of a two-channel
    // preset is described like channel 1.
    if (c > preset->NChan())
        c = 1;
    const double periodMs = ChannelPeriodMs(preset, c);
    const std::int64_t count = SampleCount(preset->BufSec(), periodMs);
    char text[kPresetTextLength];
    // A count that SampleCount refuses (-1) becomes a wave of 0 samples.
    descriptor->SetCount(count >= 0 ? static_cast<std::int32_t>(count) : 0);
    descriptor->SetSamplePeriod(periodMs);
    preset->ChannelUnits(text, kPresetTextLength, c);
    descriptor->SetUnits(text);
    descriptor->SetFileName("VK27");
    preset->ChannelName(text, kPresetTextLength, c);
    descriptor->SetChannelName(text);
    preset->PresetName(text, kPresetTextLength);
    descriptor->SetPresetName(text);
    descriptor->SetRange(preset->ChannelRange(c));
    descriptor->SetOffset(preset->ChannelOffset(c));
    return descriptor;
}

// Searches the list in one of two ways. If the first wave carries a preset name, only that name
// decides; otherwise entries are read into preset in turn and their channel names compared with
// those of the waves. preset is the working space, so after a failed search by channel names it
// holds the last entry read.
bool MatchWaves(IRecPreset* preset, IStrInList* list, IMultiWaveObj* waves)
{
    if (preset == nullptr || list == nullptr || waves == nullptr)
        return false;
    const std::int32_t waveCount = waves->GetChannelCount();
    const std::string name = waveCount >= 1 ? WaveText(waves->GetChannel(1), &IWaveImg::GetPresetName) : "";
    for (std::int32_t i = 1, n = list->Count(); i <= n; ++i) {
        const char* entryName = list->GetName(i);
        if (!name.empty()) {
            if (name != PresetTextOf(entryName))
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
        // The count goes first, so the name loop below compares channels that both sides have.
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

// Reports the first fault found, in an order the later tests rely on: the channel count bounds the
// loops, the scan length bounds the offsets, and the steps are divisors further down.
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
        // Computed here and not with ChannelPeriodMs, whose 22050 Hz fallback would hide an
        // unusable period.
        const double channelMs = periodMs * preset->DChan(c) / preset->DChan(1);
        // Below 1 covers both an empty buffer (0) and a count that is refused (-1).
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
        char text[kPresetTextLength];
        preset->PresetName(text, kPresetTextLength);
        name = text;
    }
    const std::string head = name.empty() ? "The recording preset cannot be used: "
                                          : "The recording preset \"" + name + "\" cannot be used: ";
    const std::string channel = "channel " + FormatInt(check.Channel);
    switch (check.Fault) {
    case TPresetFault::None:
        return {};
    case TPresetFault::NoPreset:
        return "There is no recording preset.";
    case TPresetFault::ChannelCount:
        // The limit is written out in the text, while CheckRecPreset tests kMaxChannels; the two
        // have to change together.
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
    // Reached only by a Fault value outside the cases above.
    return head;
}

} // namespace vk27
