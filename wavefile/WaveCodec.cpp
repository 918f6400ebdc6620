/*
 * Compresses 16-bit samples by linear prediction with Rice-coded residuals, and turns such a
 * stream back into samples. The encoder gathers samples into blocks; each block yields quantised
 * log-area codes and then residuals, which are collected in groups, and each group goes out with
 * the code parameter that makes it shortest. The decoder pulls bytes from its source into a bit
 * accumulator, reads the codes at each block start, then filters the residuals back into samples.
 * Both sides rebuild the predictor from the quantised codes, not from the analysis result, and
 * carry sample history across blocks. Finish has to follow the last Encode, since it alone sends
 * out a partial block, group and bit word.
 */
#include "wavefile/WaveCodec.h"

#include "spectral/LPC.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <span>

namespace vk27 {
namespace {

/// Bytes the decoder asks its source for at a time.
constexpr std::size_t kReadBytes = 4096;
/// Residuals the decoder reads ahead of its filter.
constexpr std::int32_t kPieceValues = 512;
/// A prediction this large comes only from a hostile stream; clamped before it is converted.
constexpr long double kMaxPrediction = 1099511627776.0L;    // 2^40
// The same limit as kMaxPrediction, for the whole-number filters. The two have to stay equal, or
// the whole-number and extended forms would clamp to different predictions.
constexpr std::int64_t kMaxWholePrediction = 1099511627776; // 2^40
/// Valid codes stay within |L| <= log2(1999) < 11; larger ones come from corrupt streams.
constexpr float kMaxLar = 11.0f;
/// Whole-number sums of products of 32-bit values are exact in a double up to 2^53: a block of
/// up to 2^21 products of values below 2^16.
constexpr std::int32_t kMaxDoubleSumTerms = 1 << 21;

// Reduces modulo 2^16, which lets a residual fit 16 bits whatever the prediction was. With x =
// 30000 and 40000 added, 70000 is stored as 4464; the decoder takes 40000 away, gets -35536, and
// wraps it back to 30000.
std::int16_t Wrap16(std::int64_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu));
}

/// The nearest whole number, ties to even, of a value already clamped to +-2^40. The x87 store
/// rounds in the current mode as nearbyint does, without its saving of the environment and the
/// switch to truncation that a cast needs: the filter does this once per sample.
std::int64_t RoundToInt64(long double value)
{
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
    // The instruction pops the x87 stack, hence "st" in the clobber list; without it the compiler
    // would think the value is still there.
    std::int64_t result = 0;
    asm("fistpll %0" : "=m"(result) : "t"(value) : "st");
    return result;
#else
    return static_cast<std::int64_t>(std::nearbyint(value));
#endif
}

std::int64_t RoundClamped(long double value)
{
    // True for NaN alone, which would pass through the clamp unchanged and has no whole-number
    // value; it becomes a prediction of 0.
    if (!(value == value))
        return 0;
    return RoundToInt64(std::clamp(value, -kMaxPrediction, kMaxPrediction));
}

/// Nearest whole number of a float, ties to even, as nearbyint gives it. Below 2^22 the sum with
/// 1.5 * 2^23 keeps no fraction bits, so the addition itself rounds; larger floats are whole.
float RoundFloat(float value)
{
    constexpr float kMagic = 12582912.0f; // 1.5 * 2^23
    // Written as a negated "less than" so that NaN goes to nearbyint too.
    if (!(std::fabs(value) < 4194304.0f))
        return std::nearbyint(value);
    // 2.5 + 12582912 lies halfway between two floats and goes to the even 12582914, so the result
    // is 2; 3.5 gives 4. The two operations must stay in this order: under options that let the
    // compiler regroup float arithmetic they would cancel out.
    return (value + kMagic) - kMagic;
}

/// t / 2^shift to the nearest whole number, ties to even.
std::int64_t RoundShift(std::int64_t t, std::int32_t shift)
{
    // Without this exit, half would be computed with a shift by -1, which is undefined.
    if (shift == 0)
        return t;
    const std::int64_t q = t >> shift; // floor
    const std::int64_t rest = t - static_cast<std::int64_t>(static_cast<std::uint64_t>(q) << shift);
    const std::int64_t half = std::int64_t{1} << (shift - 1);
    // Adding the low bit of q pushes an exact half over the limit only when q is odd. For t = -5
    // and shift 1 (that is, -2.5), q is -3, rest 1 and half 1; 1 + 1 exceeds 1, so the result is
    // -2.
    return q + ((rest + (q & 1)) > half ? 1 : 0);
}

// Folds signed values into unsigned ones so that small magnitudes of either sign get short codes:
// 0, -1, 1, -2 become 0, 1, 2, 3.
std::uint32_t ZigZag(std::int32_t v)
{
    // 2v for v >= 0, -2v - 1 below: the doubled value with all bits flipped when negative.
    const auto bits = static_cast<std::uint32_t>(v);
    // For v = -3 the doubled bits are 0xFFFFFFFA; flipped they give 5, which is -2 * -3 - 1.
    return (bits << 1) ^ (0u - (bits >> 31));
}

/// The whole-number form of a1 ... aP (coefs[0] is a0), or unusable.
void MakeExactPredictor(const std::vector<float>& coefs, std::int32_t p, TExactPredictor& out)
{
    // Stays false until all checks have passed, so each early return sends the filters to their
    // extended-precision form.
    out.Usable = false;
    out.Whole.assign(static_cast<std::size_t>(p), 0);
    std::int32_t shift = 0;
    for (std::int32_t k = 1; k <= p; ++k) {
        const float a = coefs[static_cast<std::size_t>(k)];
        if (!std::isfinite(a))
            return;
        // A zero needs no fraction bits, while frexp reports exponent 0 for it and would force the
        // shift up to 24.
        if (a == 0.0f)
            continue;
        // For a = 1.5 frexp gives exponent 1, so 24 - 1 = 23 fraction bits are enough and the
        // whole form is 1.5 * 2^23 = 12582912. The largest need among the coefficients becomes the
        // common shift.
        int exponent = 0;
        (void)std::frexp(a, &exponent);
        // a = m * 2^(exponent - 24) with a whole m below 2^24.
        shift = std::max(shift, FLT_MANT_DIG - exponent);
    }
    // Leaves early for tiny coefficients. The bound below would refuse them as well, because its
    // second term alone keeps the shift at 45 or less.
    if (shift > 61)
        return;
    const long double scale = std::ldexp(1.0L, shift); // a power of two: the products are exact
    long double total = 0.0L;
    for (std::int32_t k = 1; k <= p; ++k)
        total += std::fabs(static_cast<long double>(coefs[static_cast<std::size_t>(k)]) * scale);
    // History values stay below 2^17 and the previous sample below 2^16 in magnitude.
    const long double bound = total * 131072.0L + std::ldexp(1.0L, shift + 16);
    // Below 2^62 neither the filter's sum nor a partial sum can overflow 64 bits. The room depends
    // on the shift: at 24 the magnitudes of the coefficients may add up to nearly 2^21, at 45 only
    // to less than one half.
    if (!(bound < std::ldexp(1.0L, 62)))
        return;
    // Stored backwards so that index j runs along with the history from its oldest value: for p =
    // 2, Whole[0] is a2 and meets the sample two back, Whole[1] is a1 and meets the last one.
    for (std::int32_t k = 1; k <= p; ++k)
        out.Whole[static_cast<std::size_t>(p - k)] =
            static_cast<std::int64_t>(static_cast<long double>(coefs[static_cast<std::size_t>(k)]) * scale);
    out.Shift = shift;
    out.Usable = true;
}

// SSE2 has no 64-bit multiply: gcc's vector form of the whole-number dot product emulates it and
// runs at two thirds of the speed of the plain multiplies.
#if defined(__GNUC__) && !defined(__clang__)
#define VK27_SCALAR_LOOP __attribute__((optimize("no-tree-vectorize")))
#else
#define VK27_SCALAR_LOOP
#endif

/// Sum of whole[j] * h[j] for j < p (whole is A_P ... A_1, h the matching history).
template <typename T>
VK27_SCALAR_LOOP std::int64_t WholeDot(const std::int64_t* __restrict__ whole, const T* __restrict__ h,
                                       std::int32_t p)
{
    // No overflow test is needed here as long as whole comes from a usable predictor and the
    // history keeps the range that MakeExactPredictor assumed.
    std::int64_t sum = 0;
    for (std::int32_t j = 0; j < p; ++j)
        sum += whole[j] * static_cast<std::int64_t>(h[j]);
    return sum;
}

} // namespace

// The decoder refuses parameters that fail this test, whereas the encoder's constructor clamps
// most of its own.
bool ValidCodecParams(const TCodecParams& params)
{
    // Res from 1 to 15 keeps the scale 4 * 2^-Res between 2 and 2^-13. The positive Group and
    // Block matter because both count down to the next header in the stream.
    return params.Group > 0 && params.Order >= 0 && params.Order <= kMaxCodecOrder && params.Block > 0 &&
           params.Log2AreaScale > 0 && params.Res >= 1 && params.Res <= 15 && std::isfinite(params.Alpha);
}

std::int32_t DroppedBits(std::int32_t resolutionBits)
{
    // 12 bits of resolution drop 3 low bits; 15 or more drop none, and so does a resolution of
    // zero or below.
    return resolutionBits >= 1 ? std::max(0, 15 - resolutionBits) : 0;
}

// Sizes all working buffers once, after clamping, so the block methods can index them without
// checks. Alpha of exactly 1 selects the whole-number forms.
TAccEncoder::TAccEncoder(const TCodecParams& params)
    : Params(params), Beta(std::ldexp(4.0f, -std::clamp(params.Res, 1, 15))), Exact(params.Alpha == 1.0f)
{
    Params.Order = std::clamp(Params.Order, 0, kMaxCodecOrder);
    Params.Block = std::max(Params.Block, 1);
    Params.Group = std::max(Params.Group, 1);
    Params.Log2AreaScale = std::max(Params.Log2AreaScale, 1);
    const auto p = static_cast<std::size_t>(Params.Order);
    const auto block = static_cast<std::size_t>(Params.Block);
    Pending.assign(block, 0);
    // The first p places hold the end of the previous block, and zeros before the first one, so
    // w[i - k] is valid from i = 0 on.
    W.assign(p + block, 0.0f);
    if (Exact && p > 0) {
        D.assign(p + block, 0);
        DWide.assign(p + block, 0.0);
    }
    Coefs.assign(p + 1, 0.0f);
    Coefs[0] = 1.0f;
    // With all coefficients but the first at zero, the prediction is just the previous sample
    // times alpha. That predictor stays in use until a block is analysed with success.
    MakeExactPredictor(Coefs, Params.Order, Predictor);
    Codes.assign(p, 0);
    Group.assign(static_cast<std::size_t>(Params.Group), 0);
    Residuals.assign(block, 0);
    Phi.assign((p + 1) * (p + 1), 0.0L);
    Chol.assign(p * p, 0.0L);
    Solution.assign(p, 0.0L);
    Lar.assign(p + 1, 0.0f);
    Used.assign(p + 1, 0.0f);
}

// Takes pieces of any length. Samples wait in Pending until a block is full, so the way the input
// is cut does not change the stream.
void TAccEncoder::Encode(const std::int16_t* x, std::int32_t n)
{
    while (n > 0) {
        const std::int32_t take = std::min(n, Params.Block - PendingCount);
        std::copy(x, x + take, Pending.begin() + PendingCount);
        PendingCount += take;
        x += take;
        n -= take;
        // EncodeBlock sets PendingCount back to 0; otherwise take would be 0 on the next pass and
        // the loop would not end.
        if (PendingCount == Params.Block)
            EncodeBlock();
    }
}

// The order matters: the last block adds values to the group, and writing the group adds bits to
// the buffer.
void TAccEncoder::Finish()
{
    EncodeBlock();
    if (GroupCount > 0)
        WriteGroup();
    // Fewer than 32 bits wait here, so at most two words go out: 20 bits give one full word and
    // one with 4 bits and zeros above. The decoder cannot take that padding for a value, since
    // each value ends with a one bit.
    for (; BitCount > 0; BitCount -= 16) {
        Out.push_back(static_cast<std::uint16_t>(BitBuffer & 0xFFFFu));
        BitBuffer >>= 16;
    }
    // The loop can leave BitCount below zero, so both are set back to an empty buffer.
    BitBuffer = 0;
    BitCount = 0;
}

// Works in a fixed order: build the filter input, analyse it, send the codes, send the residuals,
// and only then move the history on.
void TAccEncoder::EncodeBlock()
{
    const std::int32_t n = PendingCount;
    // Reached from Finish when the samples filled whole blocks exactly; no codes may be written
    // then.
    if (n == 0)
        return;
    PendingCount = 0;
    const std::int32_t p = Params.Order;
    const float alpha = Params.Alpha;
    const std::int16_t* x = Pending.data();
    // Order 0 has no coefficients, so the block carries no codes and only the previous sample is
    // predicted from.
    if (p == 0) {
        std::int32_t* v = Residuals.data();
        for (std::int32_t i = 0; i < n; ++i) {
            const float predicted = alpha * YPrev / Beta;
            v[i] = Wrap16(static_cast<std::int64_t>(x[i]) - static_cast<std::int64_t>(RoundFloat(predicted)));
            YPrev = Beta * static_cast<float>(x[i]);
        }
        PutValues(v, n);
        XPrev = x[n - 1];
        return;
    }
    float* w = W.data() + p; // w[-p .. -1] from the previous block
    // A local copy runs ahead through the block. YPrev and XPrev must keep the last sample before
    // the block until Filter has started from them, so they are updated only after it.
    float yPrev = YPrev;
    for (std::int32_t i = 0; i < n; ++i) {
        const float y = Beta * static_cast<float>(x[i]);
        w[i] = y - alpha * yPrev;
        yPrev = y;
    }
    if (Exact) {
        // Differences of 16-bit samples reach 65535 in magnitude, one bit more than 16-bit storage
        // holds.
        std::int32_t* d = D.data() + p;
        std::int32_t prev = XPrev;
        for (std::int32_t i = 0; i < n; ++i) {
            d[i] = static_cast<std::int32_t>(x[i]) - prev;
            prev = x[i];
        }
    }
    // Encode hands over full blocks only, so a shorter one is the tail sent by Finish. Analysis
    // comes before the codes are put out because it replaces them.
    if (n >= Params.Block / 2)
        Analyse(n); // a block that cannot be analysed keeps the previous codes
    // Sent even when unchanged, as the decoder reads p codes at each block start before it can
    // filter a residual.
    PutValues(Codes.data(), p);
    Filter(n);
    YPrev = yPrev;
    XPrev = x[n - 1];
    // Keeps the newest p values for the next block. If n is below p, part of them is older
    // history; source and target then overlap, which a forward copy to lower positions handles.
    std::copy(w + n - p, w + n, W.begin());
    if (Exact)
        std::copy(D.begin() + n, D.begin() + n + p, D.begin());
}

// Turns the block into residuals. The value called predicted has the opposite sign of the
// forecast, so it is added: with zero coefficients, a previous sample of 100 and x = 103, it is
// -100 and the residual is 3.
VK27_SCALAR_LOOP void TAccEncoder::Filter(std::int32_t n)
{
    const std::int32_t p = Params.Order;
    const std::int16_t* x = Pending.data();
    std::int32_t* v = Residuals.data();
    if (Exact && Predictor.Usable) {
        // The exact form of the extended-precision filter below (alpha 1: w = beta d).
        const std::int32_t shift = Predictor.Shift;
        const std::int64_t* __restrict__ whole = Predictor.Whole.data();
        const std::int32_t* d = D.data();
        std::int64_t prev = XPrev;
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t* __restrict__ h = d + i; // d[i - p] ... d[i - 1]
            std::int64_t t = -prev * (std::int64_t{1} << shift);
            for (std::int32_t j = 0; j < p; ++j)
                t += whole[j] * h[j];
            const std::int64_t predicted =
                std::clamp(RoundShift(t, shift), -kMaxWholePrediction, kMaxWholePrediction);
            v[i] = Wrap16(static_cast<std::int64_t>(x[i]) + predicted);
            prev = x[i];
        }
    } else {
        const float alpha = Params.Alpha;
        const float* w = W.data() + p;
        float yPrev = YPrev;
        for (std::int32_t i = 0; i < n; ++i) {
            long double sum = 0.0L;
            for (std::int32_t k = 1; k <= p; ++k)
                sum += static_cast<long double>(Coefs[static_cast<std::size_t>(k)]) * w[i - k];
            const float ay = alpha * yPrev;
            // Beta is a power of two, so the division removes the scale of w without a rounding of
            // its own.
            const std::int64_t predicted = RoundClamped((sum - static_cast<long double>(ay)) / Beta);
            v[i] = Wrap16(static_cast<std::int64_t>(x[i]) + predicted);
            yPrev = Beta * static_cast<float>(x[i]);
        }
    }
    PutValues(v, n);
}

// Fills row 0 and column 0 of Phi with the sums of w[i] * w[i - k] for lags 0 to p. Analyse
// derives the rest of the matrix from them.
void TAccEncoder::FirstCovarianceRow(std::int32_t n)
{
    const std::int32_t p = Params.Order;
    const auto dim = static_cast<std::size_t>(p + 1);
    if (Exact && n <= kMaxDoubleSumTerms) {
        // w = beta d with |d| < 2^16: the products are whole numbers below 2^32 times beta^2 and
        // their sums, in any order, exact in a double as they are in the extended sum.
        const std::int32_t* d = D.data();
        double* wide = DWide.data();
        for (std::int32_t i = 0; i < n + p; ++i)
            wide[i] = static_cast<double>(d[i]);
        const double* __restrict__ cur = DWide.data() + p;
        const long double beta2 = static_cast<long double>(Beta) * static_cast<long double>(Beta);
        // Four lags a pass: four independent sums keep the adder busy.
        for (std::int32_t k = 0; k <= p; k += 4) {
            // Lags past p are held at p, so the last pass may compute one twice and store the same
            // sum again: for p = 10 it handles 8, 9, 10 and 10.
            const std::int32_t k1 = std::min(k + 1, p), k2 = std::min(k + 2, p), k3 = std::min(k + 3, p);
            const double* __restrict__ lag0 = cur - k, * __restrict__ lag1 = cur - k1, * __restrict__ lag2 = cur - k2, * __restrict__ lag3 = cur - k3;
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
#pragma omp simd reduction(+ : s0, s1, s2, s3)
            for (std::int32_t i = 0; i < n; ++i) {
                s0 += cur[i] * lag0[i];
                s1 += cur[i] * lag1[i];
                s2 += cur[i] * lag2[i];
                s3 += cur[i] * lag3[i];
            }
            const std::int32_t lags[4] = {k, k1, k2, k3};
            const double sums[4] = {s0, s1, s2, s3};
            for (int j = 0; j < 4; ++j) {
                const auto lag = static_cast<std::size_t>(lags[j]);
                // The scale goes in after the summing. As a power of two it changes only the
                // exponent, so the sum stays exact.
                Phi[lag] = Phi[lag * dim] = static_cast<long double>(sums[j]) * beta2;
            }
        }
        return;
    }
    const float* w = W.data() + p;
    for (std::int32_t k = 0; k <= p; ++k) {
        long double sum = 0.0L;
        for (std::int32_t i = 0; i < n; ++i)
            sum += static_cast<long double>(w[i]) * w[i - k];
        Phi[static_cast<std::size_t>(k)] = Phi[static_cast<std::size_t>(k) * dim] = sum;
    }
}

// Finds the coefficients that minimise the block's prediction error by the covariance method and
// turns them into codes. Codes, Coefs and Predictor are written only after the last check, so a
// false return leaves the previous set whole.
bool TAccEncoder::Analyse(std::int32_t n)
{
    const std::int32_t p = Params.Order;
    const auto dim = static_cast<std::size_t>(p + 1);
    const float* w = W.data() + p;
    const auto at = [&](std::int32_t j, std::int32_t k) -> long double& {
        return Phi[static_cast<std::size_t>(j) * dim + static_cast<std::size_t>(k)];
    };
    FirstCovarianceRow(n);
    for (std::int32_t j = 0; j < p; ++j)
        for (std::int32_t k = j; k < p; ++k) {
            // Moving both lags on by one shifts the window one sample back: the product just
            // before the block enters and the last one leaves. Each entry then costs two products
            // instead of n, but needs its upper left neighbour first, hence the row order.
            const long double next = at(j, k) + static_cast<long double>(w[-1 - j]) * w[-1 - k] -
                                     static_cast<long double>(w[n - 1 - j]) * w[n - 1 - k];
            at(j + 1, k + 1) = at(k + 1, j + 1) = next;
        }
    constexpr long double kLift = 1.0L + 1e-6L;
    const long double energy = at(0, 0) * kLift;
    // Catches a silent block, whose energy is 0, and NaN as well.
    if (!(energy > 0.0L))
        return false;
    // Cholesky of the lifted system, then the two triangular solves.
    std::fill(Chol.begin(), Chol.end(), 0.0L);
    std::fill(Solution.begin(), Solution.end(), 0.0L);
    long double* a = Solution.data();
    const auto L = [&](std::int32_t r, std::int32_t c) -> long double& {
        return Chol[static_cast<std::size_t>(r) * static_cast<std::size_t>(p) + static_cast<std::size_t>(c)];
    };
    for (std::int32_t r = 0; r < p; ++r) {
        for (std::int32_t c = 0; c <= r; ++c) {
            // Raising the diagonal by one part in a million keeps nearly dependent rows, as from a
            // pure tone, from making the system singular.
            long double sum = at(r + 1, c + 1) * (r == c ? kLift : 1.0L);
            for (std::int32_t m = 0; m < c; ++m)
                sum -= L(r, m) * L(c, m);
            if (r == c) {
                if (!(sum > 0.0L))
                    return false; // singular: the block keeps the previous codes
                L(r, r) = std::sqrt(sum);
            } else {
                L(r, c) = sum / L(c, c);
            }
        }
    }
    for (std::int32_t r = 0; r < p; ++r) {
        // Forward solve; the right side is negative because the error is w[i] plus the weighted
        // past values.
        long double sum = -at(r + 1, 0);
        for (std::int32_t m = 0; m < r; ++m)
            sum -= L(r, m) * a[m];
        a[r] = sum / L(r, r);
    }
    // Backward solve with the transposed factor, in place: a[r] still holds the forward result
    // when its turn comes.
    for (std::int32_t r = p - 1; r >= 0; --r) {
        long double sum = a[r];
        for (std::int32_t m = r + 1; m < p; ++m)
            sum -= L(m, r) * a[m];
        a[r] = sum / L(r, r);
    }
    long double error = energy;
    for (std::int32_t k = 1; k <= p; ++k)
        error += a[k - 1] * at(0, k);
    // What the predictor leaves of the energy must be positive; zero or less means that rounding
    // has spoiled the solution.
    if (!(error > 0.0L))
        return false;
    bool converted = false;
    // The second try scales coefficient k by 0.98^k, which pulls the filter's poles inward; the
    // tenth shrinks to about 0.82 of its value. Lar is filled afresh because the conversion
    // overwrites it.
    for (int attempt = 0; attempt < 2 && !converted; ++attempt) {
        std::fill(Lar.begin(), Lar.end(), 0.0f);
        Lar[0] = 1.0f;
        long double widen = 1.0L;
        for (std::int32_t k = 1; k <= p; ++k) {
            widen *= attempt == 0 ? 1.0L : 0.98L;
            Lar[static_cast<std::size_t>(k)] = static_cast<float>(a[k - 1] * widen);
        }
        converted = LpcToLar<float>(std::span<float>(Lar), p);
    }
    if (!converted)
        return false;
    const auto scale = static_cast<float>(Params.Log2AreaScale);
    std::fill(Used.begin(), Used.end(), 0.0f);
    for (std::int32_t k = 1; k <= p; ++k) {
        // With a scale of 32, a ratio of 1.27 gives 40.64 and so code 41, and Used takes 41 / 32 =
        // 1.28125, the value the decoder will see.
        const auto code = static_cast<std::int32_t>(std::nearbyint(scale * Lar[static_cast<std::size_t>(k)]));
        Codes[static_cast<std::size_t>(k - 1)] = code;
        Used[static_cast<std::size_t>(k)] = static_cast<float>(code) / scale;
    }
    // The coefficients the decoder will derive from the codes.
    (void)LarToLpc<float>(std::span<float>(Used), p);
    Coefs = Used;
    MakeExactPredictor(Coefs, p, Predictor);
    return true;
}

// Codes and residuals share one run of groups. Group borders ignore block borders, so a group may
// hold the end of one block and the codes of the next.
void TAccEncoder::PutValues(const std::int32_t* v, std::int32_t n)
{
    while (n > 0) {
        const std::int32_t take = std::min(n, Params.Group - GroupCount);
        std::uint32_t* u = Group.data() + GroupCount;
        for (std::int32_t i = 0; i < take; ++i)
            u[i] = ZigZag(v[i]);
        GroupCount += take;
        v += take;
        n -= take;
        if (GroupCount == Params.Group)
            WriteGroup();
    }
}

// Appends count bits, lowest first; bits above count must be 0, or they would mix with what
// follows. With 20 bits waiting, 15 more make 35: two words go out, the low one first, and 3 bits
// stay.
void TAccEncoder::PutBits(std::uint32_t bits, std::int32_t count)
{
    // count <= 32 and fewer than 32 bits wait: the buffer never holds more than 63.
    BitBuffer |= static_cast<std::uint64_t>(bits) << BitCount;
    BitCount += count;
    if (BitCount < 32)
        return;
    Out.push_back(static_cast<std::uint16_t>(BitBuffer & 0xFFFFu));
    Out.push_back(static_cast<std::uint16_t>((BitBuffer >> 16) & 0xFFFFu));
    BitBuffer >>= 32;
    BitCount -= 32;
}

// A value costs k low bits, u >> k zeros and a closing one. For the group 0, 1, 2, 9 the totals
// are 16 bits for k = 0, 13 for k = 1 and 14 for k = 2, so k = 1 is chosen.
void TAccEncoder::WriteGroup()
{
    const std::int64_t m = GroupCount;
    const std::uint32_t* u = Group.data();
    // The ceiling for k = 15 when values stay below 2^16, since u >> 15 is then at most 1. Only a
    // strictly smaller cost replaces it, so among equal costs found later the smallest k stays.
    std::int64_t best = 17 * m;
    std::int32_t bestK = 15;
    std::uint32_t all = 0;
    for (std::int64_t i = 0; i < m; ++i)
        all |= u[i];
    const bool narrow = m <= 65536 && all < 65536u;
    for (std::int32_t k = 0; k <= 15; ++k) {
        std::uint64_t total = 0;
        if (narrow) {
            // 65536 values below 2^16 sum below 2^32: a 32-bit sum that vectorises.
            std::uint32_t sum = 0;
            for (std::int64_t i = 0; i < m; ++i)
                sum += u[i] >> k;
            total = sum;
        } else {
            for (std::int64_t i = 0; i < m; ++i)
                total += u[i] >> k;
        }
        const std::int64_t cost = (k + 1) * m + static_cast<std::int64_t>(total);
        if (cost < best) {
            best = cost;
            bestK = k;
        }
    }
    PutBits(static_cast<std::uint32_t>(bestK), 4);
    const std::uint32_t mask = (1u << bestK) - 1u;
    for (std::int64_t i = 0; i < m; ++i) {
        // With k = 1 the value 9 has 4 zeros and low bit 1, and goes out as 33 in 6 bits.
        const std::uint32_t zeros = u[i] >> bestK;
        if (static_cast<std::uint64_t>(zeros) + static_cast<std::uint64_t>(bestK) < 32) {
            // The k low bits, the zeros and the closing one in one piece.
            PutBits((u[i] & mask) | (1u << (static_cast<std::uint32_t>(bestK) + zeros)),
                    bestK + static_cast<std::int32_t>(zeros) + 1);
            continue;
        }
        // The code is too long for one PutBits call, so the run of zeros is cut into pieces of 32.
        // At most 31 remain, which leaves room for the closing one.
        PutBits(u[i] & mask, bestK);
        std::uint32_t left = zeros;
        for (; left >= 32; left -= 32)
            PutBits(0, 32);
        PutBits(1u << left, static_cast<std::int32_t>(left) + 1);
    }
    GroupCount = 0;
}

TAccDecoder::TAccDecoder(const TCodecParams& params, TSource source)
    : Params(params), Source(std::move(source)), Exact(params.Alpha == 1.0f)
{
    // Refused parameters or an empty source count as a stream already at its end, so Decode
    // returns 0 from the first call.
    Ended = !ValidCodecParams(Params) || !Source;
    const auto p = static_cast<std::size_t>(std::clamp(Params.Order, 0, kMaxCodecOrder));
    Bytes.assign(kReadBytes, 0);
    Coefs.assign(p + 1, 0.0f);
    Coefs[0] = 1.0f;
    MakeExactPredictor(Coefs, static_cast<std::int32_t>(p), Predictor);
    // The 4096 places beyond the history let the filters write straight on; the last p values are
    // moved to the front only when the buffer is full.
    if (Exact)
        WholeHistory.assign(p + 4096, 0);
    else
        History.assign(p + 4096, 0.0f);
    HistoryPos = p;
    Residuals.assign(static_cast<std::size_t>(kPieceValues), 0);
    Lar.assign(p + 1, 0.0f);
}

// Fills Acc to at least 56 bits while the source has data; new bytes go above the bits already
// waiting.
void TAccDecoder::Refill()
{
    while (AccBits <= 56) {
        if (ByteEnd - BytePos >= 8) {
            // Eight bytes at once; only the whole ones that fit are counted.
            std::uint64_t word = 0;
            // Puts the first byte lowest, as the byte-wise path below does; this relies on a
            // little-endian machine.
            std::memcpy(&word, Bytes.data() + BytePos, 8);
            Acc |= word << AccBits;
            // With 20 bits waiting, 43 >> 3 = 5 bytes are taken, making 60. The other bytes loaded
            // are masked off and read again next time.
            const auto take = static_cast<std::size_t>((63 - AccBits) >> 3);
            BytePos += take;
            AccBits += static_cast<std::int32_t>(take) * 8;
            // The bits above AccBits must stay 0: the unary reader relies on it.
            Acc &= AccBits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << AccBits) - 1u;
            return;
        }
        if (BytePos < ByteEnd) {
            Acc |= static_cast<std::uint64_t>(Bytes[BytePos++]) << AccBits;
            AccBits += 8;
            continue;
        }
        if (SourceDone)
            return;
        const std::int64_t got = Source(Bytes.data(), static_cast<std::int64_t>(kReadBytes));
        BytePos = 0;
        // A negative count is treated as the end, and one above the request is held to the
        // buffer's size.
        ByteEnd = static_cast<std::size_t>(std::clamp<std::int64_t>(got, 0, kReadBytes));
        if (ByteEnd == 0)
            SourceDone = true;
    }
}

// Reads one value, and the group's k before it when a new group begins. False means the data ran
// out or the code is impossible; bits may have been used up by then, so reading cannot go on after
// it.
bool TAccDecoder::Value(std::int32_t& v)
{
    // 20 bits cover the most that precedes the run of zeros, namely 4 for k and 15 low bits, plus
    // one closing bit.
    if (AccBits < 4 + 15 + 1)
        Refill();
    if (GroupLeft == 0) {
        if (AccBits < 4)
            return false;
        K = static_cast<std::int32_t>(Acc & 15u);
        Acc >>= 4;
        AccBits -= 4;
        GroupLeft = Params.Group;
    }
    if (AccBits < K)
        return false;
    const auto low = static_cast<std::uint32_t>(Acc & ((std::uint64_t{1} << K) - 1u));
    Acc >>= K;
    AccBits -= K;
    // A run longer than any 16-bit value needs is no code: the data ends there.
    const std::uint32_t maxZeros = 65535u >> K;
    std::uint32_t zeros = 0;
    // An accumulator of 0 means all waiting bits belong to the run. The limit is tested on each
    // pass, so endless zeros cannot keep the loop reading.
    while (Acc == 0) {
        zeros += static_cast<std::uint32_t>(AccBits); // bits above AccBits are always 0
        AccBits = 0;
        if (zeros > maxZeros)
            return false;
        Refill();
        if (AccBits == 0)
            return false;
    }
    const auto t = static_cast<std::int32_t>(__builtin_ctzll(Acc));
    zeros += static_cast<std::uint32_t>(t);
    // Two shifts because t can be 63, and a single shift by 64 would be undefined.
    Acc >>= t;
    Acc >>= 1;
    AccBits -= t + 1;
    if (zeros > maxZeros)
        return false;
    const std::uint32_t u = zeros << K | low;
    // Undoes ZigZag: 5 gives -2 - 1 = -3. The limit on zeros keeps u at 65535 or less, so v fits
    // 16 bits.
    v = (u & 1u) != 0 ? -static_cast<std::int32_t>(u >> 1) - 1 : static_cast<std::int32_t>(u >> 1);
    --GroupLeft;
    return true;
}

// Returns how many values were read. Those before the break are valid and are still filtered by
// Decode.
std::int32_t TAccDecoder::Values(std::int32_t* v, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i)
        if (!Value(v[i])) {
            Ended = true;
            return i;
        }
    return n;
}

// Reads the block's p codes and builds its predictor, matching what the encoder put before the
// residuals.
bool TAccDecoder::StartBlock()
{
    const std::int32_t p = Params.Order;
    const auto scale = static_cast<float>(Params.Log2AreaScale);
    std::fill(Lar.begin(), Lar.end(), 0.0f);
    for (std::int32_t k = 1; k <= p; ++k) {
        std::int32_t code = 0;
        if (!Value(code)) {
            Ended = true;
            return false;
        }
        Lar[static_cast<std::size_t>(k)] = std::clamp(static_cast<float>(code) / scale, -kMaxLar, kMaxLar);
    }
    (void)LarToLpc<float>(std::span<float>(Lar), p);
    Coefs = Lar;
    // Only FilterExact uses the whole-number form, so other alphas skip the work.
    if (Exact)
        MakeExactPredictor(Coefs, p, Predictor);
    BlockLeft = Params.Block;
    return true;
}

void TAccDecoder::FilterExact(const std::int32_t* v, std::int16_t* out, std::int32_t n)
{
    // alpha 1: s = -x[-1] and h = x + s are whole numbers, kept as such.
    const std::int32_t p = Params.Order;
    for (std::int32_t i = 0; i < n;) {
        // The buffer is full: its newest p values become the history in front of the next run.
        if (HistoryPos == WholeHistory.size()) {
            std::copy(WholeHistory.end() - p, WholeHistory.end(), WholeHistory.begin());
            HistoryPos = static_cast<std::size_t>(p);
        }
        // Within a run neither end of the buffer is crossed, so the inner loops need no test.
        const std::int32_t run = std::min(n - i, static_cast<std::int32_t>(WholeHistory.size() - HistoryPos));
        std::int32_t* h = WholeHistory.data() + HistoryPos;
        std::int64_t prev = XPrev;
        if (Predictor.Usable) {
            const std::int32_t shift = Predictor.Shift;
            const std::int64_t* whole = Predictor.Whole.data();
            for (std::int32_t j = 0; j < run; ++j) {
                // The oldest values first: the newest, which the previous sample has only just
                // made, comes last in the sum.
                const std::int64_t t = WholeDot(whole, h + j - p, p) - prev * (std::int64_t{1} << shift);
                const std::int64_t predicted =
                    std::clamp(RoundShift(t, shift), -kMaxWholePrediction, kMaxWholePrediction);
                // Subtracts the value that Filter added, computed with the same rounding and
                // clamp; Wrap16 then restores the sample.
                const std::int16_t x = Wrap16(static_cast<std::int64_t>(v[i + j]) - predicted);
                h[j] = static_cast<std::int32_t>(x - prev);
                prev = x;
                out[i + j] = x;
            }
        } else {
            const float* a = Coefs.data();
            for (std::int32_t j = 0; j < run; ++j) {
                long double sum = 0.0L;
                for (std::int32_t k = 1; k <= p; ++k)
                    sum += static_cast<long double>(a[k]) * static_cast<long double>(h[j - k]);
                const float s = -static_cast<float>(prev);
                const std::int16_t x = Wrap16(static_cast<std::int64_t>(v[i + j]) -
                                              RoundClamped(sum + static_cast<long double>(s)));
                h[j] = static_cast<std::int32_t>(x - prev);
                prev = x;
                out[i + j] = x;
            }
        }
        XPrev = static_cast<std::int16_t>(prev);
        HistoryPos += static_cast<std::size_t>(run);
        i += run;
    }
}

// The form for alpha other than 1. S is the previous sample times -alpha, and History takes x + S,
// the encoder's w without its Beta, which would cancel out here.
void TAccDecoder::FilterGeneral(const std::int32_t* v, std::int16_t* out, std::int32_t n)
{
    const std::int32_t p = Params.Order;
    const float alpha = Params.Alpha;
    for (std::int32_t i = 0; i < n; ++i) {
        // History holds h[-p .. -1] just before the write position.
        if (HistoryPos == History.size()) {
            std::copy(History.end() - p, History.end(), History.begin());
            HistoryPos = static_cast<std::size_t>(p);
        }
        const float* h = History.data() + HistoryPos;
        long double sum = 0.0L;
        for (std::int32_t k = 1; k <= p; ++k)
            sum += static_cast<long double>(Coefs[static_cast<std::size_t>(k)]) * h[-k];
        const std::int16_t x = Wrap16(static_cast<std::int64_t>(v[i]) - RoundClamped(sum + S));
        History[HistoryPos++] = static_cast<float>(x) + S;
        S = -(alpha * static_cast<float>(x));
        out[i] = x;
    }
}

// Can be called again and again with any n, since the position within block, group and history is
// kept between calls. Fewer than n samples come back only when the stream has ended; later calls
// then return 0.
std::int32_t TAccDecoder::Decode(std::int16_t* out, std::int32_t n)
{
    if (Ended || out == nullptr)
        return 0;
    const std::int32_t p = Params.Order;
    const float alpha = Params.Alpha;
    const float beta = std::ldexp(4.0f, -Params.Res);
    // Alpha counts as 1 here when it rounds to 1 in steps of 1/16384; for order 0 a plain running
    // sum then replaces the float prediction.
    const bool running = std::nearbyint(16384.0 * static_cast<double>(alpha)) == 16384.0;
    std::int32_t* v = Residuals.data();
    std::int32_t got = 0;
    while (got < n && !Ended) {
        if (p > 0 && BlockLeft == 0 && !StartBlock())
            break;
        std::int32_t want = std::min(n - got, kPieceValues);
        // Stops at the block's end, because the next values in the stream are codes and not
        // residuals.
        if (p > 0)
            want = std::min(want, BlockLeft);
        const std::int32_t count = Values(v, want);
        std::int16_t* x = out + got;
        if (p > 0) {
            if (Exact)
                FilterExact(v, x, count);
            else
                FilterGeneral(v, x, count);
            BlockLeft -= count;
        } else if (running) {
            for (std::int32_t i = 0; i < count; ++i) {
                // The sum wraps as the residuals did: 32767 plus 1 gives -32768.
                Running = Wrap16(static_cast<std::int64_t>(Running) + v[i]);
                x[i] = static_cast<std::int16_t>(Running);
            }
        } else {
            for (std::int32_t i = 0; i < count; ++i) {
                x[i] = Wrap16(static_cast<std::int64_t>(v[i]) - RoundClamped(S / beta));
                S = -(alpha * (beta * static_cast<float>(x[i])));
            }
        }
        got += count;
    }
    return got;
}

} // namespace vk27
