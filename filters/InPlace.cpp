/*
 * Runs small recurrences over buffer[first..last]. In the stages with memory, Design zeroes the
 * state, and Process works on local copies and stores them back, so a signal split across calls
 * filters as one. A stage without a usable pole returns before touching buffer or state.
 */
#include "filters/InPlace.h"

#include <cmath>

namespace vk27 {

namespace {

/// p = e^(-dt/tau), or false when the pair gives no usable pole (then the stage is the
/// identity rather than a filter with NaN or runaway coefficients).
bool PoleFor(double tauMs, double dtMs, double& p)
{
    // The negated comparisons also reject NaN; on failure p keeps its old value.
    if (!(tauMs > 0.0) || !std::isfinite(tauMs) || !(dtMs > 0.0) || !std::isfinite(dtMs))
        return false;
    p = std::exp(-dtMs / tauMs);
    return true;
}

} // namespace

void TInPlace::Design(double) {}

void TInPlace::Process(float*, std::int32_t, std::int32_t) {}

void TInvert::Process(float* buffer, std::int32_t last, std::int32_t first)
{
    for (std::int32_t i = first; i <= last; ++i)
        buffer[i] = -buffer[i];
}

void TDif1::Design(double)
{
    XPrev = 0.0;
}

void TDif1::Process(float* buffer, std::int32_t last, std::int32_t first)
{
    double xPrev = XPrev;
    for (std::int32_t i = first; i <= last; ++i) {
        // The input is saved before its slot is overwritten, since the next difference needs it.
        const double x = buffer[i];
        buffer[i] = static_cast<float>(x - xPrev);
        xPrev = x;
    }
    XPrev = xPrev;
}

void TLPF1::Design(double dtMs)
{
    Identity = !PoleFor(TauMs, dtMs, P);
    // A constant x settles where y (1 - P) = 2 x Gain, so this gives y = x.
    Gain = (1.0 - P) / 2.0;
    XPrev = 0.0;
    YPrev = 0.0;
}

void TLPF1::Process(float* buffer, std::int32_t last, std::int32_t first)
{
    if (Identity)
        return;
    double xPrev = XPrev, yPrev = YPrev;
    for (std::int32_t i = first; i <= last; ++i) {
        const double x = buffer[i];
        const double y = (x + xPrev) * Gain + P * yPrev;
        buffer[i] = static_cast<float>(y);
        xPrev = x;
        yPrev = y;
    }
    XPrev = xPrev;
    YPrev = yPrev;
}

void THPF1::Design(double dtMs)
{
    Identity = !PoleFor(TauMs, dtMs, P);
    // A unit step gives Gain, then shrinks by P per sample: for dt = tau, 1.462, then 0.538.
    Gain = 2.0 / (1.0 + P);
    XPrev = 0.0;
    YPrev = 0.0;
}

void THPF1::Process(float* buffer, std::int32_t last, std::int32_t first)
{
    if (Identity)
        return;
    double xPrev = XPrev, yPrev = YPrev;
    for (std::int32_t i = first; i <= last; ++i) {
        const double x = buffer[i];
        const double y = (x - xPrev) * Gain + P * yPrev;
        buffer[i] = static_cast<float>(y);
        xPrev = x;
        yPrev = y;
    }
    XPrev = xPrev;
    YPrev = yPrev;
}

} // namespace vk27
