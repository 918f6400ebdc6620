#include "filters/IntegrtKernel.h"

#include <cmath>

namespace vk27 {

void TIntegratorKernel::Design(double timeConstantS, double dtMs)
{
    Identity =
        !(timeConstantS > 0.0) || !std::isfinite(timeConstantS) || !(dtMs > 0.0) || !std::isfinite(dtMs);
    if (Identity) {
        Section.Design(0.0, 1.0, 0.0);
        return;
    }
    // Bilinear transform of 1 / (s + a): s -> w (1 - z^-1) / (1 + z^-1) with w = 2 / dt.
    const double a = 1.0 / timeConstantS;
    const double w = 2000.0 / dtMs;
    const double c = 1.0 / (a + w);
    Section.Design(c, 1.0, -(a - w) * c);
}

void TIntegratorKernel::Process(float* buffer, std::int32_t last)
{
    if (!Identity)
        Section.Process(buffer, 0, last);
}

} // namespace vk27
