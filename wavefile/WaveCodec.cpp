#include "wavefile/WaveCodec.h"

#include "spectral/LPC.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace vk27 {
namespace {

/// Bytes the decoder reads from its source at a time.
constexpr std::int64_t kReadBytes = 4096;
/// A prediction this large comes only from a hostile stream; clamped before it is converted.
constexpr long double kMaxPrediction = 1099511627776.0L; // 2^40
/// Valid codes stay within |L| <= log2(1999) < 11; larger ones come from corrupt streams.
constexpr float kMaxLar = 11.0f;

std::int16_t Wrap16(std::int64_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu));
}

std::int64_t RoundClamped(long double value)
{
    if (!(value == value))
        return 0;
    return static_cast<std::int64_t>(std::nearbyint(std::clamp(value, -kMaxPrediction, kMaxPrediction)));
}

std::uint32_t ZigZag(std::int32_t v)
{
    return v >= 0 ? static_cast<std::uint32_t>(v) * 2u
                  : static_cast<std::uint32_t>(-static_cast<std::int64_t>(v)) * 2u - 1u;
}

} // namespace

bool ValidCodecParams(const TCodecParams& params)
{
    return params.Group > 0 && params.Order >= 0 && params.Order <= kMaxCodecOrder && params.Block > 0 &&
           params.Log2AreaScale > 0 && params.Res >= 1 && params.Res <= 15 && std::isfinite(params.Alpha);
}

std::int32_t DroppedBits(std::int32_t resolutionBits)
{
    return resolutionBits >= 1 ? std::max(0, 15 - resolutionBits) : 0;
}

TAccEncoder::TAccEncoder(const TCodecParams& params)
    : Params(params), Beta(std::ldexp(4.0f, -std::clamp(params.Res, 1, 15)))
{
    Params.Order = std::clamp(Params.Order, 0, kMaxCodecOrder);
    Params.Block = std::max(Params.Block, 1);
    Params.Group = std::max(Params.Group, 1);
    Params.Log2AreaScale = std::max(Params.Log2AreaScale, 1);
    const auto p = static_cast<std::size_t>(Params.Order);
    Pending.reserve(static_cast<std::size_t>(Params.Block));
    W.assign(p + static_cast<std::size_t>(Params.Block), 0.0f);
    Coefs.assign(p + 1, 0.0f);
    Coefs[0] = 1.0f;
    Codes.assign(p, 0);
    GroupValues.reserve(static_cast<std::size_t>(Params.Group));
    Phi.assign((p + 1) * (p + 1), 0.0L);
}

void TAccEncoder::Encode(const std::int16_t* x, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) {
        Pending.push_back(x[i]);
        if (static_cast<std::int32_t>(Pending.size()) == Params.Block)
            EncodeBlock();
    }
}

void TAccEncoder::Finish()
{
    EncodeBlock();
    if (!GroupValues.empty())
        WriteGroup();
    if (BitCount > 0)
        Out.push_back(static_cast<std::uint16_t>(BitBuffer & 0xFFFFu));
    BitBuffer = 0;
    BitCount = 0;
}

void TAccEncoder::EncodeBlock()
{
    const auto n = static_cast<std::int32_t>(Pending.size());
    if (n == 0)
        return;
    const std::int32_t p = Params.Order;
    const float alpha = Params.Alpha;
    if (p == 0) {
        for (const std::int16_t x : Pending) {
            const float y = Beta * static_cast<float>(x);
            const float predicted = alpha * YPrev / Beta;
            PutValue(
                Wrap16(static_cast<std::int64_t>(x) - static_cast<std::int64_t>(std::nearbyint(predicted))));
            YPrev = y;
        }
        Pending.clear();
        return;
    }
    float* w = W.data() + p; // w[-p .. -1] from the previous block
    float yPrev = YPrev;
    for (std::int32_t i = 0; i < n; ++i) {
        const float y = Beta * static_cast<float>(Pending[static_cast<std::size_t>(i)]);
        w[i] = y - alpha * yPrev;
        yPrev = y;
    }
    if (n >= Params.Block / 2)
        Analyse(n); // a block that cannot be analysed keeps the previous codes
    for (const std::int32_t code : Codes)
        PutValue(code);
    yPrev = YPrev;
    for (std::int32_t i = 0; i < n; ++i) {
        long double sum = 0.0L;
        for (std::int32_t k = 1; k <= p; ++k)
            sum += static_cast<long double>(Coefs[static_cast<std::size_t>(k)]) * w[i - k];
        const float ay = alpha * yPrev;
        const std::int64_t predicted = RoundClamped((sum - static_cast<long double>(ay)) / Beta);
        const std::int16_t x = Pending[static_cast<std::size_t>(i)];
        PutValue(Wrap16(static_cast<std::int64_t>(x) + predicted));
        yPrev = Beta * static_cast<float>(x);
    }
    YPrev = yPrev;
    std::copy(w + n - p, w + n, W.begin());
    Pending.clear();
}

bool TAccEncoder::Analyse(std::int32_t n)
{
    const std::int32_t p = Params.Order;
    const auto dim = static_cast<std::size_t>(p + 1);
    const float* w = W.data() + p;
    const auto at = [&](std::int32_t j, std::int32_t k) -> long double& {
        return Phi[static_cast<std::size_t>(j) * dim + static_cast<std::size_t>(k)];
    };
    for (std::int32_t k = 0; k <= p; ++k) {
        long double sum = 0.0L;
        for (std::int32_t i = 0; i < n; ++i)
            sum += static_cast<long double>(w[i]) * w[i - k];
        at(0, k) = at(k, 0) = sum;
    }
    for (std::int32_t j = 0; j < p; ++j)
        for (std::int32_t k = j; k < p; ++k) {
            const long double next = at(j, k) + static_cast<long double>(w[-1 - j]) * w[-1 - k] -
                                     static_cast<long double>(w[n - 1 - j]) * w[n - 1 - k];
            at(j + 1, k + 1) = at(k + 1, j + 1) = next;
        }
    constexpr long double kLift = 1.0L + 1e-6L;
    const long double energy = at(0, 0) * kLift;
    if (!(energy > 0.0L))
        return false;
    // Cholesky of the lifted system, then the two triangular solves.
    std::vector<long double> l(static_cast<std::size_t>(p) * static_cast<std::size_t>(p), 0.0L);
    std::vector<long double> a(static_cast<std::size_t>(p), 0.0L);
    const auto L = [&](std::int32_t r, std::int32_t c) -> long double& {
        return l[static_cast<std::size_t>(r) * static_cast<std::size_t>(p) + static_cast<std::size_t>(c)];
    };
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
    for (std::int32_t r = 0; r < p; ++r) {
        long double sum = -at(r + 1, 0);
        for (std::int32_t m = 0; m < r; ++m)
            sum -= L(r, m) * a[static_cast<std::size_t>(m)];
        a[static_cast<std::size_t>(r)] = sum / L(r, r);
    }
    for (std::int32_t r = p - 1; r >= 0; --r) {
        long double sum = a[static_cast<std::size_t>(r)];
        for (std::int32_t m = r + 1; m < p; ++m)
            sum -= L(m, r) * a[static_cast<std::size_t>(m)];
        a[static_cast<std::size_t>(r)] = sum / L(r, r);
    }
    long double error = energy;
    for (std::int32_t k = 1; k <= p; ++k)
        error += a[static_cast<std::size_t>(k - 1)] * at(0, k);
    if (!(error > 0.0L))
        return false;
    std::vector<float> lar(dim, 0.0f);
    bool converted = false;
    for (int attempt = 0; attempt < 2 && !converted; ++attempt) {
        lar[0] = 1.0f;
        long double widen = 1.0L;
        for (std::int32_t k = 1; k <= p; ++k) {
            widen *= attempt == 0 ? 1.0L : 0.98L;
            lar[static_cast<std::size_t>(k)] = static_cast<float>(a[static_cast<std::size_t>(k - 1)] * widen);
        }
        converted = LpcToLar<float>(std::span<float>(lar), p);
    }
    if (!converted)
        return false;
    const auto scale = static_cast<float>(Params.Log2AreaScale);
    std::vector<float> used(dim, 0.0f);
    for (std::int32_t k = 1; k <= p; ++k) {
        const auto code = static_cast<std::int32_t>(std::nearbyint(scale * lar[static_cast<std::size_t>(k)]));
        Codes[static_cast<std::size_t>(k - 1)] = code;
        used[static_cast<std::size_t>(k)] = static_cast<float>(code) / scale;
    }
    // The coefficients the decoder will derive from the codes.
    (void)LarToLpc<float>(std::span<float>(used), p);
    Coefs = used;
    return true;
}

void TAccEncoder::PutValue(std::int32_t v)
{
    GroupValues.push_back(v);
    if (static_cast<std::int32_t>(GroupValues.size()) == Params.Group)
        WriteGroup();
}

void TAccEncoder::PutBits(std::uint32_t bits, std::int32_t count)
{
    BitBuffer |= (bits & ((1u << count) - 1u)) << BitCount;
    BitCount += count;
    while (BitCount >= 16) {
        Out.push_back(static_cast<std::uint16_t>(BitBuffer & 0xFFFFu));
        BitBuffer >>= 16;
        BitCount -= 16;
    }
}

void TAccEncoder::WriteGroup()
{
    const auto m = static_cast<std::int64_t>(GroupValues.size());
    std::int64_t best = 17 * m;
    std::int32_t bestK = 15;
    for (std::int32_t k = 0; k <= 15; ++k) {
        std::int64_t cost = (k + 1) * m;
        for (const std::int32_t v : GroupValues)
            cost += ZigZag(v) >> k;
        if (cost < best) {
            best = cost;
            bestK = k;
        }
    }
    PutBits(static_cast<std::uint32_t>(bestK), 4);
    for (const std::int32_t v : GroupValues) {
        const std::uint32_t u = ZigZag(v);
        if (bestK > 0)
            PutBits(u, bestK);
        for (std::uint32_t zeros = u >> bestK; zeros > 0;) {
            const std::uint32_t run = std::min<std::uint32_t>(zeros, 16);
            PutBits(0, static_cast<std::int32_t>(run));
            zeros -= run;
        }
        PutBits(1, 1);
    }
    GroupValues.clear();
}

TAccDecoder::TAccDecoder(const TCodecParams& params, TSource source)
    : Params(params), Source(std::move(source))
{
    Ended = !ValidCodecParams(Params) || !Source;
    const auto p = static_cast<std::size_t>(std::clamp(Params.Order, 0, kMaxCodecOrder));
    Coefs.assign(p + 1, 0.0f);
    Coefs[0] = 1.0f;
    History.assign(p + 4096, 0.0f);
    HistoryPos = p;
}

bool TAccDecoder::Ensure(std::int32_t count)
{
    while (AccBits < count) {
        if (BytePos >= Bytes.size()) {
            Bytes.resize(static_cast<std::size_t>(kReadBytes));
            const std::int64_t got = Ended ? 0 : Source(Bytes.data(), kReadBytes);
            Bytes.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(got, 0, kReadBytes)));
            BytePos = 0;
            if (Bytes.empty()) {
                Ended = true;
                return false;
            }
        }
        Acc |= static_cast<std::uint64_t>(Bytes[BytePos++]) << AccBits;
        AccBits += 8;
    }
    return true;
}

bool TAccDecoder::Bits(std::int32_t count, std::uint32_t& value)
{
    if (!Ensure(count))
        return false;
    value = static_cast<std::uint32_t>(Acc & ((std::uint64_t{1} << count) - 1u));
    Acc >>= count;
    AccBits -= count;
    return true;
}

bool TAccDecoder::Value(std::int32_t& v)
{
    std::uint32_t bits = 0;
    if (GroupLeft == 0) {
        if (!Bits(4, bits))
            return false;
        K = static_cast<std::int32_t>(bits);
        GroupLeft = Params.Group;
    }
    std::uint32_t low = 0;
    if (!Bits(K, low))
        return false;
    // A run longer than any 16-bit value needs is no code: the data ends there.
    const std::uint32_t maxZeros = 65535u >> K;
    std::uint32_t zeros = 0;
    for (;;) {
        if (!Ensure(1))
            return false;
        if (Acc == 0) {
            zeros += static_cast<std::uint32_t>(AccBits); // bits above AccBits are always 0
            AccBits = 0;
        } else {
            const auto t = static_cast<std::int32_t>(__builtin_ctzll(Acc));
            zeros += static_cast<std::uint32_t>(t);
            Acc >>= t + 1;
            AccBits -= t + 1;
            if (zeros <= maxZeros)
                break;
        }
        if (zeros > maxZeros) {
            Ended = true;
            return false;
        }
    }
    const std::uint32_t u = zeros << K | low;
    v = (u & 1u) != 0 ? -static_cast<std::int32_t>(u >> 1) - 1 : static_cast<std::int32_t>(u >> 1);
    --GroupLeft;
    return true;
}

bool TAccDecoder::StartBlock()
{
    const std::int32_t p = Params.Order;
    std::vector<float> lar(static_cast<std::size_t>(p) + 1, 0.0f);
    const auto scale = static_cast<float>(Params.Log2AreaScale);
    for (std::int32_t k = 1; k <= p; ++k) {
        std::int32_t code = 0;
        if (!Value(code))
            return false;
        lar[static_cast<std::size_t>(k)] = std::clamp(static_cast<float>(code) / scale, -kMaxLar, kMaxLar);
    }
    (void)LarToLpc<float>(std::span<float>(lar), p);
    Coefs = lar;
    BlockLeft = Params.Block;
    return true;
}

std::int32_t TAccDecoder::Decode(std::int16_t* out, std::int32_t n)
{
    if (Ended || out == nullptr)
        return 0;
    const std::int32_t p = Params.Order;
    const float alpha = Params.Alpha;
    const float beta = std::ldexp(4.0f, -Params.Res);
    const bool running = std::nearbyint(16384.0 * static_cast<double>(alpha)) == 16384.0;
    std::int32_t got = 0;
    while (got < n) {
        if (p > 0 && BlockLeft == 0 && !StartBlock())
            break;
        std::int32_t v = 0;
        if (!Value(v))
            break;
        std::int16_t x = 0;
        if (p == 0) {
            if (running) {
                Running = Wrap16(static_cast<std::int64_t>(Running) + v);
                x = static_cast<std::int16_t>(Running);
            } else {
                x = Wrap16(static_cast<std::int64_t>(v) - RoundClamped(S / beta));
                S = -(alpha * (beta * static_cast<float>(x)));
            }
        } else {
            // History holds h[-p .. -1] just before the write position.
            if (HistoryPos == History.size()) {
                std::copy(History.end() - p, History.end(), History.begin());
                HistoryPos = static_cast<std::size_t>(p);
            }
            const float* h = History.data() + HistoryPos;
            long double sum = 0.0L;
            for (std::int32_t k = 1; k <= p; ++k)
                sum += static_cast<long double>(Coefs[static_cast<std::size_t>(k)]) * h[-k];
            x = Wrap16(static_cast<std::int64_t>(v) - RoundClamped(sum + S));
            History[HistoryPos++] = static_cast<float>(x) + S;
            S = -(alpha * static_cast<float>(x));
            --BlockLeft;
        }
        out[got++] = x;
    }
    return got;
}

} // namespace vk27
