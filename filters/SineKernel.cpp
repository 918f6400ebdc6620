/*
 * Produces the tone by turning a two-component state through a fixed angle per sample, so sine and
 * cosine are computed once in the design and the sample loop only multiplies and adds.
 */
#include "filters/SineKernel.h"

#include <cmath>
#include <numbers>

namespace vk27 {

void TSinePhasor::Design(double frequencyHz, double magnitude, double phaseDeg, double dtMs)
{
    // Radians per sample: 100 Hz at 1 ms gives 2 pi x 0.1 = 0.628.
    const double step = 2.0 * std::numbers::pi * frequencyHz * dtMs / 1000.0;
    CosStep = std::cos(step);
    SinStep = std::sin(step);
    const double phase = phaseDeg * 2.0 * std::numbers::pi / 360.0;
    Re = magnitude * std::cos(phase);
    Im = magnitude * std::sin(phase);
}

void TSinePhasor::Process(float* buffer, std::int32_t last)
{
    double re = Re, im = Im;
    for (std::int32_t i = 0; i <= last; ++i) {
        buffer[i] = static_cast<float>(buffer[i] + re);
        // Kept apart from re because the next line still needs the old value.
        const double r = re * CosStep - im * SinStep;
        im = re * SinStep + im * CosStep;
        re = r;
    }
    // Saved so that the next block continues in phase.
    Re = re;
    Im = im;
}

} // namespace vk27
