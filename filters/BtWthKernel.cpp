/*
 * Designs and runs a cascade of second-order low-pass sections in double precision. Design sets
 * the coefficients and clears the state; both Process directions then go through Step and carry
 * that state on from call to call.
 */
#include "filters/BtWthKernel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace vk27 {

void TButterSections::Design(std::int32_t sectionCount, double cutoffHz, double dtMs)
{
    Count = std::clamp(sectionCount, 1, kMaxSections);
    Clear();
    const double relative = cutoffHz * dtMs / 1000.0;
    for (std::int32_t i = 0; i < Count; ++i) {
        const double theta = (2.0 * i + 1.0) * std::numbers::pi / (4.0 * Count);
        // Kept apart because the tangent below has its pole at 0.5.
        if (relative >= 0.5) {
            A1[i] = 0.0;
            A2[i] = 0.0;
        } else {
            const double k = std::tan(std::numbers::pi * relative);
            const double twoKCos = 2.0 * k * std::cos(theta);
            const double d = 1.0 + twoKCos + k * k;
            A1[i] = (2.0 - 2.0 * k * k) / d;
            A2[i] = -(1.0 - twoKCos + k * k) / d;
        }
        // The input weights 1, 2, 1 sum to 4, so this scale gives unit gain at DC.
        G[i] = (1.0 - A1[i] - A2[i]) / 4.0;
    }
}

void TButterSections::Clear()
{
    std::fill(std::begin(X1), std::end(X1), 0.0);
    std::fill(std::begin(X2), std::end(X2), 0.0);
}

inline double TButterSections::Step(double x)
{
    const std::int32_t n = Count;
    for (std::int32_t j = 0; j < n; ++j) {
        const double y = G[j] * (x + 2.0 * X1[j] + X2[j]) + A1[j] * X1[j + 1] + A2[j] * X2[j + 1];
        X2[j] = X1[j];
        X1[j] = x;
        x = y;
    }
    // Entry j + 1 is both section j's past output and the next section's past input, so n sections
    // need n + 1 entries, and the last is updated here.
    X2[n] = X1[n];
    X1[n] = x;
    return x;
}

void TButterSections::Process(float* buffer, std::int32_t last)
{
    for (std::int32_t i = 0; i <= last; ++i)
        buffer[i] = static_cast<float>(Step(buffer[i]));
}

void TButterSections::ProcessBackward(float* buffer, std::int32_t last)
{
    for (std::int32_t i = last; i >= 0; --i)
        buffer[i] = static_cast<float>(Step(buffer[i]));
}

} // namespace vk27
