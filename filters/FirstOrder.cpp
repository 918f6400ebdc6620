/*
 * Filters a buffer in place with one zero and one pole; before Design sets a gain, the output is
 * zero.
 */
#include "filters/FirstOrder.h"

namespace vk27 {

void TFirstOrderSection::Design(double gain, double xSign, double pole)
{
    Gain = gain;
    XSign = xSign;
    Pole = pole;
    XPrev = 0.0;
    YPrev = 0.0;
}

void TFirstOrderSection::Process(float* buffer, std::int32_t first, std::int32_t last)
{
    double xPrev = XPrev, yPrev = YPrev;
    for (std::int32_t i = first; i <= last; ++i) {
        // Saved before buffer[i] is overwritten, because the next step needs the input.
        const double x = buffer[i];
        const double y = (x + XSign * xPrev) * Gain + Pole * yPrev;
        buffer[i] = static_cast<float>(y);
        xPrev = x;
        yPrev = y;
    }
    XPrev = xPrev;
    YPrev = yPrev;
}

} // namespace vk27
