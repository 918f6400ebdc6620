#include "spectral/FFT.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>

namespace vk27 {

namespace {

bool TwiddlesFit(std::span<const TComplexF> twiddles, int t)
{
    return t >= 1 && t <= kMaxTwiddleExp && twiddles.size() >= static_cast<std::size_t>(Pow2(t - 1));
}

// Swaps entries i and j (complex, interleaved) for every i < j with j the bit reverse of i. The
// counter walks the reversed index directly, so no table and no per-index bit loop is needed.
void BitReverse(float* __restrict__ d, std::int32_t count)
{
    std::int32_t j = 0;
    for (std::int32_t i = 0; i < count - 1; ++i) {
        if (i < j) {
            std::swap(d[2 * i], d[2 * j]);
            std::swap(d[2 * i + 1], d[2 * j + 1]);
        }
        std::int32_t k = count / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

// One decimation-in-time stage of span h whose twiddles are w[k] = tw[k * stride]. The k loop is
// inside so that p and q walk memory forward; the butterfly runs in float like the stored data.
void Stage(float* __restrict__ d, const TComplexF* __restrict__ tw, std::int32_t count, std::int32_t h,
           std::int32_t stride)
{
    for (std::int32_t base = 0; base < count; base += 2 * h) {
        float* __restrict__ p = d + 2 * base;
        float* __restrict__ q = d + 2 * (base + h);
        for (std::int32_t k = 0; k < h; ++k) {
            const float wr = tw[k * stride].Re;
            const float wi = tw[k * stride].Im;
            const float qr = q[2 * k];
            const float qi = q[2 * k + 1];
            const float ur = qr * wr - qi * wi;
            const float ui = qr * wi + qi * wr;
            const float pr = p[2 * k];
            const float pi = p[2 * k + 1];
            q[2 * k] = pr - ur;
            q[2 * k + 1] = pi - ui;
            p[2 * k] = pr + ur;
            p[2 * k + 1] = pi + ui;
        }
    }
}

// The first stage has w = 1 for every pair: no products.
void FirstStage(float* __restrict__ d, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; i += 2) {
        const float pr = d[2 * i], pi = d[2 * i + 1];
        const float qr = d[2 * i + 2], qi = d[2 * i + 3];
        d[2 * i] = pr + qr;
        d[2 * i + 1] = pi + qi;
        d[2 * i + 2] = pr - qr;
        d[2 * i + 3] = pi - qi;
    }
}

} // namespace

std::int32_t Pow2(int n)
{
    if (n <= 0)
        return 1;
    if (n > 30)
        n = 30;
    return std::int32_t{1} << n;
}

bool MakeTwiddles(std::span<TComplexF> table, int t)
{
    if (t < 1 || t > kMaxTwiddleExp)
        return false;
    const std::int32_t half = Pow2(t - 1);
    if (table.size() < static_cast<std::size_t>(half))
        return false;
    // Computed in double and rounded once, so every entry is the nearest float to the exact value.
    for (std::int32_t k = 0; k < half; ++k) {
        const double angle = std::numbers::pi * k / half;
        table[k] = {static_cast<float>(std::cos(angle)), static_cast<float>(-std::sin(angle))};
    }
    return true;
}

bool ComplexFFT(std::span<float> data, std::span<const TComplexF> twiddles, int n, int t)
{
    if (n < 0 || n >= kMaxTwiddleExp || t < n + 1 || !TwiddlesFit(twiddles, t))
        return false;
    const std::int32_t count = Pow2(n);
    if (data.size() < 2 * static_cast<std::size_t>(count))
        return false;
    if (n == 0)
        return true;
    float* d = data.data();
    BitReverse(d, count);
    FirstStage(d, count);
    const std::int32_t tableHalf = Pow2(t - 1);
    for (int s = 1; s < n; ++s) {
        const std::int32_t h = Pow2(s);
        Stage(d, twiddles.data(), count, h, tableHalf / h);
    }
    return true;
}

bool RealFFT(std::span<float> data, std::span<const TComplexF> twiddles, int a, int t)
{
    if (a < 2 || a > t || !TwiddlesFit(twiddles, t))
        return false;
    const std::int32_t half = Pow2(a - 1);
    if (data.size() < 2 * static_cast<std::size_t>(half) + 2)
        return false;
    if (!ComplexFFT(data, twiddles, a - 1, t))
        return false;
    float* d = data.data();
    const std::int32_t stride = Pow2(t - a);
    const float re0 = d[0], im0 = d[1];
    d[2 * half] = 2.0f * (re0 - im0);
    d[2 * half + 1] = 0.0f;
    d[0] = 2.0f * (re0 + im0);
    d[1] = 0.0f;
    // Bins k and M - k come from the same two entries: both are read before either is written.
    for (std::int32_t k = 1; k <= half / 2; ++k) {
        const std::int32_t m = half - k;
        const double wr = twiddles[k * stride].Re;
        const double wi = twiddles[k * stride].Im;
        const double pr = d[2 * k], pi = d[2 * k + 1];
        const double qr = d[2 * m], qi = d[2 * m + 1];
        const double o = pr + qr;
        const double t1 = pi + qi;
        const double u = qr - pr;
        const double dd = pi - qi;
        const double v = t1 * wr - u * wi;
        const double u2 = u * wr + t1 * wi;
        d[2 * k] = static_cast<float>(o + v);
        d[2 * k + 1] = static_cast<float>(dd + u2);
        d[2 * m] = static_cast<float>(o - v);
        d[2 * m + 1] = static_cast<float>(u2 - dd);
    }
    return true;
}

} // namespace vk27
