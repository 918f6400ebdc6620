// The running RMS level of a channel: for every sample the (optionally windowed) mean of the
// squared samples in a centred window, as a linear RMS value or in dB relative to the range.
#pragma once

#include "filters/SISOFilt.h"

#include <cstdint>

namespace vk27 {

/// The longest window in samples: its b + 1 samples of history and b of look-ahead must fit
/// the non-causal buffer beside one block of input.
inline constexpr std::int32_t kRmsMaxWindowSamples = 6143;

/// The longest window in ms for sample interval dtMs: 6143 dt truncated to whole microseconds.
[[nodiscard]] double RmsWindowLimitMs(double dtMs);

/// windowMs limited as Configure limits it: cut to RmsWindowLimitMs when nearest(windowMs / dt)
/// passes 6143 samples, unchanged otherwise.
[[nodiscard]] double LimitRmsWindowMs(double windowMs, double dtMs);

/// The mean squares of the running window: y[n] = sum over k = -b..b of win(k) x[n + k]^2, with
/// win(k) = 1 / N (rectangular) or the three-term cosine window G (0.3974 + 0.4968 cos(2 pi k /
/// (N - 1)) + 0.1058 cos(4 pi k / (N - 1))), both summing to 1, N = 2b + 1. A running sum and two
/// rotating pairs make the cost per sample the same for every window length.
class TRmsKernel {
public:
    static constexpr std::int32_t kMaxHalfWidth = (kRmsMaxWindowSamples - 1) / 2;

    /// halfWidth clamped to 1..kMaxHalfWidth; the sums start at 0 and the warm-up is armed.
    void Design(std::int32_t halfWidth, bool windowed);
    [[nodiscard]] std::int32_t HalfWidth() const { return B; }

    /// Writes out[0..outLast] = y, output i centred on in[i + b + 1]; in[0..last] must reach
    /// in[outLast + 2b + 1] (outLast is lowered to fit). The first call after Design fills the
    /// sums from in[b + 1..2b]; later calls continue where the previous one stopped, the caller
    /// having moved the last 2b + 1 samples to the front.
    void MeanSquares(const float* in, std::int32_t last, std::int32_t outLast, double* out);

private:
    friend class TRMS;
    /// MeanSquares handing each y to emit(i, y) instead.
    template <class TEmit>
    void Process(const float* in, std::int32_t last, std::int32_t outLast, TEmit emit);
    template <bool kWindowed, class TEmit>
    void Run(const float* in, std::int32_t outLast, TEmit& emit);

    bool Windowed = false;
    std::int32_t B = 1;
    std::int32_t StartIndex = -1;
    double Sum = 0.0;
    // Pair j (terms 1 and 2): real and imaginary part, the rotation by theta_j = 2 pi j / (N - 1),
    // the coefficients of an entering (k = +b) and a leaving (k = -b - 1) sample.
    double Re[2] = {};
    double Im[2] = {};
    double RotCos[2] = {};
    double RotSin[2] = {};
    double EnterCos[2] = {};
    double EnterSin[2] = {};
    double LeaveCos[2] = {};
    double LeaveSin[2] = {};
    double W0 = 1.0 / 3.0;
    double W[2] = {};
};

/// The running RMS level: sqrt(y) of TRmsKernel, or in dB 20 log10(4 sqrt(y) / range) + the dB
/// reference; y <= 0 gives 0, or -100 dB. Samples outside the signal count as 0.
class TRMS : public SISONonCausal {
public:
    /// hamming: the three-term cosine window instead of the rectangular one.
    TRMS(bool dbMode, float dbRef, bool hamming, double windowMs);

    /// The source's description with offset 0 (the trace is a level, whatever the source's
    /// zero); in dB mode units "dB", 15 bits, range 200 and the name "dB" ("dB cal" with a
    /// reference), otherwise the name "RMS".
    void GetDescriptor(IWaveDescriptorC** descriptor) override;
    /// Takes the range (0 is taken as 1) and the sample interval: the window limit, b and the
    /// kernel.
    void Configure(IWaveDescriptorC* descriptor) override;
    void Process(const float* buffer, std::int32_t last, float* destination, std::int32_t outLast) override;

    /// The level of a mean square y.
    [[nodiscard]] float Level(double y) const;

    [[nodiscard]] std::int32_t GetHalfWidth() const { return Kernel.HalfWidth(); }
    [[nodiscard]] double GetWindowMs() const { return WindowMs; }

private:
    double WindowMs;
    float DbRef;
    bool DbMode;
    std::int32_t TermCount; // 0 rectangular, 2 the cosine window
    TRmsKernel Kernel;
    double DbScale = 16.0;  // 16 / range^2
    double LogFactor = 0.0; // 10 / ln 10
};

/// The half-width b of a window of windowMs at dtMs: nearest(windowMs / (2 dt)) after the window
/// limit, 1..TRmsKernel::kMaxHalfWidth.
[[nodiscard]] std::int32_t RmsHalfWidth(double windowMs, double dtMs);

} // namespace vk27
