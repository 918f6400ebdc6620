// Helpers shared by the wave tests: descriptors, images over simple pipes.
#pragma once

#include "wave/WaveImg.h"
#include "wave/WavePipe.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vk27::test {

inline TRef<TWaveDescriptorC> Describe(std::int32_t count, double range = 20.0, double offset = 0.0,
                                       double periodMs = 0.125)
{
    TRef<TWaveDescriptorC> d = New<TWaveDescriptorC>();
    d->SetCount(count);
    d->SetRange(range);
    d->SetOffset(offset);
    d->SetSamplePeriod(periodMs);
    return d;
}

/// Delivers a fixed list of calibrated values, as much as asked each time of what has arrived.
class TVectorPipe : public TWavePipe {
public:
    TVectorPipe(std::vector<float> values, IWaveDescriptorC* descriptor) : Values(std::move(values))
    {
        SetDescriptor(descriptor);
    }
    bool Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count) override
    {
        const std::size_t end = std::min(Available, Values.size());
        const auto n =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), end - std::min(Next, end));
        receiver->Receive(Values.data() + Next, kFormatFloat32, 1, static_cast<std::int32_t>(n));
        Next += n;
        ++Calls;
        return Next < Values.size();
    }
    void SetHold(bool hold) override { Holds += hold ? 1 : -1; }

    std::vector<float> Values;
    std::size_t Next = 0;
    /// Values that have arrived (a recording in progress delivers no further).
    std::size_t Available = static_cast<std::size_t>(-1);
    int Calls = 0;
    int Holds = 0;
};

/// An image over a vector pipe; range 2^15 makes raw steps equal to calibrated units.
inline TRef<TWaveImg> ImageOf(const std::vector<float>& values, std::int32_t count = -1,
                              TWaveImg* predecessor = nullptr)
{
    TRef<TWaveDescriptorC> d =
        Describe(count < 0 ? static_cast<std::int32_t>(values.size()) : count, 32768.0);
    TRef<TVectorPipe> pipe = New<TVectorPipe>(values, d.Get());
    return TWaveImg::Create(pipe.Get(), predecessor, 0);
}

inline std::vector<float> Ramp(std::int32_t n, float start = 0.0f)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = start + static_cast<float>(i % 20000);
    return v;
}

inline std::vector<float> ReadAll(IWaveSourceC* source, std::int32_t step = 1000)
{
    std::vector<float> out;
    std::vector<float> buffer(static_cast<std::size_t>(step));
    for (int guard = 0; guard < 100000 && source->AtEnd() == 0; ++guard) {
        std::int32_t got = 0;
        source->Read(buffer.data(), step, &got);
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
        if (got == 0)
            break;
    }
    return out;
}

} // namespace vk27::test
