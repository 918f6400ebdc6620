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

void TFirstOrderInPlace::Design(double dtMs)
{
    double p = 0.0;
    Identity = !PoleFor(TauMs, dtMs, p);
    if (Kind == TFirstOrderKind::LowPass)
        Section.Design((1.0 - p) / 2.0, 1.0, p);
    else
        Section.Design(2.0 / (1.0 + p), -1.0, p);
}

void TFirstOrderInPlace::Process(float* buffer, std::int32_t last, std::int32_t first)
{
    if (!Identity)
        Section.Process(buffer, first, last);
}

} // namespace vk27
