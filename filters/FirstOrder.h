// The one first-order recursive section behind the in-place low-pass and high-pass stages and
// the leaky integrator: each chooses its coefficients, this runs them.
#pragma once

#include <cstdint>

namespace vk27 {

/// y = Gain (x + XSign x_prev) + Pole y_prev, computed in double; the state carries from one
/// call to the next until the next Design.
class TFirstOrderSection {
public:
    /// Sets the coefficients (xSign is +1 or -1) and clears the state.
    void Design(double gain, double xSign, double pole);
    /// Changes buffer[first..last] in place; nothing when last < first.
    void Process(float* buffer, std::int32_t first, std::int32_t last);

private:
    double Gain = 0.0;
    double XSign = 1.0;
    double Pole = 0.0;
    double XPrev = 0.0;
    double YPrev = 0.0;
};

} // namespace vk27
