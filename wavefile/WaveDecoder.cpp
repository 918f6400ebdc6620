/*
 * Turns a stream of grouped, variable-length codes back into 16-bit samples. Decode drives the
 * work: with an order above 0, StartBlock reads a block's filter codes, Values reads residuals in
 * pieces, and one of two filters undoes the prediction; with order 0 a one-sample predictor does
 * so inline. Numbers come from Value, which takes bits from an accumulator that Refill tops up
 * from the source. Filter history, bit position and block position carry over between calls, so
 * output may be asked for in pieces of any size.
 */
#include "spectral/LPC.h"
#include "wavefile/CodecKernel.h"
#include "wavefile/WaveCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace vk27 {

using namespace codec;

namespace {

/// Bytes the decoder asks its source for at a time.
constexpr std::size_t kReadBytes = 4096;
/// Residuals the decoder reads ahead of its filter.
constexpr std::int32_t kPieceValues = 512;
/// Valid codes stay within |L| <= log2(1999) < 11; larger ones come from corrupt streams.
constexpr float kMaxLar = 11.0f;

} // namespace

TAccDecoder::TAccDecoder(const TCodecParams& params, TSource source)
    : Params(params), Source(std::move(source)), Exact(params.Alpha == 1.0f)
{
    // Bad parameters or an absent source leave the decoder ended from the start, so Decode returns
    // 0. The order is still clamped below, which keeps the buffer sizes bounded in that case too.
    Ended = !ValidCodecParams(Params) || !Source;
    const auto p = static_cast<std::size_t>(std::clamp(Params.Order, 0, kMaxCodecOrder));
    Bytes.assign(kReadBytes, 0);
    Coefs.assign(p + 1, 0.0f);
    Coefs[0] = 1.0f;
    MakeExactPredictor(Coefs, static_cast<std::int32_t>(p), Predictor);
    // Only the history that the chosen filter reads is allocated. Writing starts at p, so the
    // first sample finds p zeros behind it, the same start as the encoder's zeroed W and D.
    if (Exact)
        WholeHistory.assign(p + 4096, 0);
    else
        History.assign(p + 4096, 0.0f);
    HistoryPos = p;
    Residuals.assign(static_cast<std::size_t>(kPieceValues), 0);
    Lar.assign(p + 1, 0.0f);
}

void TAccDecoder::Refill()
{
    while (AccBits <= 56) {
        if (ByteEnd - BytePos >= 8) {
            // Eight bytes at once; only the whole ones that fit are counted.
            std::uint64_t word = 0;
            // The first byte must land in the lowest bits, as in the bytewise path below, so this
            // load counts on a little-endian machine.
            std::memcpy(&word, Bytes.data() + BytePos, 8);
            Acc |= word << AccBits;
            // With 10 bits held, (63 - 10) >> 3 = 6 bytes are counted, which makes 58 bits; the
            // rest of the word is masked off and loaded again next time.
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
        // A result of 0 or less ends the data, and the source is not called again after that.
        const std::int64_t got = Source(Bytes.data(), static_cast<std::int64_t>(kReadBytes));
        BytePos = 0;
        ByteEnd = static_cast<std::size_t>(std::clamp<std::int64_t>(got, 0, kReadBytes));
        if (ByteEnd == 0)
            SourceDone = true;
    }
}

bool TAccDecoder::Value(std::int32_t& v)
{
    // 20 bits cover a group's 4-bit header, up to 15 low bits and one closing bit. Refill leaves
    // at least 56 bits unless the source has run dry, so a shortage in the tests below means the
    // end of the data.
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
    // The zeros may span several refills, so a whole accumulator of them is counted at a time. The
    // zero padding from the encoder's Finish holds no closing one, so it cannot turn into a value.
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
    // Two shifts, because t + 1 can be 64 when the accumulator is full, and a shift by 64 is
    // undefined.
    Acc >>= t;
    Acc >>= 1;
    AccBits -= t + 1;
    if (zeros > maxZeros)
        return false;
    // Undoes ZigZag. With K = 2, low bits 01 and one zero, u = 1 << 2 | 1 = 5, which is odd, so v
    // = -2 - 1 = -3; u = 6 would give 3.
    const std::uint32_t u = zeros << K | low;
    v = (u & 1u) != 0 ? -static_cast<std::int32_t>(u >> 1) - 1 : static_cast<std::int32_t>(u >> 1);
    --GroupLeft;
    return true;
}

std::int32_t TAccDecoder::Values(std::int32_t* v, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i)
        if (!Value(v[i])) {
            Ended = true;
            return i;
        }
    return n;
}

// Reads the p codes that open a block. The float division by scale and LarToLpc repeat what the
// encoder does to Used, because both sides must arrive at the same coefficients.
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
        // When the buffer is full, its last p values move to the front, so the filter finds its
        // history contiguous and the move is needed once per 4096 samples.
        if (HistoryPos == WholeHistory.size()) {
            std::copy(WholeHistory.end() - p, WholeHistory.end(), WholeHistory.begin());
            HistoryPos = static_cast<std::size_t>(p);
        }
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
                // The encoder added the prediction, so it is subtracted here. With all whole
                // coefficients 0 and prev = 100, predicted is -100, and v = 3 gives x = 103 and h
                // = 3.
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

// The encoder filters samples multiplied by Beta, a power of two; that factor cancels in the
// prediction and is left out here.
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
        // Stored before S changes: S still belongs to the previous sample, which makes this x[i] -
        // alpha * x[i - 1].
        History[HistoryPos++] = static_cast<float>(x) + S;
        S = -(alpha * static_cast<float>(x));
        out[i] = x;
    }
}

// Given a buffer, it returns fewer than n samples only when the data has ended, and later calls
// then return 0.
std::int32_t TAccDecoder::Decode(std::int16_t* out, std::int32_t n)
{
    if (Ended || out == nullptr)
        return 0;
    const std::int32_t p = Params.Order;
    const float alpha = Params.Alpha;
    const float beta = std::ldexp(4.0f, -Params.Res);
    const bool running = std::nearbyint(16384.0 * static_cast<double>(alpha)) == 16384.0;
    std::int32_t* v = Residuals.data();
    std::int32_t got = 0;
    while (got < n && !Ended) {
        if (p > 0 && BlockLeft == 0 && !StartBlock())
            break;
        // A piece must fit the residual buffer and stop at the block's end, where filter codes
        // follow instead of residuals.
        std::int32_t want = std::min(n - got, kPieceValues);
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
                // Each residual is the step from the previous sample: 5, -2, 4 from a start of 0
                // give 5, 3, 7.
                Running = Wrap16(static_cast<std::int64_t>(Running) + v[i]);
                x[i] = static_cast<std::int16_t>(Running);
            }
        } else {
            for (std::int32_t i = 0; i < count; ++i) {
                // With alpha 0.5 and a previous sample of 100, S / beta is -50, so v = 3 gives x =
                // 53.
                x[i] = Wrap16(static_cast<std::int64_t>(v[i]) - RoundClamped(S / beta));
                S = -(alpha * (beta * static_cast<float>(x[i])));
            }
        }
        got += count;
    }
    return got;
}

} // namespace vk27
