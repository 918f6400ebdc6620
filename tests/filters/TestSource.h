// A plain wave source over a vector, for feeding filters: it can cut every read short, and it
// records how it was treated (closed, held, destroyed).
#pragma once

#include "wave/WaveDef.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vk27 {

struct TSourceLog {
    bool Closed = false;
    bool Destroyed = false;
    TBoolC Hold = 0;
};

class TVectorSource : public IWaveSourceC {
public:
    /// Delivers values, at most maxPerRead per Read (a short source when smaller than asked).
    TVectorSource(std::vector<float> values, double dtMs, std::int32_t maxPerRead = 1 << 30,
                  TSourceLog* log = nullptr)
        : Values(std::move(values)), DtMs(dtMs), MaxPerRead(maxPerRead), Log(log)
    {
    }
    ~TVectorSource()
    {
        if (Log != nullptr)
            Log->Destroyed = true;
    }

    void GetDescriptor(IWaveDescriptorC** descriptor) override
    {
        TWaveDescriptorC* d = CopyDescriptor(nullptr);
        d->SetCount(static_cast<std::int32_t>(Values.size()));
        d->SetSamplePeriod(DtMs);
        d->SetRange(Range);
        d->SetUnits(Units.c_str());
        d->SetChannelName("flow");
        d->AddRef();
        *descriptor = d;
    }
    void Read(float* buffer, std::int32_t count, std::int32_t* got) override
    {
        const auto left = static_cast<std::int64_t>(Values.size()) - Position;
        const auto n =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(std::min(count, MaxPerRead), 0, left));
        std::copy_n(Values.begin() + Position, n, buffer);
        Position += n;
        *got = n;
    }
    void Close() override
    {
        if (Log != nullptr)
            Log->Closed = true;
    }
    TBoolC AtEnd() override { return Position >= static_cast<std::int64_t>(Values.size()) ? 1 : 0; }
    void SetHold(TBoolC hold) override
    {
        if (Log != nullptr)
            Log->Hold = hold;
    }

    std::string Units = "Volts";
    double Range = 20.0;

private:
    std::vector<float> Values;
    double DtMs;
    std::int32_t MaxPerRead;
    TSourceLog* Log;
    std::int64_t Position = 0;
};

/// Connects filter to source (handing over one reference, as Connect expects).
inline void ConnectTo(IWaveFilterC* filter, IWaveSourceC* source)
{
    source->AddRef();
    filter->Connect(&source, 1);
}

/// Reads filter to its end in reads of chunk samples; stops after a run of empty reads so that
/// a filter that never ends fails the test instead of hanging it.
inline std::vector<float> ReadAll(IWaveSourceC* filter, std::int32_t chunk)
{
    std::vector<float> out;
    std::vector<float> buffer(chunk);
    int emptyReads = 0;
    while (filter->AtEnd() == 0 && emptyReads < 10000) {
        std::int32_t got = -1;
        filter->Read(buffer.data(), chunk, &got);
        if (got < 0 || got > chunk)
            return {};
        emptyReads = got == 0 ? emptyReads + 1 : 0;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
}

} // namespace vk27
