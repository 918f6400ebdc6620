#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vk27 {

/// The largest prediction order anywhere: records, files, windows and work buffers are sized for it.
constexpr int kMaxLpcOrder = 256;
/// The longest analysis frame in samples.
constexpr int kMaxLpcFrame = 4096;

/// An order as it may be set from a file, a dialog or a preset, limited to 1 ... kMaxLpcOrder.
[[nodiscard]] int ClampLpcOrder(int order);

/// Work space of the covariance solver, sized once for an order; a solve allocates nothing.
class TLpcWork {
public:
    explicit TLpcWork(int maxOrder = kMaxLpcOrder);
    [[nodiscard]] int MaxOrder() const { return MaxOrderValue; }

private:
    friend bool CovarianceLpc(TLpcWork&, std::span<const double>, int, int, double, int, int,
                              std::span<double>, double&);
    int MaxOrderValue;
    std::vector<double> Cov; // (p + 1) x (p + 1), row-major at the solve's own order
    std::vector<double> Sys; // p x p: the regularised system and its factor
    std::vector<double> Rhs;
};

/// Covariance-method predictor with a weighted second copy of rows i0 ... i1 and ridge
/// regularisation: c0 = 1 and c1 ... cp minimise
///   sum_{k=0}^{n-1} e[k]^2 + w^2 sum_{k=i0}^{i1} e[k]^2 + eps sum_j cj^2,  e[k] = sum_j cj y[k-j],
/// eps = (sum_{k<n} y[k]^2 + w^2 sum_{i0..i1} y[k]^2) / 1000.
/// y holds the p samples before the frame first: y[0] is sample -p, y[p + k] sample k; it must hold
/// n + p values. coefs receives c0 ... cp (p + 1 values). residual is the minimum reached divided by
/// the raised energy (1.001 times the weighted frame energy), 0 ... 1. A frame whose raised energy is
/// 1e-33 or less gives c1 ... cp = 0 and residual 0. False (nothing written) when p is outside
/// 0 ... work.MaxOrder(), n < 1, 0 <= i0 <= i1 < n fails, or a span is too short.
[[nodiscard]] bool CovarianceLpc(TLpcWork& work, std::span<const double> y, int n, int p, double weight,
                                 int i0, int i1, std::span<double> coefs, double& residual);

/// Predictor c0 ... cp (c0 = 1) to log-area ratios in place: element m becomes
/// log2((1 + km) / (1 - km)) of reflection coefficient km, element 0 becomes 0. False when a
/// reflection coefficient lies outside -0.999 ... 0.999; the array is then partly converted.
/// One template for both widths: the codec works in float, the averaging in double.
template <typename T>
[[nodiscard]] bool LpcToLar(std::span<T> c, int p);

/// Log-area ratios v1 ... vp (element 0 ignored) to the predictor c0 ... cp in place (c0 = 1).
/// Ratios too large for 2^v give reflection coefficients of +-1. False when p or the span is bad.
template <typename T>
bool LarToLpc(std::span<T> v, int p);

/// Level and predictor of one frame: the pure computation of a formant frame. The buffer holds the
/// p + 2 samples before the frame and then the n frame samples (calibrated values).
struct TFrameLpc {
    double Rms = 0.0;       ///< rms of the frame samples before pre-emphasis
    float LevelDb = -100.f; ///< 20 log10(rms * levelFactor), -100 for silence
    double Residual = 0.0;  ///< as CovarianceLpc gives it; 0 when no predictor was computed
};

class TLpcAnalyser {
public:
    explicit TLpcAnalyser(int maxOrder = kMaxLpcOrder);

    /// Level, pre-emphasis (x[k] - alpha x[k-1]), first difference, covariance predictor over the
    /// whole frame plus the weighted middle half (rows 3n/8 ... 3n/8 + n/2), then bandwidth widening
    /// cj *= 0.996^j. coefs receives c0 ... cp; with p = 0 or n < 2 it is c0 = 1 and zeros. False
    /// (nothing written) when n is outside 0 ... kMaxLpcFrame, p outside 0 ... the maximum order,
    /// buffer shorter than n + p + 2 or coefs shorter than p + 1.
    [[nodiscard]] bool AnalyseFrame(std::span<const float> buffer, int n, int p, double alpha, double weight,
                                    double levelFactor, std::span<double> coefs, TFrameLpc& out);

private:
    TLpcWork Work;
    std::vector<double> Diff; // the differenced signal, p samples of history first
};

} // namespace vk27
