// The built-in high-pass filter: zero-phase, by subtracting a windowed moving average.
#pragma once

#include "filters/HPFKernel.h"
#include "filters/SISOFilt.h"

namespace vk27 {

/// Zero-phase high-pass whose window spans about WindowMs (cutoff fc = 2000 / WindowMs Hz):
/// output = input minus its raised-cosine weighted mean over 2b + 1 samples, b nearest to
/// WindowMs / (2 dt) and limited to 2..2048. Constant work per sample whatever the window.
class THPF : public SISONonCausal {
public:
    /// fc = 50 Hz.
    THPF() = default;
    explicit THPF(double cutoffHz) : WindowMs(2000.0 / cutoffHz) {}

    void Design(double dtMs) override;
    void Process(const float* buffer, std::int32_t last, float* destination, std::int32_t outLast) override;

    [[nodiscard]] double GetWindowMs() const { return WindowMs; }
    [[nodiscard]] std::int32_t GetHalfWidth() const { return Kernel.HalfWidth(); }

private:
    double WindowMs = 40.0;
    THPFKernel Kernel;
};

} // namespace vk27
