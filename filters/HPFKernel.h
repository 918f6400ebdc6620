// The arithmetic of the zero-phase high-pass: a windowed moving average, kept as a running mean
// and three rotating pairs so that the cost per sample does not depend on the window length.
#pragma once

#include <cstdint>

namespace vk27 {

/// Low-pass kernel h[k] = (1 + 2 sum_j g_j cos(2 pi j k / N)) / N, k = -b..b, N = 2b + 1,
/// subtracted from the centre sample. Works on a buffer that holds b + 1 samples of history
/// before output 0 and b samples of look-ahead after the last output.
class THPFKernel {
public:
    static constexpr std::int32_t kMaxHalfWidth = 2048;
    /// At b = 1 (N = 3) the third cosine term has the window's own period and adds to the mean:
    /// the kernel no longer sums to 1 and the difference passes DC, so it is no high-pass.
    /// Cutoffs above two thirds of the sample rate would land there.
    static constexpr std::int32_t kMinHalfWidth = 2;

    /// The half-width b nearest to windowMs / (2 dtMs), clamped to kMinHalfWidth..kMaxHalfWidth
    /// (also for a zero, negative or non-finite ratio).
    [[nodiscard]] static std::int32_t HalfWidthFor(double windowMs, double dtMs);

    /// Sets the half-width (clamped as above), clears the running sums and arms the warm-up.
    void Design(std::int32_t halfWidth);
    [[nodiscard]] std::int32_t HalfWidth() const { return B; }

    /// Writes out[0..outLast], output i centred on in[i + b + 1]; in[0..last] must reach
    /// in[outLast + 2b + 1] (outLast is lowered to fit). The first call after Design first fills
    /// the sums from in[b + 1..2b]; later calls continue where the previous one stopped, the
    /// caller having moved the last 2b + 1 samples to the front.
    template <class TOut>
    void Process(const float* in, std::int32_t last, TOut* out, std::int32_t outLast);

private:
    std::int32_t B = kMinHalfWidth;
    std::int32_t StartIndex = -kMinHalfWidth;
    double InvN = 0.0;
    double Mean = 0.0;
    double C[3] = {};
    double S[3] = {};
    double A[3] = {};
    double Bs[3] = {};
    double Cos[3] = {};
    double Sin[3] = {};
};

} // namespace vk27
