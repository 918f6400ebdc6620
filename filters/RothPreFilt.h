// The pre-filter of the glottal analysis: a first-order high-pass then a first-order low-pass.
#pragma once

#include "filters/InPlace.h"
#include "filters/SISOFilt.h"

namespace vk27 {

/// Time constants in ms; a value <= 0 omits that stage.
class TRothPreFilt : public SISOInPlace {
public:
    TRothPreFilt(double lowPassTauMs, double highPassTauMs) : LowPass(lowPassTauMs), HighPass(highPassTauMs)
    {
    }

    void Design(double dtMs) override
    {
        HighPass.Design(dtMs);
        LowPass.Design(dtMs);
    }
    void Process(float* buffer, std::int32_t last) override
    {
        HighPass.Process(buffer, last, 0);
        LowPass.Process(buffer, last, 0);
    }

private:
    TLPF1 LowPass;
    THPF1 HighPass;
};

} // namespace vk27
