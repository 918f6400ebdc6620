#include "timedomain/EpochLpc.h"

#include <cmath>
#include <numbers>

namespace vk27 {

void EpochNoiseTerm(double r0, double dtMs, std::int32_t order, double* nu)
{
    // Edges in units of the sample rate: 2 kHz is 2 x dt, 3 kHz is 3 x dt (dt in ms); the band is
    // empty (and must go) when its edge reaches half the rate.
    const bool band2 = 4.0 * dtMs < 1.0;
    const bool band3 = 6.0 * dtMs < 1.0;
    nu[0] = r0 / 100.0 + (band2 ? 0.1 * r0 * (1.0 - 4.0 * dtMs) : 0.0) +
            (band3 ? 0.9 * r0 * (1.0 - 6.0 * dtMs) : 0.0);
    for (std::int32_t k = 1; k <= order; ++k) {
        const double pk = std::numbers::pi * k;
        double v = 0.0;
        if (band2)
            v -= 0.1 * r0 * std::sin(4.0 * std::numbers::pi * dtMs * k) / pk;
        if (band3)
            v -= 0.9 * r0 * std::sin(6.0 * std::numbers::pi * dtMs * k) / pk;
        nu[k] = v;
    }
}

void EpochCovariance(const double* x, std::int32_t n, std::int32_t order, double dtMs, double* phi,
                     double* nu)
{
    const std::int32_t size = order + 1;
    double r0 = 0.0;
    for (std::int32_t i = 0; i < n; ++i)
        r0 += x[i] * x[i];
    EpochNoiseTerm(r0, dtMs, order, nu);
    for (std::int32_t k = 0; k <= order; ++k) {
        double sum = 0.0;
        for (std::int32_t i = 0; i < n; ++i)
            sum += x[i] * x[i - k];
        phi[k] = sum + nu[k];
    }
    // phi(i+1, k+1) = phi(i, k) + x[-1-i] x[-1-k] - x[n-1-i] x[n-1-k]: the window slides one back.
    for (std::int32_t i = 0; i < order; ++i)
        for (std::int32_t k = i; k < order; ++k)
            phi[(i + 1) * size + k + 1] =
                phi[i * size + k] + x[-1 - i] * x[-1 - k] - x[n - 1 - i] * x[n - 1 - k];
    for (std::int32_t i = 1; i <= order; ++i)
        for (std::int32_t k = 0; k < i; ++k)
            phi[i * size + k] = phi[k * size + i];
}

std::int32_t SolveEpochPredictor(const double* x, std::int32_t n, std::int32_t order, double dtMs,
                                 double* coefs, TEpochLpcWork& work)
{
    if (order < 1 || order > kMaxEpochOrder || n < 1) {
        coefs[0] = 1.0;
        for (std::int32_t k = 1; k <= order && k <= kMaxEpochOrder; ++k)
            coefs[k] = 0.0;
        return 0;
    }
    const std::int32_t size = order + 1;
    double* phi = work.Phi.data();
    EpochCovariance(x, n, order, dtMs, phi, work.Noise.data());
    // Cholesky factor of phi(1..p, 1..p), with the forward solve of its right-hand side and the
    // prediction error alongside, so that a frame that is predicted exactly stops early.
    double* l = work.Factor.data();
    double* y = work.Forward.data();
    double error = phi[0];
    std::int32_t stages = 0;
    for (std::int32_t c = 0; c < order; ++c) {
        if (error <= 1e-12)
            break;
        double pivot = phi[(c + 1) * size + c + 1];
        for (std::int32_t j = 0; j < c; ++j)
            pivot -= l[c * order + j] * l[c * order + j];
        if (!(pivot > 1e-12))
            break;
        const double root = std::sqrt(pivot);
        l[c * order + c] = root;
        for (std::int32_t r = c + 1; r < order; ++r) {
            double v = phi[(r + 1) * size + c + 1];
            for (std::int32_t j = 0; j < c; ++j)
                v -= l[r * order + j] * l[c * order + j];
            l[r * order + c] = v / root;
        }
        double v = -phi[(c + 1) * size];
        for (std::int32_t j = 0; j < c; ++j)
            v -= l[c * order + j] * y[j];
        y[c] = v / root;
        error -= y[c] * y[c];
        stages = c + 1;
    }
    coefs[0] = 1.0;
    for (std::int32_t k = stages + 1; k <= order; ++k)
        coefs[k] = 0.0;
    for (std::int32_t c = stages - 1; c >= 0; --c) {
        double v = y[c];
        for (std::int32_t r = c + 1; r < stages; ++r)
            v -= l[r * order + c] * coefs[r + 1];
        coefs[c + 1] = v / l[c * order + c];
    }
    return stages;
}

} // namespace vk27
