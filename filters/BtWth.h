// The built-in Butterworth low-pass filter.
#pragma once

#include "filters/BtWthKernel.h"
#include "filters/SISOFilt.h"

namespace vk27 {

/// Low-pass of order 2 x SectionCount with -3 dB at Cutoff and unit gain at DC. A cutoff at or
/// above half the sample rate makes every section the smoother (1, 2, 1) / 4.
class TButterWorth : public SISOInPlace {
public:
    /// sectionCount is clamped to 1..8.
    TButterWorth(std::int32_t sectionCount, float cutoffHz);

    void Design(double dtMs) override;
    void Process(float* buffer, std::int32_t last) override;
    /// The same recurrence from buffer[last] down to buffer[0], continuing from the current
    /// state without clearing it: run after Process for forward-backward (zero-phase) use.
    void ProcessBackward(float* buffer, std::int32_t last);

    [[nodiscard]] std::int32_t GetSectionCount() const { return SectionCount; }

private:
    std::int32_t SectionCount;
    float Cutoff;
    TButterSections Sections;
};

} // namespace vk27
