/*
 * Turns the time constant into a one-pole recurrence whose state carries across blocks until the
 * next Design.
 */
#include "filters/IntegrtKernel.h"

#include <cmath>

namespace vk27 {

void TIntegratorKernel::Design(double timeConstantS, double dtMs)
{
    XPrev = 0.0;
    YPrev = 0.0;
    Identity =
        !(timeConstantS > 0.0) || !std::isfinite(timeConstantS) || !(dtMs > 0.0) || !std::isfinite(dtMs);
    if (Identity)
        return;
    const double a = 1.0 / timeConstantS;
    const double w = 2000.0 / dtMs;
    C = 1.0 / (a + w);
    // Feedback is negative while w > a, so subtracting it in Process retains yPrev: 1 s at 1 ms
    // gives (1 - 2000) / 2001, about -0.999.
    Feedback = (a - w) * C;
}

void TIntegratorKernel::Process(float* buffer, std::int32_t last)
{
    if (Identity)
        return;
    double xPrev = XPrev, yPrev = YPrev;
    for (std::int32_t i = 0; i <= last; ++i) {
        const double x = buffer[i];
        const double y = C * x + C * xPrev - Feedback * yPrev;
        buffer[i] = static_cast<float>(y);
        xPrev = x;
        yPrev = y;
    }
    XPrev = xPrev;
    YPrev = yPrev;
}

} // namespace vk27
