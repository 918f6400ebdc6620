// The arithmetic of the Butterworth low-pass: up to eight second-order sections in cascade,
// designed by the bilinear transform with pre-warping, sharing their delay lines.
#pragma once

#include <cstdint>

namespace vk27 {

class TButterSections {
public:
    static constexpr std::int32_t kMaxSections = 8;

    /// Designs sectionCount sections (clamped to 1..8; order 2 x sections) for cutoffHz at a
    /// sample interval of dtMs and clears the delay lines. A cutoff at or above half the sample
    /// rate makes each section the fixed smoother (1, 2, 1) / 4. Every section has unit DC gain.
    void Design(std::int32_t sectionCount, double cutoffHz, double dtMs);
    /// Clears the delay lines, keeping the coefficients.
    void Clear();
    [[nodiscard]] std::int32_t SectionCount() const { return Count; }

    /// Filters buffer[0..last] in place, first to last, continuing from the current state.
    void Process(float* buffer, std::int32_t last);
    /// The same recurrence from buffer[last] down to buffer[0], continuing from the current
    /// state (for forward-backward, zero-phase use).
    void ProcessBackward(float* buffer, std::int32_t last);

private:
    double Step(double x);

    std::int32_t Count = 1;
    double A1[kMaxSections] = {};
    double A2[kMaxSections] = {};
    double G[kMaxSections] = {0.25};
    // X1[j], X2[j]: the last two inputs of section j, which are the last two outputs of
    // section j - 1; X1[Count], X2[Count] are the last two outputs of the cascade.
    double X1[kMaxSections + 1] = {};
    double X2[kMaxSections + 1] = {};
};

} // namespace vk27
