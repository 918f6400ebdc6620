/*
 * Turns 16-bit samples into the bit stream that TAccDecoder reads, as 16-bit words in Out. Encode
 * gathers samples into blocks; with an order above 0, EncodeBlock has Analyse fit a linear
 * predictor, then sends its codes and Filter's residuals to PutValues. PutValues collects both
 * into groups, WriteGroup picks the cheapest code width for each group, and PutBits packs the
 * bits. Filtering uses coefficients rebuilt from the rounded codes, since the decoder has nothing
 * else to go by. Finish must follow the last Encode, or samples, group values and bits still
 * waiting are lost.
 */
#include "spectral/LPC.h"
#include "wavefile/CodecKernel.h"
#include "wavefile/WaveCodec.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace vk27 {

using namespace codec;

namespace {

/// Whole-number sums of products of 32-bit values are exact in a double up to 2^53: a block of
/// up to 2^21 products of values below 2^16.
constexpr std::int32_t kMaxDoubleSumTerms = 1 << 21;

/// Nearest whole number of a float, ties to even, as nearbyint gives it. Below 2^22 the sum with
/// 1.5 * 2^23 keeps no fraction bits, so the addition itself rounds; larger floats are whole.
float RoundFloat(float value)
{
    constexpr float kMagic = 12582912.0f; // 1.5 * 2^23
    // Written as a negation so that a NaN takes this branch too.
    if (!(std::fabs(value) < 4194304.0f))
        return std::nearbyint(value);
    // For 2.5 the sum 12582914.5 is a tie and rounds to the even 12582914, which leaves 2.
    // Compiler options that let float sums be reordered would cancel the two steps and lose the
    // rounding.
    return (value + kMagic) - kMagic;
}

std::uint32_t ZigZag(std::int32_t v)
{
    // 2v for v >= 0, -2v - 1 below: the doubled value with all bits flipped when negative.
    const auto bits = static_cast<std::uint32_t>(v);
    // 3 becomes 6 and -3 becomes 5, so values near zero of either sign become small numbers, which
    // cost few bits in WriteGroup.
    return (bits << 1) ^ (0u - (bits >> 31));
}

} // namespace

// Sizes and the order are pulled into range here, so the buffers below can rely on them. Beta is
// 2^(2 - Res): a Res of 12 gives 1/1024.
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
    // W, and D with it, keep p values of the previous block in front of the current one, so
    // indexes -p to -1 are valid after the offset by p. Before the first block they are zeros.
    W.assign(p + block, 0.0f);
    if (Exact && p > 0) {
        D.assign(p + block, 0);
        DWide.assign(p + block, 0.0);
    }
    // Until an analysis succeeds, the codes are 0 and the coefficients 1, 0, 0, ..., which
    // predicts each sample as alpha times the one before.
    Coefs.assign(p + 1, 0.0f);
    Coefs[0] = 1.0f;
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

void TAccEncoder::Encode(const std::int16_t* x, std::int32_t n)
{
    // Input is cut at block ends: with Block 1000 and 400 samples waiting, 1500 more complete a
    // block with their first 600 and leave 900 waiting.
    while (n > 0) {
        const std::int32_t take = std::min(n, Params.Block - PendingCount);
        std::copy(x, x + take, Pending.begin() + PendingCount);
        PendingCount += take;
        x += take;
        n -= take;
        if (PendingCount == Params.Block)
            EncodeBlock();
    }
}

void TAccEncoder::Finish()
{
    // The order matters: the short last block adds values to the group, and the group adds bits to
    // the buffer. With no samples waiting, EncodeBlock does nothing.
    EncodeBlock();
    if (GroupCount > 0)
        WriteGroup();
    // PutBits leaves fewer than 32 bits waiting, so at most two words follow. 20 bits give one
    // full word and one with 4 bits and 12 zeros of padding.
    for (; BitCount > 0; BitCount -= 16) {
        Out.push_back(static_cast<std::uint16_t>(BitBuffer & 0xFFFFu));
        BitBuffer >>= 16;
    }
    BitBuffer = 0;
    BitCount = 0;
}

void TAccEncoder::EncodeBlock()
{
    const std::int32_t n = PendingCount;
    if (n == 0)
        return;
    PendingCount = 0;
    const std::int32_t p = Params.Order;
    const float alpha = Params.Alpha;
    const std::int16_t* x = Pending.data();
    if (p == 0) {
        std::int32_t* v = Residuals.data();
        for (std::int32_t i = 0; i < n; ++i) {
            // YPrev is a scaled sample, so dividing by Beta brings the prediction back to sample
            // units.
            const float predicted = alpha * YPrev / Beta;
            v[i] = Wrap16(static_cast<std::int64_t>(x[i]) - static_cast<std::int64_t>(RoundFloat(predicted)));
            YPrev = Beta * static_cast<float>(x[i]);
        }
        PutValues(v, n);
        XPrev = x[n - 1];
        return;
    }
    float* w = W.data() + p; // w[-p .. -1] from the previous block
    // A local copy, because Filter starts again from the last sample of the previous block. YPrev
    // and XPrev may change only after Filter has run.
    float yPrev = YPrev;
    for (std::int32_t i = 0; i < n; ++i) {
        const float y = Beta * static_cast<float>(x[i]);
        w[i] = y - alpha * yPrev;
        yPrev = y;
    }
    if (Exact) {
        std::int32_t* d = D.data() + p;
        std::int32_t prev = XPrev;
        for (std::int32_t i = 0; i < n; ++i) {
            d[i] = static_cast<std::int32_t>(x[i]) - prev;
            prev = x[i];
        }
    }
    // Too few samples make a poor fit, so a short last block reuses the codes: with Block 1000,
    // 499 samples keep them and 500 are analysed.
    if (n >= Params.Block / 2)
        Analyse(n); // a block that cannot be analysed keeps the previous codes
    // The codes are written for each block, even when unchanged, and before the residuals:
    // StartBlock reads p codes at each block start.
    PutValues(Codes.data(), p);
    Filter(n);
    YPrev = yPrev;
    XPrev = x[n - 1];
    // The p values that end at w[n - 1] become the next block's history. This holds for n below p
    // too: part of the old history then moves down, and the forward copy allows that overlap.
    std::copy(w + n - p, w + n, W.begin());
    if (Exact)
        std::copy(D.begin() + n, D.begin() + n + p, D.begin());
}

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
            // The whole coefficients lie oldest lag first, so whole[0] meets d[i - p] and whole[p
            // - 1] meets d[i - 1].
            const std::int32_t* __restrict__ h = d + i; // d[i - p] ... d[i - 1]
            std::int64_t t = -prev * (std::int64_t{1} << shift);
            for (std::int32_t j = 0; j < p; ++j)
                t += whole[j] * h[j];
            const std::int64_t predicted =
                std::clamp(RoundShift(t, shift), -kMaxWholePrediction, kMaxWholePrediction);
            // The prediction carries the opposite sign of the expected sample, so it is added. If
            // 100 is expected, predicted is -100, and x = 103 leaves v = 3.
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
            // Beta is a power of two, so the division rescales without rounding and the decoder
            // can do without it.
            const std::int64_t predicted = RoundClamped((sum - static_cast<long double>(ay)) / Beta);
            v[i] = Wrap16(static_cast<std::int64_t>(x[i]) + predicted);
            yPrev = Beta * static_cast<float>(x[i]);
        }
    }
    PutValues(v, n);
}

// Fills row 0 and column 0 of Phi with the sums of w[i] * w[i - k] for lags 0 to p. Analyse
// derives the other entries from these, so it must run first.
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
            // Lags past p are held at p: with p = 5 the second pass takes lags 4, 5, 5, 5 and
            // stores the same sum three times, which does no harm and keeps reads inside the
            // history.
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

bool TAccEncoder::Analyse(std::int32_t n)
{
    const std::int32_t p = Params.Order;
    const auto dim = static_cast<std::size_t>(p + 1);
    const float* w = W.data() + p;
    const auto at = [&](std::int32_t j, std::int32_t k) -> long double& {
        return Phi[static_cast<std::size_t>(j) * dim + static_cast<std::size_t>(k)];
    };
    FirstCovarianceRow(n);
    // Moving both lags up by one shifts the window back one sample, so one product enters and one
    // leaves. With p = 1 and w = 1 | 2, 3, 4, entry (0, 0) is 4 + 9 + 16 = 29 and entry (1, 1) is
    // 29 + 1 - 16 = 14, which is 1 + 4 + 9. Row j must be complete before row j + 1.
    for (std::int32_t j = 0; j < p; ++j)
        for (std::int32_t k = j; k < p; ++k) {
            const long double next = at(j, k) + static_cast<long double>(w[-1 - j]) * w[-1 - k] -
                                     static_cast<long double>(w[n - 1 - j]) * w[n - 1 - k];
            at(j + 1, k + 1) = at(k + 1, j + 1) = next;
        }
    // Raising the diagonal by a millionth keeps a nearly singular system solvable, at the price of
    // a very slightly weaker fit.
    constexpr long double kLift = 1.0L + 1e-6L;
    const long double energy = at(0, 0) * kLift;
    // A block whose w values are all zero gives no energy and nothing to fit; the negated test
    // also stops a NaN.
    if (!(energy > 0.0L))
        return false;
    // Cholesky of the lifted system, then the two triangular solves.
    std::fill(Chol.begin(), Chol.end(), 0.0L);
    std::fill(Solution.begin(), Solution.end(), 0.0L);
    long double* a = Solution.data();
    const auto L = [&](std::int32_t r, std::int32_t c) -> long double& {
        return Chol[static_cast<std::size_t>(r) * static_cast<std::size_t>(p) + static_cast<std::size_t>(c)];
    };
    // Row by row, left to right: each entry needs the entries to its left and the finished rows
    // above. Only the lower triangle is filled.
    for (std::int32_t r = 0; r < p; ++r) {
        for (std::int32_t c = 0; c <= r; ++c) {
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
    // The forward pass leaves its result in a, and the backward pass overwrites it in place from
    // the last entry up, so each step reads only finished entries after its own.
    for (std::int32_t r = 0; r < p; ++r) {
        long double sum = -at(r + 1, 0);
        for (std::int32_t m = 0; m < r; ++m)
            sum -= L(r, m) * a[m];
        a[r] = sum / L(r, r);
    }
    for (std::int32_t r = p - 1; r >= 0; --r) {
        long double sum = a[r];
        for (std::int32_t m = r + 1; m < p; ++m)
            sum -= L(m, r) * a[m];
        a[r] = sum / L(r, r);
    }
    // What remains of the energy after prediction. A result that is not positive means rounding
    // has spoiled the solution, so it is dropped.
    long double error = energy;
    for (std::int32_t k = 1; k <= p; ++k)
        error += a[k - 1] * at(0, k);
    if (!(error > 0.0L))
        return false;
    bool converted = false;
    // If the first conversion fails, the second try scales coefficient k by 0.98^k, so 0.98,
    // 0.9604 and so on, which pulls the filter towards stability. Lar is refilled because the
    // conversion works in place.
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
        // With a scale of 8, a value of 1.3 becomes 10.4, is sent as code 10 and is used as 1.25.
        // Codes change only from here on, after the last way to fail, so a failed analysis leaves
        // the previous set whole.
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

// Codes and residuals share the groups, and a group may run on into the next block. The decoder
// counts its groups the same way, so the order of calls here fixes the stream's layout.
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

// Bits enter above those already waiting, so the first ones written are the lowest. The bits of
// the argument above count must be 0, or they would mix with the next piece.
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

void TAccEncoder::WriteGroup()
{
    const std::int64_t m = GroupCount;
    const std::uint32_t* u = Group.data();
    // The limit for k = 15: a value below 65536 takes 15 low bits, at most one zero and the
    // closing one. If no width is cheaper, 15 stands.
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
        // Each value takes k low bits, u >> k zeros and a closing one. For 5, 9, 2, 8 the costs at
        // k = 0 to 3 are 28, 19, 17 and 18, so k = 2 wins; a tie keeps the smaller k.
        const std::int64_t cost = (k + 1) * m + static_cast<std::int64_t>(total);
        if (cost < best) {
            best = cost;
            bestK = k;
        }
    }
    PutBits(static_cast<std::uint32_t>(bestK), 4);
    const std::uint32_t mask = (1u << bestK) - 1u;
    for (std::int64_t i = 0; i < m; ++i) {
        const std::uint32_t zeros = u[i] >> bestK;
        // The piece must fit PutBits' 32 bits. With k = 2, u = 5 has low bits 01 and one zero, so
        // it goes out as the number 9 in 4 bits.
        if (static_cast<std::uint64_t>(zeros) + static_cast<std::uint64_t>(bestK) < 32) {
            // The k low bits, the zeros and the closing one in one piece.
            PutBits((u[i] & mask) | (1u << (static_cast<std::uint32_t>(bestK) + zeros)),
                    bestK + static_cast<std::int32_t>(zeros) + 1);
            continue;
        }
        PutBits(u[i] & mask, bestK);
        std::uint32_t left = zeros;
        // 40 zeros go out as 32 and then 8 with the closing one, the number 256 in 9 bits. At most
        // 31 are left after the loop, so the shift below stays valid.
        for (; left >= 32; left -= 32)
            PutBits(0, 32);
        PutBits(1u << left, static_cast<std::int32_t>(left) + 1);
    }
    GroupCount = 0;
}

} // namespace vk27
