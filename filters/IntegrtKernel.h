// The arithmetic of the leaky integrator 1 / (s + 1/tau), by the bilinear transform.
#pragma once

#include "filters/FirstOrder.h"

#include <cstdint>

namespace vk27 {

class TIntegratorKernel {
public:
    /// Designs for a time constant in seconds and a sample interval in milliseconds and clears
    /// the state. A time constant <= 0 (or a pair that gives no usable filter) is the identity.
    void Design(double timeConstantS, double dtMs);
    [[nodiscard]] bool IsIdentity() const { return Identity; }
    /// Integrates buffer[0..last] in place (units x seconds), continuing from the state.
    void Process(float* buffer, std::int32_t last);

private:
    bool Identity = true;
    TFirstOrderSection Section;
};

} // namespace vk27
