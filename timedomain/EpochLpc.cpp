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

namespace {

/// Rotates rows a and b (count values) in their plane so that b[c] becomes 0; nothing when b[c]
/// is already negligible.
void PlaneRotate(double* a, double* b, std::int32_t c, std::int32_t count)
{
    if (b[c] * b[c] <= 1e-12)
        return;
    const double norm = std::hypot(a[c], b[c]);
    const double cs = a[c] / norm, sn = b[c] / norm;
    for (std::int32_t j = 0; j < count; ++j) {
        const double u = a[j], w = b[j];
        a[j] = cs * u + sn * w;
        b[j] = cs * w - sn * u;
    }
}

/// Hyperbolic rotation of the positive row a and the negative row b so that b[c] becomes 0;
/// only while a[c] outweighs b[c], and not when there is nothing to remove.
void HyperbolicRotate(double* a, double* b, std::int32_t c, std::int32_t count)
{
    const double difference = a[c] * a[c] - b[c] * b[c];
    if (!(difference > 0.0))
        return;
    const double norm = std::sqrt(difference);
    if (std::fabs(b[c] * norm) <= 1e-12)
        return;
    const double rho = b[c] / a[c];
    const double scale = 1.0 / std::sqrt(1.0 - rho * rho);
    for (std::int32_t j = 0; j < count; ++j) {
        const double u = a[j], w = b[j];
        a[j] = (u - rho * w) * scale;
        b[j] = (w - rho * u) * scale;
    }
}

} // namespace

std::int32_t SolveEpochPredictor(const double* x, std::int32_t n, std::int32_t order, double dtMs,
                                 double* coefs, TEpochLpcWork& work)
{
    coefs[0] = 1.0;
    if (order < 1 || order > kMaxEpochOrder || n < 1) {
        for (std::int32_t k = 1; k <= order && k <= kMaxEpochOrder; ++k)
            coefs[k] = 0.0;
        return 0;
    }
    const std::int32_t size = order + 1;
    double r0 = 0.0;
    for (std::int32_t i = 0; i < n; ++i)
        r0 += x[i] * x[i];
    double* nu = work.Noise.data();
    EpochNoiseTerm(r0, dtMs, order, nu);
    // r'k = phi(0, k), the first row of the matrix; the right-hand side is phi(1..p, 0).
    double* v = work.Vector.data();
    v[0] = 0.0;
    // Four lags at a time, each summed in the order of i as alone: the same values, with the sums
    // no longer waiting on each other.
    std::int32_t lag = 1;
    for (; lag + 3 <= order; lag += 4) {
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (std::int32_t i = 0; i < n; ++i) {
            const double* y = x + i - lag;
            s0 += x[i] * y[0];
            s1 += x[i] * y[-1];
            s2 += x[i] * y[-2];
            s3 += x[i] * y[-3];
        }
        v[lag] = s0 + nu[lag];
        v[lag + 1] = s1 + nu[lag + 1];
        v[lag + 2] = s2 + nu[lag + 2];
        v[lag + 3] = s3 + nu[lag + 3];
    }
    for (; lag <= order; ++lag) {
        double sum = 0.0;
        for (std::int32_t i = 0; i < n; ++i)
            sum += x[i] * x[i - lag];
        v[lag] = sum + nu[lag];
    }
    const double rho0 = r0 + nu[0];
    double* row0 = work.Rows[0].data();
    double* row1 = work.Rows[1].data();
    double* row2 = work.Rows[2].data();
    double* row3 = work.Rows[3].data();
    std::int32_t stages = 0;
    double error = rho0;
    if (rho0 > 1e-12) {
        // Rows 0 and 1 count positively, 2 and 3 negatively. Column 0 of rows 0 and 2 is an
        // extra column that carries the solution into the right-hand vector as row 0 shifts.
        const double root = std::sqrt(rho0);
        row0[0] = row2[0] = 1.0 / root;
        row0[1] = root;
        row2[1] = 0.0;
        for (std::int32_t j = 2; j <= order; ++j)
            row0[j] = row2[j] = v[j - 1] / root;
        row1[0] = row3[0] = 0.0;
        for (std::int32_t j = 1; j <= order; ++j) {
            row1[j] = x[-j];
            row3[j] = x[n - j];
        }
        for (std::int32_t c = 1; c <= order; ++c) {
            if (error <= 1e-12)
                break;
            PlaneRotate(row0, row1, c, size);
            PlaneRotate(row2, row3, c, size);
            HyperbolicRotate(row0, row2, c, size);
            if (std::fabs(row0[c] * row0[c] * v[c]) > 1e-24) {
                const double k = v[c] / row0[c];
                error -= k * k;
                for (std::int32_t j = 0; j < size; ++j)
                    v[j] -= k * row0[j];
            }
            for (std::int32_t j = order; j > 0; --j)
                row0[j] = row0[j - 1];
            row0[0] = 0.0;
            stages = c;
        }
    }
    for (std::int32_t k = 1; k <= order; ++k)
        coefs[k] = k >= stages + 2 ? 0.0 : v[k - 1];
    return stages;
}

} // namespace vk27
