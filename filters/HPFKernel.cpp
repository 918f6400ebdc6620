#include "filters/HPFKernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vk27 {

namespace {

// Weights of the three cosine terms: a Blackman-like window whose first side lobe is low.
constexpr double kG[3] = {0.989, 0.69, 0.09};

} // namespace

std::int32_t THPFKernel::HalfWidthFor(double windowMs, double dtMs)
{
    const double halfWidth = windowMs / (2.0 * dtMs);
    // The negated test also catches NaN.
    if (!(halfWidth >= kMinHalfWidth))
        return kMinHalfWidth;
    if (halfWidth >= kMaxHalfWidth)
        return kMaxHalfWidth;
    return static_cast<std::int32_t>(std::nearbyint(halfWidth));
}

void THPFKernel::Design(std::int32_t halfWidth)
{
    B = std::clamp(halfWidth, kMinHalfWidth, kMaxHalfWidth);
    const double n = 2.0 * B + 1.0;
    InvN = 1.0 / n;
    StartIndex = -B;
    Mean = 0.0;
    for (int j = 0; j < 3; ++j) {
        const double order = j + 1.0;
        // A sample entering at k = +b has the phase pi j - pi j / N, hence the sign (-1)^j.
        const double sign = (j % 2 == 0) ? -1.0 : 1.0;
        A[j] = sign * kG[j] * 2.0 * InvN * std::cos(order * std::numbers::pi * InvN);
        Bs[j] = sign * kG[j] * 2.0 * InvN * std::sin(order * std::numbers::pi * InvN);
        Cos[j] = std::cos(2.0 * std::numbers::pi * order * InvN);
        Sin[j] = std::sin(2.0 * std::numbers::pi * order * InvN);
        C[j] = 0.0;
        S[j] = 0.0;
    }
}

template <class TOut>
void THPFKernel::Process(const float* in, std::int32_t last, TOut* out, std::int32_t outLast)
{
    const std::int32_t b = B;
    const std::int32_t ahead = 2 * b + 1;
    outLast = std::min(outLast, last - ahead);
    if (outLast < 0)
        return;

    // Warm-up: the samples ahead of output 0 enter the window. The history before them is zero
    // and so contributes nothing to the sums.
    for (std::int32_t i = StartIndex; i < 0; ++i) {
        const double x = in[i + ahead];
        Mean -= x * InvN;
        for (int j = 0; j < 3; ++j) {
            C[j] -= A[j] * x;
            S[j] -= Bs[j] * x;
            const double c = C[j] * Cos[j] - S[j] * Sin[j];
            S[j] = C[j] * Sin[j] + S[j] * Cos[j];
            C[j] = c;
        }
    }
    StartIndex = 0;

    // Locals let the compiler keep the sums in registers across the loop.
    double mean = Mean, c0 = C[0], c1 = C[1], c2 = C[2], s0 = S[0], s1 = S[1], s2 = S[2];
    const double a0 = A[0], a1 = A[1], a2 = A[2], b0 = Bs[0], b1 = Bs[1], b2 = Bs[2];
    const double k0 = Cos[0], k1 = Cos[1], k2 = Cos[2], n0 = Sin[0], n1 = Sin[1], n2 = Sin[2];
    const double invN = InvN;
    // Two passes per stretch: the differences first, in a plain vector loop, then the serial
    // recurrence, which is bound by its chain of dependent multiplies and so gains from having
    // one stream fewer to load.
    constexpr std::int32_t kStretch = 256;
    double diff[kStretch];
    for (std::int32_t base = 0; base <= outLast; base += kStretch) {
        const std::int32_t n = std::min(kStretch, outLast - base + 1);
        const float* __restrict__ entering = in + base + ahead;
        const float* __restrict__ leaving = in + base;
        for (std::int32_t i = 0; i < n; ++i)
            diff[i] = static_cast<double>(entering[i]) - static_cast<double>(leaving[i]);
        const float* __restrict__ centre = in + base + b + 1;
        TOut* __restrict__ dst = out + base;
        for (std::int32_t i = 0; i < n; ++i) {
            // The sample b ahead of the output enters, the one b + 1 behind it leaves: one step.
            const double d = diff[i];
            mean -= d * invN;
            c0 -= a0 * d;
            s0 -= b0 * d;
            c1 -= a1 * d;
            s1 -= b1 * d;
            c2 -= a2 * d;
            s2 -= b2 * d;
            dst[i] = static_cast<TOut>(static_cast<double>(centre[i]) + mean + c0 + c1 + c2);
            const double r0 = c0 * k0 - s0 * n0;
            s0 = c0 * n0 + s0 * k0;
            c0 = r0;
            const double r1 = c1 * k1 - s1 * n1;
            s1 = c1 * n1 + s1 * k1;
            c1 = r1;
            const double r2 = c2 * k2 - s2 * n2;
            s2 = c2 * n2 + s2 * k2;
            c2 = r2;
        }
    }
    Mean = mean;
    C[0] = c0;
    C[1] = c1;
    C[2] = c2;
    S[0] = s0;
    S[1] = s1;
    S[2] = s2;
}

template void THPFKernel::Process<float>(const float*, std::int32_t, float*, std::int32_t);
template void THPFKernel::Process<double>(const float*, std::int32_t, double*, std::int32_t);

} // namespace vk27
