// The built-in test-tone generator.
#pragma once

#include "filters/SISOFilt.h"
#include "filters/SineKernel.h"

namespace vk27 {

/// Adds Magnitude x cos(2 pi Frequency t + Phase) to the stream: frequency in Hz, magnitude in
/// the channel's units, phase in degrees; sample 0 of the stream has t = 0.
class SineFilter : public SISOInPlace {
public:
    SineFilter(double frequencyHz, double magnitude, double phaseDeg)
        : Frequency(frequencyHz), Magnitude(magnitude), Phase(phaseDeg)
    {
    }

    void Design(double dtMs) override { Phasor.Design(Frequency, Magnitude, Phase, dtMs); }
    void Process(float* buffer, std::int32_t last) override { Phasor.Process(buffer, last); }

private:
    double Frequency;
    double Magnitude;
    double Phase;
    TSinePhasor Phasor;
};

} // namespace vk27
