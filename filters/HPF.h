// The built-in high-pass filter: zero-phase, by subtracting a windowed moving average.
#pragma once

#include "filters/HPFKernel.h"
#include "filters/SISOFilt.h"

namespace vk27 {

/// The cutoff of a high-pass made without one.
inline constexpr double kDefaultHighPassHz = 50.0;

/// Zero-phase high-pass whose window spans about WindowMs (cutoff fc = 2000 / WindowMs Hz):
/// output = input minus its raised-cosine weighted mean over 2b + 1 samples, b nearest to
/// WindowMs / (2 dt) and limited to 2..2048. Constant work per sample whatever the window.
class THPF : public SISONonCausal {
public:
    /// fc = kDefaultHighPassHz.
    THPF() = default;
    explicit THPF(double cutoffHz) : WindowMs(WindowMsFor(cutoffHz)) {}

    /// The window and its cutoff, fc = 2 / window: the raised-cosine weighted mean over the
    /// window keeps what lies below that, and the filter subtracts it.
    [[nodiscard]] static constexpr double WindowMsFor(double cutoffHz)
    {
        return kWindowTimesCutoff / cutoffHz;
    }
    [[nodiscard]] static constexpr double CutoffHzFor(double windowMs)
    {
        return kWindowTimesCutoff / windowMs;
    }

    void Design(double dtMs) override;
    void Process(const float* buffer, std::int32_t last, float* destination, std::int32_t outLast) override;

    [[nodiscard]] double GetWindowMs() const { return WindowMs; }
    [[nodiscard]] std::int32_t GetHalfWidth() const { return Kernel.HalfWidth(); }

private:
    static constexpr double kWindowTimesCutoff = 2000.0; // ms x Hz

    double WindowMs = WindowMsFor(kDefaultHighPassHz);
    THPFKernel Kernel;
};

} // namespace vk27
