/*
 * Reduces a power spectrum to its power and four moments of frequency, then finds a smooth curve
 * that has the same ones. SpectralMoments supplies the power, mean and width that define the
 * standardised frequency z. FitMoments runs a damped Newton search in z: Evaluate gives the moment
 * errors and their derivatives, and RegularisedSolve turns them into a direction. MomentCurve maps
 * the coefficients back to bins, so it needs the moments and sample period the fit was made with.
 */
#include "spectral/Moments.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vk27 {
namespace {

constexpr int kFirstBin = 1;
constexpr int kLastBin = kSpecBins - 2; // 511
constexpr int kFitStride = 8;
constexpr int kMaxSteps = 200;
constexpr double kGoal = 1e-6;
constexpr double kMaxExponent = 700.0; // exp stays finite in double

using TVec5 = std::array<double, 5>;
using TMat5 = std::array<TVec5, 5>;

// Bin 512 lies at the Nyquist frequency, 0.5 / period in kHz for a period in ms: at 0.1 ms it is 5
// kHz, and bin 256 is 2.5 kHz.
double BinKHz(int k, double samplePeriodMs)
{
    return k * 0.5 / (samplePeriodMs * (kSpecBins - 1));
}

double Exponent(const TVec5& u, double z, double cap)
{
    const double v = u[0] + z * (u[1] + z * (u[2] + z * (u[3] + z * u[4])));
    return std::min(v, cap);
}

/// Solves a x = b through the singular values of a found by one-sided Jacobi rotations, each
/// singular value s taken as sqrt(s^2 + 1e-8 smax^2) so that a nearly singular system gives a
/// bounded step.
TVec5 RegularisedSolve(const TMat5& a, const TVec5& b)
{
    // The rotations make the columns of w = a v mutually orthogonal; their lengths are then the
    // singular values and v holds the right singular vectors.
    TMat5 w = a; // w[i][j]: row i, column j; the columns are rotated
    TMat5 v{};
    for (int i = 0; i < 5; ++i)
        v[i][i] = 1.0;
    for (int sweep = 0; sweep < 6; ++sweep) {
        bool rotated = false;
        for (int p = 0; p < 4; ++p)
            for (int q = p + 1; q < 5; ++q) {
                double alpha = 0.0, beta = 0.0, gamma = 0.0;
                for (int i = 0; i < 5; ++i) {
                    alpha += w[i][p] * w[i][p];
                    beta += w[i][q] * w[i][q];
                    gamma += w[i][p] * w[i][q];
                }
                // Columns already orthogonal to rounding are left alone. A zero column also ends
                // here, with gamma 0, which keeps the division by gamma below valid.
                if (std::abs(gamma) <= 1e-15 * std::sqrt(alpha * beta))
                    continue;
                rotated = true;
                const double zeta = (beta - alpha) / (2.0 * gamma);
                // The smaller root of t^2 + 2 zeta t - 1 = 0, so the angle stays within 45
                // degrees. For columns of equal length zeta is 0 and t is 1 or -1, still a full
                // rotation.
                const double t = std::copysign(1.0, zeta) / (std::abs(zeta) + std::sqrt(1.0 + zeta * zeta));
                const double c = 1.0 / std::sqrt(1.0 + t * t), s = c * t;
                for (int i = 0; i < 5; ++i) {
                    const double wp = w[i][p], wq = w[i][q];
                    w[i][p] = c * wp - s * wq;
                    w[i][q] = s * wp + c * wq;
                    const double vp = v[i][p], vq = v[i][q];
                    v[i][p] = c * vp - s * vq;
                    v[i][q] = s * vp + c * vq;
                }
            }
        if (!rotated)
            break;
    }
    TVec5 sigma{};
    double sigmaMax = 0.0;
    for (int j = 0; j < 5; ++j) {
        double sum = 0.0;
        for (int i = 0; i < 5; ++i)
            sum += w[i][j] * w[i][j];
        sigma[j] = std::sqrt(sum);
        sigmaMax = std::max(sigmaMax, sigma[j]);
    }
    TVec5 x{};
    for (int j = 0; j < 5; ++j) {
        if (sigma[j] <= 0.0)
            continue;
        // u_j = w_j / sigma_j; x += v_j (u_j . b) / sigma'_j
        double dot = 0.0;
        for (int i = 0; i < 5; ++i)
            dot += w[i][j] * b[i];
        // At s = 1e-4 smax this is 1.41e-4 smax, so that direction keeps about 0.71 of its plain
        // contribution; much smaller values fade towards none.
        const double regular = std::sqrt(sigma[j] * sigma[j] + 1e-8 * sigmaMax * sigmaMax);
        const double f = dot / (sigma[j] * regular);
        for (int i = 0; i < 5; ++i)
            x[i] += v[i][j] * f;
    }
    return x;
}

struct TNode {
    int Bin;
    double Weight;
};

/// Every eighth bin from 1 and bin 511, weighted by the trapezoid rule so that the nodes' sum
/// stands for the sum over bins 1 ... 511 (the ends carry half a bin more each).
const std::vector<TNode>& FitNodes()
{
    // The nodes are 1, 9, ..., 505 and 511, with weights 4.5, then 62 times 8, then 7 and 3.5.
    // These add up to 511, the number of bins they stand for. They depend on constants alone, so
    // one list serves all fits.
    static const std::vector<TNode> nodes = [] {
        std::vector<TNode> out;
        for (int k = kFirstBin; k <= kLastBin; k += kFitStride)
            out.push_back({k, double{kFitStride}});
        if (out.back().Bin != kLastBin)
            out.push_back({kLastBin, 0.0});
        const std::size_t n = out.size();
        const double lastGap = out[n - 1].Bin - out[n - 2].Bin;
        out[0].Weight = kFitStride / 2.0 + 0.5;
        out[n - 2].Weight = kFitStride / 2.0 + lastGap / 2.0;
        out[n - 1].Weight = lastGap / 2.0 + 0.5;
        return out;
    }();
    return nodes;
}

/// The moment errors of the curve u and, when asked, the matrix of its moments of orders i + j.
double Evaluate(const TVec5& u, const TSpecMoments& m, double samplePeriodMs, double cap, const TVec5& target,
                TVec5& error, TMat5* jacobian)
{
    // Orders 0 ... 8: the first five give the errors. The derivative of moment i by u[j] is moment
    // i + j, so the same sums fill the whole matrix.
    std::array<double, 9> moments{};
    for (const TNode& node : FitNodes()) {
        const double z = (BinKHz(node.Bin, samplePeriodMs) - m.Mean) / m.Std;
        double term = node.Weight * std::exp(Exponent(u, z, cap));
        for (double& mk : moments) {
            mk += term;
            term *= z;
        }
    }
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) {
        error[i] = moments[i] - target[i];
        sum += error[i] * error[i];
    }
    if (jacobian)
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                (*jacobian)[i][j] = moments[i + j];
    return sum;
}

// Power 0.01 gives a cap of ln 100 = 4.6, where P exp(cap) is just 1. The power must be above 0,
// which is why an empty spectrum is given power 1.
double CapOf(const TSpecMoments& m)
{
    return std::min(-std::log(m.Power), kMaxExponent);
}

} // namespace

TSpecMoments SpectralMoments(const TSpectrum& spectrum, double samplePeriodMs)
{
    TSpecMoments m;
    double power = 0.0, first = 0.0;
    for (int k = kFirstBin; k <= kLastBin; ++k) {
        power += spectrum[k];
        first += BinKHz(k, samplePeriodMs) * spectrum[k];
    }
    m.Power = power != 0.0 ? power : 1.0;
    m.Mean = first / m.Power;
    double second = 0.0;
    for (int k = kFirstBin; k <= kLastBin; ++k) {
        const double d = BinKHz(k, samplePeriodMs) - m.Mean;
        second += d * d * spectrum[k];
    }
    // With all the power in one bin there is no spread; 1 keeps the division that forms z valid.
    m.Std = second != 0.0 ? std::sqrt(second / m.Power) : 1.0;
    double third = 0.0, fourth = 0.0;
    for (int k = kFirstBin; k <= kLastBin; ++k) {
        const double z = (BinKHz(k, samplePeriodMs) - m.Mean) / m.Std;
        third += z * z * z * spectrum[k];
        fourth += z * z * z * z * spectrum[k];
    }
    m.Skew = third / m.Power;
    m.Kurt = fourth / m.Power - 3.0;
    return m;
}

TMomentFit FitMoments(const TSpecMoments& m, double samplePeriodMs)
{
    const double cap = CapOf(m);
    const TVec5 target{1.0, 0.0, 1.0, m.Skew, m.Kurt + 3.0};
    // A flat start: 511 bins of height 1/511 sum to 1, so moment 0 is already met unless the cap
    // lies below -ln 511.
    TVec5 u{-std::log(static_cast<double>(kLastBin - kFirstBin + 1)), 0.0, 0.0, 0.0, 0.0};
    TVec5 accepted = u, direction{}, error{};
    TMat5 jacobian{};
    double lastError = 1.0, factor = 1.0;
    TMomentFit fit;
    for (int step = 0; step < kMaxSteps; ++step) {
        const double e = Evaluate(u, m, samplePeriodMs, cap, target, error, &jacobian);
        fit.Steps = step;
        if (e <= kGoal) {
            fit.U = u;
            fit.Error = e;
            return fit;
        }
        // The first point is taken whatever its error, since lastError holds no measurement yet.
        // Later a success lengthens the step again: after one halving the factor goes 0.5, 0.7,
        // 0.98, 1.
        if (step == 0 || e <= lastError) {
            factor = std::min(1.4 * factor, 1.0);
            accepted = u;
            lastError = e;
            TVec5 rhs;
            for (int i = 0; i < 5; ++i)
                rhs[i] = -error[i];
            direction = RegularisedSolve(jacobian, rhs);
        } else {
            // The direction still belongs to the accepted point, so a shorter step is tried from
            // there; the matrix just computed at the rejected point is not used.
            factor *= 0.5;
        }
        for (int i = 0; i < 5; ++i)
            u[i] = accepted[i] + factor * direction[i];
    }
    // The loop's last move has not been measured yet, so it is compared here with the best
    // accepted point.
    const double e = Evaluate(u, m, samplePeriodMs, cap, target, error, nullptr);
    fit.U = e <= lastError ? u : accepted;
    fit.Error = std::min(e, lastError);
    fit.Steps = kMaxSteps;
    return fit;
}

void MomentCurve(TSpectrum& spectrum, const TSpecMoments& m, const TMomentFit& fit, double samplePeriodMs)
{
    const double cap = CapOf(m);
    for (int k = 0; k < kSpecBins; ++k) {
        const double z = (BinKHz(k, samplePeriodMs) - m.Mean) / m.Std;
        spectrum[k] = static_cast<float>(m.Power * std::exp(Exponent(fit.U, z, cap)));
    }
}

} // namespace vk27
