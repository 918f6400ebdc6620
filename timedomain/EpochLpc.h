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
    /// The four generators of the covariance matrix, rows of order + 1 values.
    std::array<std::array<double, kMaxEpochOrder + 1>, 4> Rows{};
    std::array<double, kMaxEpochOrder + 1> Vector{};
    std::array<double, kMaxEpochOrder + 1> Noise{};
};

/// nu(0..order) for a frame of energy r0 at the analysis interval dtMs: white noise at 1 % of
/// r0 plus high-pass noise above 2 kHz (a tenth) and above 3 kHz (nine tenths). A band whose edge
/// is at or above the Nyquist frequency is left out: it would take more than the whole spectrum
/// and make the system indefinite. At 6 kHz and above both bands stay, unchanged.
void EpochNoiseTerm(double r0, double dtMs, std::int32_t order, double* nu);

/// Solves sum_{k=1..order} phi(i, k) a_k = -phi(i, 0), i = 1..order, where
/// phi(i, k) = sum_{n=0..n-1} x[n-i] x[n-k] + nu(|i-k|), and writes a_0 = 1, a_1 .. a_order into
/// coefs (order + 1 values). x points at sample 0; x[-order] .. x[n-1] must exist. phi has
/// displacement rank 4 (shifting it one place down and right adds x[-1-i] x[-1-k] and removes
/// x[n-1-i] x[n-1-k]), so the generalised Schur recursion on its four generators solves it in
/// O(order^2) after the O(order x n) correlations. The recursion stops once the prediction
/// error falls to 1e-12 or below; after s stages a_k = 0 for k >= s + 2. Returns the stages
/// completed (0 .. order); order outside 1..kMaxEpochOrder or n < 1 gives all-zero a_k and 0.
std::int32_t SolveEpochPredictor(const double* x, std::int32_t n, std::int32_t order, double dtMs,
                                 double* coefs, TEpochLpcWork& work);

} // namespace vk27
