// The compressed wave codec: low bits below the converter's resolution dropped, each sample
// predicted by a pre-emphasis filter and a block-wise linear predictor sent as quantised
// base-2 log area ratios, and the residuals Rice-coded in groups with a parameter chosen
// per group. Encoder and decoder agree bit for bit; residuals are taken modulo 2^16 on both
// sides, so every input comes back exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vk27 {

/// The parameters a compressed header carries.
struct TCodecParams {
    std::int32_t Group = 64;        ///< G: values per Rice parameter
    std::int32_t Order = 12;        ///< P: prediction coefficients
    std::int32_t Block = 1024;      ///< N: samples per block
    float Alpha = 1.0f;             ///< pre-emphasis
    std::int32_t Log2AreaScale = 8; ///< S: code steps per unit of log2 area ratio
    std::int32_t Res = 15;          ///< bits kept per sample
};

inline constexpr std::int32_t kMaxCodecOrder = 64;

/// Whether a decoder may run on params: G > 0, 0 <= P <= 64, N > 0, S > 0, RES 1..15.
[[nodiscard]] bool ValidCodecParams(const TCodecParams& params);

/// Bits dropped for a converter of resolution bits (0: unknown): max(0, 15 - bits).
[[nodiscard]] std::int32_t DroppedBits(std::int32_t resolutionBits);

/// A predictor's coefficients a1 ... aP as whole numbers A_k = a_k * 2^Shift, usable when
/// every sum of A_k times a history of 17-bit values, and the previous sample scaled by 2^Shift,
/// stays below 2^62: then the extended-precision sums of the filter are exact whatever their
/// order, and whole-number sums give the same results bit for bit.
struct TExactPredictor {
    bool Usable = false;
    std::int32_t Shift = 0;
    std::vector<std::int64_t> Whole; // A_P ... A_1: oldest history value first
};

/// Streaming encoder: samples in (already reduced to RES bits), 16-bit words out.
class TAccEncoder {
public:
    explicit TAccEncoder(const TCodecParams& params);

    /// Encodes n samples; words completed so far are appended to Words().
    void Encode(const std::int16_t* x, std::int32_t n);
    /// Encodes the partial block and group and pads the last word with zero bits.
    void Finish();
    /// The words made so far; the caller may take them and clear the vector.
    std::vector<std::uint16_t>& Words() { return Out; }

private:
    void EncodeBlock();
    void Filter(std::int32_t n);
    bool Analyse(std::int32_t n);
    void FirstCovarianceRow(std::int32_t n);
    void PutValues(const std::int32_t* v, std::int32_t n);
    void WriteGroup();
    void PutBits(std::uint32_t bits, std::int32_t count);

    TCodecParams Params;
    float Beta;
    bool Exact;                        // alpha 1: every w is beta times a whole number, D
    std::vector<std::int16_t> Pending; // the block being gathered
    std::int32_t PendingCount = 0;
    std::vector<float> W;                // P history values, then the block's w
    std::vector<std::int32_t> D;         // w / beta alongside W, exact pre-emphasis only
    std::vector<double> DWide;           // D as doubles for the vector sums
    std::vector<float> Coefs;            // a0 ... aP
    TExactPredictor Predictor;           // Coefs as whole numbers, when exact
    std::vector<std::int32_t> Codes;     // q1 ... qP
    std::vector<std::int32_t> Residuals; // of the block
    std::vector<std::uint32_t> Group;    // zigzagged values of the pending group
    std::int32_t GroupCount = 0;
    float YPrev = 0.0f;
    std::int16_t XPrev = 0;
    std::uint64_t BitBuffer = 0;
    std::int32_t BitCount = 0;
    std::vector<std::uint16_t> Out;
    std::vector<long double> Phi; // (P + 1) x (P + 1)
    std::vector<long double> Chol, Solution;
    std::vector<float> Lar, Used;
};

/// Streaming decoder over a word source. Corrupt or truncated streams end cleanly: Decode
/// then returns fewer samples, and 0 from then on.
class TAccDecoder {
public:
    /// Up to count bytes into buffer; returns the bytes given (0 at the end).
    using TSource = std::function<std::int64_t(std::uint8_t* buffer, std::int64_t count)>;

    TAccDecoder(const TCodecParams& params, TSource source);

    /// Up to n samples (RES bits, not shifted back) into out; fewer only where the stream ends.
    std::int32_t Decode(std::int16_t* out, std::int32_t n);

private:
    void Refill();
    bool Value(std::int32_t& v);
    std::int32_t Values(std::int32_t* v, std::int32_t n);
    bool StartBlock();
    void FilterExact(const std::int32_t* v, std::int16_t* out, std::int32_t n);
    void FilterGeneral(const std::int32_t* v, std::int16_t* out, std::int32_t n);

    TCodecParams Params;
    TSource Source;
    std::vector<std::uint8_t> Bytes; // read from the source; BytePos .. ByteEnd unread
    std::size_t BytePos = 0;
    std::size_t ByteEnd = 0;
    bool SourceDone = false;
    std::uint64_t Acc = 0;
    std::int32_t AccBits = 0;
    bool Ended = false;
    std::int32_t GroupLeft = 0;
    std::int32_t K = 0;
    std::int32_t BlockLeft = 0;
    bool Exact;                             // alpha 1: the history is whole numbers
    std::vector<float> Coefs;               // a0 ... aP
    TExactPredictor Predictor;              // Coefs as whole numbers, when exact
    std::vector<float> History;             // p zeros, then h as it is made (alpha other than 1)
    std::vector<std::int32_t> WholeHistory; // the same, exact pre-emphasis
    std::size_t HistoryPos = 0;
    std::vector<std::int32_t> Residuals;
    std::vector<float> Lar;
    float S = 0.0f;
    std::int16_t XPrev = 0;
    std::int32_t Running = 0;
};

} // namespace vk27
