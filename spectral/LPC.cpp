#include "spectral/LPC.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vk27 {

namespace {

// Below this raised energy the frame is silence: the regularised system would be solved in
// denormals and give noise, so the predictor stays at c0 = 1.
constexpr double kSilentEnergy = 1e-33;
// Ridge share of the frame energy; it keeps the system positive definite for any signal.
constexpr double kRidge = 1e-3;
constexpr double kWidening = 0.996;

// Solves A x = b for symmetric positive definite A (n x n, row-major, lower triangle used and
// overwritten by its Cholesky factor). False when a pivot is not positive.
bool CholeskySolve(double* a, std::size_t n, double* b)
{
    for (std::size_t j = 0; j < n; ++j) {
        double* rowJ = a + j * n;
        double diag = rowJ[j];
        for (std::size_t k = 0; k < j; ++k)
            diag -= rowJ[k] * rowJ[k];
        if (!(diag > 0.0))
            return false;
        const double pivot = std::sqrt(diag);
        rowJ[j] = pivot;
        for (std::size_t i = j + 1; i < n; ++i) {
            const double* __restrict__ ri = a + i * n;
            const double* __restrict__ rj = rowJ;
            double sum = ri[j];
#pragma omp simd reduction(- : sum)
            for (std::size_t k = 0; k < j; ++k)
                sum -= ri[k] * rj[k];
            a[i * n + j] = sum / pivot;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        double sum = b[i];
        for (std::size_t k = 0; k < i; ++k)
            sum -= a[i * n + k] * b[k];
        b[i] = sum / a[i * n + i];
    }
    for (std::size_t i = n; i-- > 0;) {
        double sum = b[i];
        for (std::size_t k = i + 1; k < n; ++k)
            sum -= a[k * n + i] * b[k];
        b[i] = sum / a[i * n + i];
    }
    return true;
}

// sum_{k=from}^{to} y[k - i] y[k - j] with y indexed from -p (yp points at sample 0).
double LagProduct(const double* yp, int from, int to, int i, int j)
{
    const double* __restrict__ a = yp - i;
    const double* __restrict__ b = yp - j;
    double sum = 0.0;
#pragma omp simd reduction(+ : sum)
    for (int k = from; k <= to; ++k)
        sum += a[k] * b[k];
    return sum;
}

} // namespace

int ClampLpcOrder(int order)
{
    return std::clamp(order, 1, kMaxLpcOrder);
}

TLpcWork::TLpcWork(int maxOrder)
    : MaxOrderValue(std::clamp(maxOrder, 0, kMaxLpcOrder)),
      Cov(static_cast<std::size_t>(MaxOrderValue + 1) * (MaxOrderValue + 1)),
      Sys(static_cast<std::size_t>(MaxOrderValue) * MaxOrderValue), Rhs(MaxOrderValue + 1)
{
}

bool CovarianceLpc(TLpcWork& work, std::span<const double> y, int n, int p, double weight, int i0, int i1,
                   std::span<double> coefs, double& residual)
{
    if (p < 0 || p > work.MaxOrderValue || n < 1 || i0 < 0 || i0 > i1 || i1 >= n)
        return false;
    if (y.size() < static_cast<std::size_t>(n) + p || coefs.size() < static_cast<std::size_t>(p) + 1)
        return false;
    const double* yp = y.data() + p;
    const double w2 = weight * weight;
    const std::size_t dim = static_cast<std::size_t>(p) + 1;
    double* cov = work.Cov.data();

    // First row directly, the rest down the diagonals: moving both lags by one adds the product
    // entering at the start of each sum and removes the one leaving at its end, O(n p + p^2).
    for (int j = 0; j <= p; ++j)
        cov[j] = LagProduct(yp, 0, n - 1, 0, j) + w2 * LagProduct(yp, i0, i1, 0, j);
    for (int i = 0; i < p; ++i) {
        for (int j = i; j < p; ++j) {
            const double full = yp[-i - 1] * yp[-j - 1] - yp[n - 1 - i] * yp[n - 1 - j];
            const double mid = yp[i0 - 1 - i] * yp[i0 - 1 - j] - yp[i1 - i] * yp[i1 - j];
            cov[(i + 1) * dim + j + 1] = cov[i * dim + j] + full + w2 * mid;
        }
    }
    const double energy = cov[0];
    const double raised = energy * (1.0 + kRidge);
    coefs[0] = 1.0;
    std::fill(coefs.begin() + 1, coefs.begin() + p + 1, 0.0);
    residual = 0.0;
    if (raised <= kSilentEnergy)
        return true;
    if (p == 0) {
        residual = energy / raised;
        return true;
    }
    double* rhs = work.Rhs.data();
    for (int i = 1; i <= p; ++i)
        rhs[i - 1] = -cov[i]; // C(0, i) = C(i, 0)
    // The system over lags 1 ... p; the factorisation reads the lower triangle, cov holds the upper.
    const std::size_t m = static_cast<std::size_t>(p);
    const double eps = energy * kRidge;
    double* sys = work.Sys.data();
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j <= i; ++j)
            sys[i * m + j] = cov[(j + 1) * dim + i + 1];
    for (std::size_t i = 0; i < m; ++i)
        sys[i * m + i] += eps;
    std::copy(rhs, rhs + m, coefs.begin() + 1);
    if (!CholeskySolve(sys, m, coefs.data() + 1)) {
        std::fill(coefs.begin() + 1, coefs.begin() + p + 1, 0.0);
        return true;
    }
    // At the solution the objective is C(0,0) + sum_j cj C(0,j).
    double minimum = energy;
    for (int j = 1; j <= p; ++j)
        minimum -= coefs[j] * rhs[j - 1];
    residual = std::clamp(minimum / raised, 0.0, 1.0);
    return true;
}

template <typename T>
bool LpcToLar(std::span<T> c, int p)
{
    if (p < 0 || c.size() < static_cast<std::size_t>(p) + 1)
        return false;
    for (int m = p; m >= 1; --m) {
        const T k = c[m];
        if (!(k >= T(-0.999) && k <= T(0.999)))
            return false;
        const T g = T(1) / (T(1) - k * k);
        for (int i = 1; i <= m / 2; ++i) {
            const T a = c[i];
            const T b = c[m - i];
            c[i] = g * (a - k * b);
            c[m - i] = g * (b - k * a);
        }
        c[m] = std::log2((T(1) + k) / (T(1) - k));
    }
    c[0] = T(0);
    return true;
}

template <typename T>
bool LarToLpc(std::span<T> v, int p)
{
    if (p < 0 || v.size() < static_cast<std::size_t>(p) + 1)
        return false;
    for (int i = 1; i <= p; ++i) {
        const T g = std::exp2(v[i]);
        const T k = std::isinf(g) ? T(1) : (g - T(1)) / (g + T(1));
        for (int j = 1; j <= i / 2; ++j) {
            const T a = v[j];
            const T b = v[i - j];
            v[j] = a + k * b;
            v[i - j] = b + k * a;
        }
        v[i] = k;
    }
    v[0] = T(1);
    return true;
}

template bool LpcToLar<float>(std::span<float>, int);
template bool LpcToLar<double>(std::span<double>, int);
template bool LarToLpc<float>(std::span<float>, int);
template bool LarToLpc<double>(std::span<double>, int);

TLpcAnalyser::TLpcAnalyser(int maxOrder)
    : Work(maxOrder), Diff(static_cast<std::size_t>(kMaxLpcFrame) + Work.MaxOrder())
{
}

bool TLpcAnalyser::AnalyseFrame(std::span<const float> buffer, int n, int p, double alpha, double weight,
                                double levelFactor, std::span<double> coefs, TFrameLpc& out)
{
    if (n < 0 || n > kMaxLpcFrame || p < 0 || p > Work.MaxOrder())
        return false;
    const std::size_t history = static_cast<std::size_t>(p) + 2;
    if (buffer.size() < history + n || coefs.size() < static_cast<std::size_t>(p) + 1)
        return false;
    const float* x = buffer.data() + history; // x[k], k = -(p + 2) ... n - 1

    double sum = 0.0;
#pragma omp simd reduction(+ : sum)
    for (int k = 0; k < n; ++k)
        sum += static_cast<double>(x[k]) * x[k];
    out = TFrameLpc{};
    out.Rms = n > 0 ? std::sqrt(sum / n) : 0.0;
    if (out.Rms > 0.0)
        out.LevelDb = static_cast<float>(20.0 * std::log10(out.Rms * levelFactor));

    coefs[0] = 1.0;
    std::fill(coefs.begin() + 1, coefs.begin() + p + 1, 0.0);
    if (p <= 0 || n < 2)
        return true;

    // Pre-emphasis then first difference, y[k] for k = -p ... n - 1; the pre-emphasised sample
    // e[k] = x[k] - alpha x[k-1] needs x back to -(p + 2).
    double* __restrict__ y = Diff.data();
    for (int k = -p; k < n; ++k) {
        const double cur = static_cast<double>(x[k]) - alpha * x[k - 1];
        const double prev = static_cast<double>(x[k - 1]) - alpha * x[k - 2];
        y[k + p] = cur - prev;
    }
    const int i0 = (3 * n) / 8;
    const int i1 = i0 + n / 2;
    if (!CovarianceLpc(Work, std::span<const double>(Diff.data(), static_cast<std::size_t>(n) + p), n, p,
                       weight, i0, i1, coefs, out.Residual))
        return false;
    double factor = 1.0;
    for (int j = 1; j <= p; ++j) {
        factor *= kWidening;
        coefs[j] *= factor;
    }
    return true;
}

} // namespace vk27
