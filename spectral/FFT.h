#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vk27 {

/// One complex value as the twiddle tables and spectra store it: (real, imaginary) in 32-bit floats.
struct TComplexF {
    float Re = 0.0f;
    float Im = 0.0f;
};

/// The largest twiddle exponent: a table for 13 holds 4096 entries and serves complex transforms of
/// up to 4096 points and real transforms of up to 8192 (LPC frames are at most 4096 samples).
constexpr int kMaxTwiddleExp = 13;
constexpr int kMaxTwiddleCount = 1 << (kMaxTwiddleExp - 1);

/// 2^n as a 32-bit integer: 1 for n <= 0; n above 30 is taken as 30.
[[nodiscard]] std::int32_t Pow2(int n);

/// Fills table[k] = e^(-2 pi i k / 2^t) = (cos(pi k / M), -sin(pi k / M)), k = 0 ... M - 1 with
/// M = 2^(t-1). One table for the largest t serves every smaller transform. False (table untouched)
/// when t is outside 1 ... kMaxTwiddleExp or the table holds fewer than M entries.
[[nodiscard]] bool MakeTwiddles(std::span<TComplexF> table, int t);

/// In-place forward, unscaled transform of 2^n complex values stored interleaved (re, im) in
/// data[0 ... 2^(n+1) - 1], using a twiddle table made for exponent t (n + 1 <= t). False (data
/// untouched) when n is outside 0 ... kMaxTwiddleExp - 1, t does not fit, or a span is too short.
[[nodiscard]] bool ComplexFFT(std::span<float> data, std::span<const TComplexF> twiddles, int n, int t);

/// In-place forward transform of 2^a real values data[0 ... 2^a - 1] (a >= 2, a <= t). The result
/// is 2^(a-1) + 1 complex bins, interleaved, in data[0 ... 2^a + 1] (bin 2^(a-1) occupies the pair
/// after the input, so data must hold 2^a + 2 floats): bin k = 2 * sum x[n] e^(-2 pi i k n / 2^a),
/// twice the discrete Fourier transform. Bins 0 and 2^(a-1) have imaginary part 0. False (data
/// untouched) when a or t is out of range or a span is too short.
[[nodiscard]] bool RealFFT(std::span<float> data, std::span<const TComplexF> twiddles, int a, int t);

/// The same transforms with everything that depends only on the size made beforehand: the twiddle
/// table for exponent t, each stage's twiddles laid out contiguously and the exchanges of the bit
/// reversal. Results are bit for bit those of ComplexFFT and RealFFT with the plan's table. Built
/// once (it allocates), then shared read-only by any number of threads.
class TFFTPlan {
public:
    /// t is limited to 1 ... kMaxTwiddleExp.
    explicit TFFTPlan(int t);

    [[nodiscard]] int TwiddleExp() const { return Exp; }
    [[nodiscard]] std::span<const TComplexF> Twiddles() const { return Table; }

    /// As ComplexFFT(data, Twiddles(), n, TwiddleExp()).
    [[nodiscard]] bool ComplexFFT(std::span<float> data, int n) const;
    /// As RealFFT(data, Twiddles(), a, TwiddleExp()).
    [[nodiscard]] bool RealFFT(std::span<float> data, int a) const;

private:
    struct TSwap {
        std::int32_t I, J;
    };
    int Exp;
    std::vector<TComplexF> Table;
    std::vector<float> StageRe, StageIm; // stage s at offset 2^s - 1
    std::vector<TSwap> Swaps;            // for size 2^n from SwapStart[n]
    std::vector<std::int32_t> SwapStart;
    std::vector<std::int32_t> Reverse; // bit reversal of TwiddleExp - 1 bits
};

} // namespace vk27
