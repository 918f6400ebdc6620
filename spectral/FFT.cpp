#include "spectral/FFT.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <utility>

namespace vk27 {

namespace {

// The butterflies are built for AVX2 as well and chosen at load time where the processor has it;
// the generic build stays the baseline. Both do the same float operations in the same order.
// Sanitizer builds go without: the load-time resolver would run instrumented code before the
// sanitizer's runtime is set up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) &&     \
    !defined(__SANITIZE_THREAD__)
#define VK27_FFT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VK27_FFT_CLONES
#endif

bool TwiddlesFit(std::span<const TComplexF> twiddles, int t)
{
    return t >= 1 && t <= kMaxTwiddleExp && twiddles.size() >= static_cast<std::size_t>(Pow2(t - 1));
}

constexpr std::array<std::uint8_t, 256> MakeByteReverse()
{
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b)
            r |= ((i >> b) & 1u) << (7 - b);
        table[i] = static_cast<std::uint8_t>(r);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kByteReverse = MakeByteReverse();

// Swaps entries i and j (complex, interleaved) for every i < j with j the n-bit reverse of i
// (n <= 16), read from a byte table rather than walked bit by bit.
void BitReverse(float* __restrict__ d, int n)
{
    const std::uint32_t count = std::uint32_t{1} << n;
    // Whether i < j follows no pattern the branch predictor could learn: every index stores both
    // entries back, exchanged or not, with a select instead of a branch.
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        const std::uint32_t full =
            (std::uint32_t{kByteReverse[i & 0xFF]} << 8) | kByteReverse[(i >> 8) & 0xFF];
        const std::uint32_t j = full >> (16 - n);
        std::uint64_t x, y;
        std::memcpy(&x, d + 2 * i, 8);
        std::memcpy(&y, d + 2 * j, 8);
        const bool swap = i < j;
        const std::uint64_t first = swap ? y : x;
        const std::uint64_t second = swap ? x : y;
        std::memcpy(d + 2 * i, &first, 8);
        std::memcpy(d + 2 * j, &second, 8);
    }
}

// The first two stages at once: a four-point transform with the twiddles 1 and -i, which need no
// products.
void FirstStages(float* __restrict__ d, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; i += 4) {
        float* __restrict__ x = d + 2 * i;
        const float ar = x[0] + x[2], ai = x[1] + x[3];
        const float br = x[0] - x[2], bi = x[1] - x[3];
        const float cr = x[4] + x[6], ci = x[5] + x[7];
        const float dr = x[4] - x[6], di = x[5] - x[7];
        // second stage: (a, c) with w = 1 and (b, d) with w = -i, where d * -i = (di, -dr)
        x[0] = ar + cr;
        x[1] = ai + ci;
        x[4] = ar - cr;
        x[5] = ai - ci;
        x[2] = br + di;
        x[3] = bi - dr;
        x[6] = br - di;
        x[7] = bi + dr;
    }
}

// One decimation-in-time stage of span h with the stage's twiddles in split form (wr, wi).
VK27_FFT_CLONES void Stage2(float* __restrict__ d, const float* __restrict__ wr, const float* __restrict__ wi,
                            std::int32_t count, std::int32_t h)
{
    for (std::int32_t base = 0; base < count; base += 2 * h) {
        float* __restrict__ p = d + 2 * base;
        float* __restrict__ q = p + 2 * h;
#pragma omp simd
        for (std::int32_t k = 0; k < h; ++k) {
            const float qr = q[2 * k];
            const float qi = q[2 * k + 1];
            const float ur = qr * wr[k] - qi * wi[k];
            const float ui = qr * wi[k] + qi * wr[k];
            const float pr = p[2 * k];
            const float pi = p[2 * k + 1];
            q[2 * k] = pr - ur;
            q[2 * k + 1] = pi - ui;
            p[2 * k] = pr + ur;
            p[2 * k + 1] = pi + ui;
        }
    }
}

// Two stages at once, spans h and 2h, over groups a, b, c, d of h entries each: the first stage
// pairs (a, b) and (c, d) with w1 = W_s[k], the second (a, c) with w2 = W_(s+1)[k] and (b, d) with
// W_(s+1)[k + h] = -i w2. The same products as two radix-2 stages, in half the passes over memory.
VK27_FFT_CLONES void Stage4(float* __restrict__ d, const float* __restrict__ w1r,
                            const float* __restrict__ w1i, const float* __restrict__ w2r,
                            const float* __restrict__ w2i, std::int32_t count, std::int32_t h)
{
    for (std::int32_t base = 0; base < count; base += 4 * h) {
        float* __restrict__ a = d + 2 * base;
        float* __restrict__ b = a + 2 * h;
        float* __restrict__ c = b + 2 * h;
        float* __restrict__ e = c + 2 * h;
#pragma omp simd
        for (std::int32_t k = 0; k < h; ++k) {
            const float br = b[2 * k] * w1r[k] - b[2 * k + 1] * w1i[k];
            const float bi = b[2 * k] * w1i[k] + b[2 * k + 1] * w1r[k];
            const float er = e[2 * k] * w1r[k] - e[2 * k + 1] * w1i[k];
            const float ei = e[2 * k] * w1i[k] + e[2 * k + 1] * w1r[k];
            const float a1r = a[2 * k] + br, a1i = a[2 * k + 1] + bi;
            const float b1r = a[2 * k] - br, b1i = a[2 * k + 1] - bi;
            const float c1r = c[2 * k] + er, c1i = c[2 * k + 1] + ei;
            const float e1r = c[2 * k] - er, e1i = c[2 * k + 1] - ei;
            // u = w2 c1, v = -i w2 e1
            const float ur = c1r * w2r[k] - c1i * w2i[k];
            const float ui = c1r * w2i[k] + c1i * w2r[k];
            const float tr = e1r * w2r[k] - e1i * w2i[k];
            const float ti = e1r * w2i[k] + e1i * w2r[k];
            const float vr = ti, vi = -tr;
            a[2 * k] = a1r + ur;
            a[2 * k + 1] = a1i + ui;
            c[2 * k] = a1r - ur;
            c[2 * k + 1] = a1i - ui;
            b[2 * k] = b1r + vr;
            b[2 * k + 1] = b1i + vi;
            e[2 * k] = b1r - vr;
            e[2 * k + 1] = b1i - vi;
        }
    }
}

// The same stages on split data (real parts in re, imaginary parts in im): every operation is the
// one of the interleaved kernels, so the results are the same bit for bit, but the vectors need no
// shuffles.
VK27_FFT_CLONES void Stage2Split(float* __restrict__ re, float* __restrict__ im, const float* __restrict__ wr,
                                 const float* __restrict__ wi, std::int32_t count, std::int32_t h)
{
    for (std::int32_t base = 0; base < count; base += 2 * h) {
        float* __restrict__ pr = re + base;
        float* __restrict__ pi = im + base;
        float* __restrict__ qr = pr + h;
        float* __restrict__ qi = pi + h;
#pragma omp simd
        for (std::int32_t k = 0; k < h; ++k) {
            const float ur = qr[k] * wr[k] - qi[k] * wi[k];
            const float ui = qr[k] * wi[k] + qi[k] * wr[k];
            const float xr = pr[k], xi = pi[k];
            qr[k] = xr - ur;
            qi[k] = xi - ui;
            pr[k] = xr + ur;
            pi[k] = xi + ui;
        }
    }
}

// The last stage may write its results interleaved straight into out instead of back into re, im.
template <bool Interleave>
inline void Stage4SplitBody(float* __restrict__ re, float* __restrict__ im, float* __restrict__ out,
                            const float* __restrict__ w1r, const float* __restrict__ w1i,
                            const float* __restrict__ w2r, const float* __restrict__ w2i, std::int32_t count,
                            std::int32_t h)
{
    for (std::int32_t base = 0; base < count; base += 4 * h) {
        float* __restrict__ ar = re + base;
        float* __restrict__ ai = im + base;
        float* __restrict__ br = ar + h;
        float* __restrict__ bi = ai + h;
        float* __restrict__ cr = br + h;
        float* __restrict__ ci = bi + h;
        float* __restrict__ er = cr + h;
        float* __restrict__ ei = ci + h;
#pragma omp simd
        for (std::int32_t k = 0; k < h; ++k) {
            const float tbr = br[k] * w1r[k] - bi[k] * w1i[k];
            const float tbi = br[k] * w1i[k] + bi[k] * w1r[k];
            const float ter = er[k] * w1r[k] - ei[k] * w1i[k];
            const float tei = er[k] * w1i[k] + ei[k] * w1r[k];
            const float a1r = ar[k] + tbr, a1i = ai[k] + tbi;
            const float b1r = ar[k] - tbr, b1i = ai[k] - tbi;
            const float c1r = cr[k] + ter, c1i = ci[k] + tei;
            const float e1r = cr[k] - ter, e1i = ci[k] - tei;
            const float ur = c1r * w2r[k] - c1i * w2i[k];
            const float ui = c1r * w2i[k] + c1i * w2r[k];
            const float tr = e1r * w2r[k] - e1i * w2i[k];
            const float ti = e1r * w2i[k] + e1i * w2r[k];
            const float vr = ti, vi = -tr;
            if constexpr (Interleave) {
                float* __restrict__ o = out + 2 * (base + k);
                o[0] = a1r + ur;
                o[1] = a1i + ui;
                o[4 * h] = a1r - ur;
                o[4 * h + 1] = a1i - ui;
                o[2 * h] = b1r + vr;
                o[2 * h + 1] = b1i + vi;
                o[6 * h] = b1r - vr;
                o[6 * h + 1] = b1i - vi;
            } else {
                ar[k] = a1r + ur;
                ai[k] = a1i + ui;
                cr[k] = a1r - ur;
                ci[k] = a1i - ui;
                br[k] = b1r + vr;
                bi[k] = b1i + vi;
                er[k] = b1r - vr;
                ei[k] = b1i - vi;
            }
        }
    }
}

VK27_FFT_CLONES void Stage4Split(float* __restrict__ re, float* __restrict__ im,
                                 const float* __restrict__ w1r, const float* __restrict__ w1i,
                                 const float* __restrict__ w2r, const float* __restrict__ w2i,
                                 std::int32_t count, std::int32_t h)
{
    Stage4SplitBody<false>(re, im, nullptr, w1r, w1i, w2r, w2i, count, h);
}

VK27_FFT_CLONES void Stage4SplitOut(float* __restrict__ re, float* __restrict__ im, float* __restrict__ out,
                                    const float* __restrict__ w1r, const float* __restrict__ w1i,
                                    const float* __restrict__ w2r, const float* __restrict__ w2i,
                                    std::int32_t count, std::int32_t h)
{
    Stage4SplitBody<true>(re, im, out, w1r, w1i, w2r, w2i, count, h);
}

// Every stride-th table entry into split arrays.
void Gather(const TComplexF* __restrict__ table, std::int32_t stride, std::int32_t count,
            float* __restrict__ re, float* __restrict__ im)
{
    for (std::int32_t k = 0; k < count; ++k) {
        re[k] = table[k * stride].Re;
        im[k] = table[k * stride].Im;
    }
}

// The largest stage span: half the largest complex transform.
constexpr std::int32_t kMaxStageSpan = 1 << (kMaxTwiddleExp - 2);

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

namespace {

// The butterflies after the bit reversal. stages(s, slot, count) gives the first `count` twiddles
// W_s[k] = e^(-i pi k / 2^s) of stage s in split form; slot 0 and 1 may be alive together.
template <typename TStages>
void Butterflies(float* d, int n, TStages&& stages)
{
    const std::int32_t count = Pow2(n);
    if (n == 1) {
        const float pr = d[0], pi = d[1];
        d[0] = pr + d[2];
        d[1] = pi + d[3];
        d[2] = pr - d[2];
        d[3] = pi - d[3];
        return;
    }
    FirstStages(d, count);
    int s = 2;
    if ((n - s) % 2 != 0) {
        const std::int32_t h = Pow2(s);
        const auto [wr, wi] = stages(s, 0, h);
        Stage2(d, wr, wi, count, h);
        ++s;
    }
    for (; s < n; s += 2) {
        const std::int32_t h = Pow2(s);
        const auto [w1r, w1i] = stages(s, 0, h);
        const auto [w2r, w2i] = stages(s + 1, 1, h);
        Stage4(d, w1r, w1i, w2r, w2i, count, h);
    }
}

// From the half-size complex transform Z to the bins of the real one, with w_k = W_(a-1)[k].
void RealBins(float* __restrict__ d, std::int32_t half, const float* __restrict__ wr,
              const float* __restrict__ wi)
{
    const float re0 = d[0], im0 = d[1];
    d[2 * half] = 2.0f * (re0 - im0);
    d[2 * half + 1] = 0.0f;
    d[0] = 2.0f * (re0 + im0);
    d[1] = 0.0f;
    // Bins k and M - k come from the same two entries: both are read before either is written.
    for (std::int32_t k = 1; k <= half / 2; ++k) {
        const std::int32_t m = half - k;
        const float pr = d[2 * k], pi = d[2 * k + 1];
        const float qr = d[2 * m], qi = d[2 * m + 1];
        const float o = pr + qr;
        const float t1 = pi + qi;
        const float u = qr - pr;
        const float dd = pi - qi;
        const float v = t1 * wr[k] - u * wi[k];
        const float u2 = u * wr[k] + t1 * wi[k];
        d[2 * k] = o + v;
        d[2 * k + 1] = dd + u2;
        d[2 * m] = o - v;
        d[2 * m + 1] = u2 - dd;
    }
}

// Gathers each stage's twiddles (every g-th table entry) into split arrays on the stack: no
// allocation, and the butterflies read them contiguously.
struct TGatheredStages {
    const TComplexF* Table;
    std::int32_t TableHalf;
    float Re[2][kMaxStageSpan];
    float Im[2][kMaxStageSpan];

    std::pair<const float*, const float*> operator()(int s, int slot, std::int32_t count)
    {
        Gather(Table, TableHalf / Pow2(s), count, Re[slot], Im[slot]);
        return {Re[slot], Im[slot]};
    }
};

} // namespace

bool ComplexFFT(std::span<float> data, std::span<const TComplexF> twiddles, int n, int t)
{
    if (n < 0 || n >= kMaxTwiddleExp || t < n + 1 || !TwiddlesFit(twiddles, t))
        return false;
    const std::int32_t count = Pow2(n);
    if (data.size() < 2 * static_cast<std::size_t>(count))
        return false;
    if (n == 0)
        return true;
    BitReverse(data.data(), n);
    TGatheredStages stages{twiddles.data(), Pow2(t - 1), {}, {}};
    Butterflies(data.data(), n, stages);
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
    // w_k for k = 0 ... M/2: one more than a stage span of the largest complex transform holds.
    float wr[kMaxTwiddleCount / 2 + 1];
    float wi[kMaxTwiddleCount / 2 + 1];
    Gather(twiddles.data(), Pow2(t - a), half / 2 + 1, wr, wi);
    RealBins(data.data(), half, wr, wi);
    return true;
}

TFFTPlan::TFFTPlan(int t)
    : Exp(std::clamp(t, 1, kMaxTwiddleExp)), Table(static_cast<std::size_t>(Pow2(Exp - 1))),
      StageRe(static_cast<std::size_t>(Pow2(Exp) - 1)), StageIm(StageRe.size()), SwapStart(Exp + 1, 0)
{
    const bool made = MakeTwiddles(Table, Exp);
    (void)made; // the exponent was clamped into range and the table sized for it
    // Stage s keeps its 2^s twiddles from offset 2^s - 1; stage Exp - 1 serves the real transform
    // of the largest size.
    const std::int32_t tableHalf = Pow2(Exp - 1);
    for (int s = 0; s < Exp; ++s) {
        const std::int32_t h = Pow2(s);
        Gather(Table.data(), tableHalf / h, h, StageRe.data() + h - 1, StageIm.data() + h - 1);
    }
    // The exchanges of the bit reversal for every size, pairs i < j, in the order BitReverse makes them.
    for (int n = 1; n + 1 <= Exp; ++n) {
        SwapStart[n] = static_cast<std::int32_t>(Swaps.size());
        const std::uint32_t count = std::uint32_t{1} << n;
        for (std::uint32_t i = 1; i + 1 < count; ++i) {
            const std::uint32_t full =
                (std::uint32_t{kByteReverse[i & 0xFF]} << 8) | kByteReverse[(i >> 8) & 0xFF];
            const std::uint32_t j = full >> (16 - n);
            if (i < j)
                Swaps.push_back({static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)});
        }
    }
    SwapStart[Exp] = static_cast<std::int32_t>(Swaps.size());
    // Reversal of Exp - 1 bits; a shorter transform shifts it down.
    const int bits = Exp - 1;
    Reverse.resize(static_cast<std::size_t>(Pow2(bits)));
    for (std::uint32_t i = 0; i < Reverse.size(); ++i) {
        const std::uint32_t full =
            (std::uint32_t{kByteReverse[i & 0xFF]} << 8) | kByteReverse[(i >> 8) & 0xFF];
        Reverse[i] = bits > 0 ? static_cast<std::int32_t>(full >> (16 - bits)) : 0;
    }
}

bool TFFTPlan::ComplexFFT(std::span<float> data, int n) const
{
    if (n < 0 || n + 1 > Exp || data.size() < 2 * static_cast<std::size_t>(Pow2(n)))
        return false;
    if (n < 3) {
        // Too short for the split form to pay; the exchanges and the interleaved kernels.
        if (n == 0)
            return true;
        float* d = data.data();
        for (const TSwap* swap = Swaps.data() + SwapStart[n]; swap != Swaps.data() + SwapStart[n + 1];
             ++swap) {
            std::uint64_t x, y;
            std::memcpy(&x, d + 2 * swap->I, 8);
            std::memcpy(&y, d + 2 * swap->J, 8);
            std::memcpy(d + 2 * swap->I, &y, 8);
            std::memcpy(d + 2 * swap->J, &x, 8);
        }
        const float* sre = StageRe.data();
        const float* sim = StageIm.data();
        Butterflies(d, n, [sre, sim](int s, int, std::int32_t) {
            const std::int32_t at = Pow2(s) - 1;
            return std::pair<const float*, const float*>(sre + at, sim + at);
        });
        return true;
    }
    const std::int32_t count = Pow2(n);
    float* d = data.data();
    // The bit reversal and the split into real and imaginary parts in one gather, into scratch on
    // the stack (the plan stays read-only and shareable).
    alignas(64) float re[kMaxStageSpan * 2];
    alignas(64) float im[kMaxStageSpan * 2];
    // Output group g (entries 4g ... 4g+3) reads the entries r, r + 2Q, r + Q, r + 3Q with
    // r = reverse(4g) < Q = count / 4; the first two stages are done on them as they arrive.
    const std::int32_t* rev = Reverse.data();
    const int shift = (Exp - 1) - n;
    const std::int32_t quarter = count / 4;
    for (std::int32_t g = 0; g < quarter; ++g) {
        const std::int32_t r = rev[4 * g] >> shift;
        const float* x0 = d + 2 * r;
        const float* x1 = d + 2 * (r + 2 * quarter);
        const float* x2 = d + 2 * (r + quarter);
        const float* x3 = d + 2 * (r + 3 * quarter);
        const float ar = x0[0] + x1[0], ai = x0[1] + x1[1];
        const float br = x0[0] - x1[0], bi = x0[1] - x1[1];
        const float cr = x2[0] + x3[0], ci = x2[1] + x3[1];
        const float dr = x2[0] - x3[0], di = x2[1] - x3[1];
        float* __restrict__ yr = re + 4 * g;
        float* __restrict__ yi = im + 4 * g;
        yr[0] = ar + cr;
        yi[0] = ai + ci;
        yr[2] = ar - cr;
        yi[2] = ai - ci;
        yr[1] = br + di;
        yi[1] = bi - dr;
        yr[3] = br - di;
        yi[3] = bi + dr;
    }
    const float* sre = StageRe.data();
    const float* sim = StageIm.data();
    int s = 2;
    if ((n - s) % 2 != 0) {
        const std::int32_t h = Pow2(s);
        Stage2Split(re, im, sre + h - 1, sim + h - 1, count, h);
        ++s;
    }
    for (; s < n; s += 2) {
        const std::int32_t h = Pow2(s);
        if (s + 2 < n) {
            Stage4Split(re, im, sre + h - 1, sim + h - 1, sre + 2 * h - 1, sim + 2 * h - 1, count, h);
            continue;
        }
        Stage4SplitOut(re, im, d, sre + h - 1, sim + h - 1, sre + 2 * h - 1, sim + 2 * h - 1, count, h);
        return true;
    }
    // Only a transform of 8 ends on a single stage.
    for (std::int32_t j = 0; j < count; ++j) {
        d[2 * j] = re[j];
        d[2 * j + 1] = im[j];
    }
    return true;
}

bool TFFTPlan::RealFFT(std::span<float> data, int a) const
{
    if (a < 2 || a > Exp)
        return false;
    const std::int32_t half = Pow2(a - 1);
    if (data.size() < 2 * static_cast<std::size_t>(half) + 2 || !ComplexFFT(data, a - 1))
        return false;
    RealBins(data.data(), half, StageRe.data() + half - 1, StageIm.data() + half - 1);
    return true;
}

} // namespace vk27
