// The arithmetic of the test-tone generator: a phasor rotated once per sample.
#pragma once

#include <cstdint>

namespace vk27 {

class TSinePhasor {
public:
    /// Sample n of the following Process calls receives
    /// magnitude * cos(2 pi frequencyHz n dtMs / 1000 + phaseDeg).
    void Design(double frequencyHz, double magnitude, double phaseDeg, double dtMs);
    /// Adds the tone to buffer[0..last].
    void Process(float* buffer, std::int32_t last);

private:
    double Re = 0.0;
    double Im = 0.0;
    double CosStep = 1.0;
    double SinStep = 0.0;
};

} // namespace vk27
