// A recording bench for the recorder tests: a virtual clock, a channel set without windows, a
// preset read from text, the window-free host and an owner that hears the end.
#pragma once

#include "acquisition/RecImg.h"
#include "acquisition/RecLoop.h"
#include "tests/acquisition/PresetTestKit.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

/// A file of 16-bit little-endian words (capture data, a headerless take).
inline std::vector<std::int16_t> ReadWords16(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                             static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
    return words;
}

/// Nanosecond counts that pass only when someone sleeps or Advance is called.
class TVirtualClock final : public IPerfCounter {
public:
    std::int64_t Frequency() override { return kFrequency; }
    bool Read(std::int64_t& now) override
    {
        now = Now;
        return true;
    }
    void Sleep(std::int64_t counts) override { Now += counts > 0 ? counts : 1; }
    void AdvanceMs(double ms) { Now += static_cast<std::int64_t>(ms * 1e6); }

    static constexpr std::int64_t kFrequency = 1'000'000'000;
    std::int64_t Now = 0;
};

/// The purposes an owner was told, in order.
class TOwnerLog final : public ENotify {
public:
    void Notify(std::int32_t code) override { Told.push_back(code); }
    std::vector<std::int32_t> Told;
};

struct TRecBench {
    explicit TRecBench(std::string_view presetText) : Loop(Clock, nullptr)
    {
        Set = New<TMultiCh>(TMultiChPorts{});
        Preset = New<TRecPreset>();
        Preset->ReadPreset(SectionOf(presetText).Get(), "take");
    }

    /// Starts recorder (held by the bench) and runs it, msPerStep of virtual time each step.
    bool StartAndRun(TRecImg* recorder, double msPerStep = 10.0, std::int64_t maxSteps = 1'000'000,
                     const std::function<void(std::int64_t)>& beforeStep = {})
    {
        Recorder = recorder;
        if (!Recorder->Start())
            return false;
        return Loop.Run(*Recorder, maxSteps, [&](std::int64_t step) {
            Clock.AdvanceMs(msPerStep);
            if (beforeStep)
                beforeStep(step);
        });
    }

    /// Channel c's recorded raw samples.
    std::vector<std::int16_t> Samples(std::int32_t c) const
    {
        TWaveImg* image = Recorder->ChannelImage(c);
        if (image == nullptr)
            return {};
        const std::int32_t filled = image->GetFilled();
        return std::vector<std::int16_t>(image->RawSamples(), image->RawSamples() + filled);
    }

    TVirtualClock Clock;
    TRecLoop Loop;
    TRef<TMultiCh> Set;
    TRef<TRecPreset> Preset;
    TRef<TRecImg> Recorder;
    TOwnerLog Owner;
};

} // namespace vk27
