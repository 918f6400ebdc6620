// The covariance-method predictor of the epoch finder: the normal equations of a short frame
// with a noise term that keeps the predictor from modelling the empty band above the finder's
// 2 kHz low-pass.
#pragma once

#include <array>
#include <cstdint>

namespace vk27 {

/// The highest predictor order the epoch finder accepts.
inline constexpr std::int32_t kMaxEpochOrder = 64;

/// Work space of SolveEpochPredictor, sized for the highest order; a solve allocates nothing.
struct TEpochLpcWork {
    std::array<double, (kMaxEpochOrder + 1) * (kMaxEpochOrder + 1)> Phi{};
    std::array<double, kMaxEpochOrder * kMaxEpochOrder> Factor{};
    std::array<double, kMaxEpochOrder + 1> Noise{};
    std::array<double, kMaxEpochOrder> Forward{};
};

/// nu(0..order) for a frame of energy r0 at the analysis interval dtMs: white noise at 1 % of
/// r0 plus high-pass noise above 2 kHz (a tenth) and above 3 kHz (nine tenths). A band whose edge
/// is at or above the Nyquist frequency is left out: it would take more than the whole spectrum
/// and make the system indefinite. At 6 kHz and above both bands stay, unchanged.
void EpochNoiseTerm(double r0, double dtMs, std::int32_t order, double* nu);

/// The covariance matrix with its noise term, (order + 1) x (order + 1) row by row into phi:
/// phi(i, k) = sum_{n=0..n-1} x[n-i] x[n-k] + nu(|i-k|). x points at sample 0; x[-order] .. x[n-1]
/// must exist. Built from its first row by the shift rule, O(order x n + order^2).
void EpochCovariance(const double* x, std::int32_t n, std::int32_t order, double dtMs, double* phi,
                     double* nu);

/// Solves sum_k phi(i, k) a_k = -phi(i, 0), i = 1..order, and writes a_0 = 1, a_1 .. a_order into
/// coefs (order + 1 values). The factorisation stops once the prediction error or a pivot falls to
/// 1e-12 or below; the coefficients past the stages completed are 0. Returns the stages completed
/// (0 .. order); order outside 1..kMaxEpochOrder or n < 1 gives all-zero a_k and 0.
std::int32_t SolveEpochPredictor(const double* x, std::int32_t n, std::int32_t order, double dtMs,
                                 double* coefs, TEpochLpcWork& work);

} // namespace vk27
