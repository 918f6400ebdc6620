/*
 * Passes design and filtering on to the section cascade, keeping section count and cutoff so that
 * Design can recompute the coefficients for a new sample period.
 */
#include "filters/BtWth.h"

#include <algorithm>

namespace vk27 {

TButterWorth::TButterWorth(std::int32_t sectionCount, float cutoffHz)
    : SectionCount(std::clamp(sectionCount, 1, TButterSections::kMaxSections)), Cutoff(cutoffHz)
{
    // Makes the filter usable before Design is called.
    Sections.Design(SectionCount, Cutoff, kDefaultSamplePeriodMs);
}

void TButterWorth::Design(double dtMs)
{
    Sections.Design(SectionCount, Cutoff, dtMs);
}

void TButterWorth::Process(float* buffer, std::int32_t last)
{
    Sections.Process(buffer, last);
}

void TButterWorth::ProcessBackward(float* buffer, std::int32_t last)
{
    Sections.ProcessBackward(buffer, last);
}

} // namespace vk27
