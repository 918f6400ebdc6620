// The engine of the spectrum slice: one frame of a channel windowed (Hamming or rectangular) or
// replaced by its all-pole predictor, transformed on 1024 points and accumulated as power, then
// averaged, turned into dB, band levels per kilohertz or a cepstrally smoothed curve.
#pragma once

#include "spectral/FFT.h"
#include "spectral/LPC.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vk27 {

class IWaveImg;

constexpr int kSpecExp = 10;
constexpr std::int32_t kSpecPoints = 1024;              // samples of one frame at most
constexpr std::int32_t kSpecBins = kSpecPoints / 2 + 1; // bins 0 ... 512
constexpr float kSpecFloorDb = -100.0f;
constexpr int kDctCount = 10;

/// A spectrum of kSpecBins values: linear power while accumulating, dB once shown.
using TSpectrum = std::array<float, kSpecBins>;
/// The power sums of the frames accumulated, in double: a long-term average over an hour adds
/// millions of frames.
using TPowerSums = std::array<double, kSpecBins>;

class TSpecCalc {
public:
    TSpecCalc();

    /// Zeroes bins 0 ... 512 of sums and the four totals.
    void ClearSums(TPowerSums& sums);

    /// Frame of n samples from first (1 ... 1024; anything else leaves no frame and false), the
    /// sample before it feeding the pre-emphasis x[k] - alpha x[k-1]. Samples outside the image
    /// count as 0; a channel range of 0 is taken as 1.
    bool HammingFrame(IWaveImg& image, std::int32_t n, std::int32_t first, double alpha);
    bool RectFrame(IWaveImg& image, std::int32_t n, std::int32_t first, double alpha);
    /// The predictor of order p (limited to 0 ... 256) of n samples from first, by the covariance
    /// method with the p samples before the frame, scaled by the inverse gain so that the
    /// transform gives |A/G|^2. The residual is E = c'(C + eps I)c with eps = r(0)/1000, so the
    /// prediction gain r(0)/E never exceeds 1000 (30 dB). False, no frame, for n outside 1 ... 1024.
    bool LpcFrame(IWaveImg& image, std::int32_t first, int order, std::int32_t n, double alpha);

    /// Transforms the prepared frame and adds its power to sums; adds the frame's power and
    /// measure to the totals.
    void AccumulateFrame(TPowerSums& sums);

    /// The sums divided by the frame count (the sums as they are without frames).
    void AverageSums(const TPowerSums& sums, TSpectrum& spectrum) const;
    /// 10 log10 of the mean frame power and of the mean measure; 0 without frames or when the mean
    /// is not positive.
    [[nodiscard]] double LevelDbOf() const;
    [[nodiscard]] double MeasureDbOf() const;
    [[nodiscard]] std::int32_t FrameCount() const { return Frames; }
    [[nodiscard]] double FramePower() const { return FramePowerValue; }
    [[nodiscard]] double FrameMeasure() const { return FrameMeasureValue; }
    /// The prepared frame (1024 values before AccumulateFrame).
    [[nodiscard]] std::span<const float> Frame() const { return {FrameBuf.data(), kSpecPoints}; }

private:
    /// Reads count samples from start into Samples, zeros outside the filled ones.
    void ReadSamples(IWaveImg& image, std::int64_t start, std::int32_t count);
    /// Reads and scales the frame of HammingFrame or RectFrame; the sum of its squares.
    double WindowFrame(IWaveImg& image, std::int32_t n, std::int32_t first, double alpha, bool hamming);
    double PowerOf(std::int32_t n, std::int32_t offset, double range) const;

    TFFTPlan Plan;
    std::vector<float> FrameBuf; // 1024 reals, then 513 interleaved bins after the transform
    std::vector<float> Samples;
    std::vector<double> Work;
    std::vector<double> Coefs;
    TLpcWork Lpc;
    double FramePowerValue = 0.0;
    double FrameMeasureValue = 0.0;
    double PowerTotal = 0.0;
    double MeasureTotal = 0.0;
    std::int32_t Frames = 0;
};

/// Each bin P becomes 10 sign log10 P for P > 0, else -100, and at least -100. sign is +1 for FFT
/// spectra, -1 for the LPC envelope.
void ToDb(TSpectrum& spectrum, int sign);

/// Band levels per kilohertz of the linear average of frames of frameLen samples at sampling
/// rate fsHz: bands end at 1, 2, 3 ... kHz (the last at the Nyquist frequency when the next edge
/// would pass it by less than 0.5 kHz). The bins below 100 Hz (and bin 0) enter no band. Every
/// bin of a band is set to its level, the rest to -100. Returns the levels of all bands.
std::vector<float> BandLevels(TSpectrum& spectrum, std::int32_t frameLen, double fsHz);

/// Average dB (element 0) and the cosine coefficients 1 ... 10 of the dB spectrum up to a quarter
/// of the sampling rate (bins 0 ... 255).
[[nodiscard]] std::array<float, kDctCount + 1> DctCoefs(const TSpectrum& spectrum);
/// Replaces bins 0 ... 255 by the curve of the coefficients, the rest by the average.
void DctCurve(TSpectrum& spectrum, const std::array<float, kDctCount + 1>& dct);

} // namespace vk27
