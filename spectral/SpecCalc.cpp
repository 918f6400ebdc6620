/*
 * Builds averaged power spectra frame by frame and derives levels, bands and cosine coefficients
 * from a spectrum. A run starts with ClearSums; then HammingFrame, RectFrame or LpcFrame fills
 * FrameBuf and the two frame values, and AccumulateFrame transforms the buffer and adds all three
 * to the totals. AccumulateFrame belongs only after a frame call that returned true. AverageSums,
 * LevelDbOf and MeasureDbOf divide by the shared frame count, so the caller's sums and the
 * object's totals must be cleared together.
 */
#include "spectral/SpecCalc.h"

#include "wave/WaveDef.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vk27 {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRidge = 1e-3; // the covariance solver's r(0)/1000

bool UsableLength(std::int32_t n)
{
    return n >= 1 && n <= kSpecPoints;
}

/// The channel's range, 1 when it is 0 or unusable, so that no frame divides by it.
double RangeOf(IWaveImg& image)
{
    const double r = image.GetRange();
    return std::isfinite(r) && r > 0.0 ? r : 1.0;
}

/// Sum of the Hamming window's squares over n samples relative to its gain, the normaliser of
/// the window power and of the band levels.
double HammingNorm(std::int32_t n)
{
    // 0.3974 is 0.54^2 + 0.46^2 / 2, the mean square over the n - 1 steps of the period; 0.0064 is
    // 0.08^2, the remaining end point.
    return 0.3974 * (n - 1) + 0.0064;
}
double HammingGain(std::int32_t n)
{
    // The sum of the window itself: 0.54 (n - 1) plus the end point 0.08. For n = 1 it is 0.08, so
    // it stays above 0 for usable lengths.
    return 0.54 * n - 0.46;
}

} // namespace

TSpecCalc::TSpecCalc()
    : Plan(kSpecExp), FrameBuf(kSpecPoints + 2, 0.0f),
      Samples(static_cast<std::size_t>(kSpecPoints) + kMaxLpcOrder + 1, 0.0f),
      Work(static_cast<std::size_t>(kSpecPoints) + kMaxLpcOrder, 0.0), Coefs(kMaxLpcOrder + 1, 0.0),
      Lpc(kMaxLpcOrder)
{
}

void TSpecCalc::ClearSums(TPowerSums& sums)
{
    sums.fill(0.0);
    PowerTotal = MeasureTotal = 0.0;
    FramePowerValue = FrameMeasureValue = 0.0;
    Frames = 0;
}

// Positions outside the filled part read as 0. With start -1 and count 5 in a long recording, lo
// is 0 and hi is 3: x[0] stays 0 and four values go to x[1] onwards. The 64-bit positions keep the
// sums from overflowing near the ends of the 32-bit range.
void TSpecCalc::ReadSamples(IWaveImg& image, std::int64_t start, std::int32_t count)
{
    float* x = Samples.data();
    std::fill_n(x, count, 0.0f);
    const std::int64_t filled = std::max(0, image.GetFilled());
    const std::int64_t lo = std::max<std::int64_t>(start, 0);
    const std::int64_t hi = std::min<std::int64_t>(start + count - 1, filled - 1);
    if (lo <= hi)
        image.ReadValues(x + (lo - start), static_cast<std::int32_t>(lo),
                         static_cast<std::int32_t>(hi - lo + 1));
}

// The offset skips the history before the frame. An rms of a quarter of the range gives 1, which
// is 0 dB.
double TSpecCalc::PowerOf(std::int32_t n, std::int32_t offset, double range) const
{
    double sum = 0.0;
    for (std::int32_t k = 0; k < n; ++k) {
        const double v = 4.0 * Samples[offset + k] / range;
        sum += v * v;
    }
    return sum / n;
}

double TSpecCalc::WindowFrame(IWaveImg& image, std::int32_t n, std::int32_t first, double alpha, bool hamming)
{
    const double range = RangeOf(image);
    // One sample more is read in front, so Samples[k + 1] is frame sample k and pre-emphasis has a
    // predecessor at k = 0. The power is taken before pre-emphasis and window.
    ReadSamples(image, std::int64_t{first} - 1, n + 1);
    FramePowerValue = PowerOf(n, 1, range);
    const double s = hamming ? std::numbers::sqrt2 / (0.5 * range * HammingGain(n)) : 0.5 / range;
    const double step = n < 2 ? 0.0 : 2.0 * kPi / (n - 1);
    // This clears the previous frame's transform, which was left in the same buffer, and pads the
    // frame with zeros beyond n.
    std::fill(FrameBuf.begin(), FrameBuf.end(), 0.0f);
    double squares = 0.0;
    for (std::int32_t k = 0; k < n; ++k) {
        const double w = hamming ? 0.54 - 0.46 * std::cos(step * k) : 1.0;
        const auto v = static_cast<float>(w * s * (Samples[k + 1] - alpha * Samples[k]));
        FrameBuf[k] = v;
        squares += static_cast<double>(v) * v;
    }
    return squares;
}

bool TSpecCalc::HammingFrame(IWaveImg& image, std::int32_t n, std::int32_t first, double alpha)
{
    if (!UsableLength(n))
        return false;
    const double g = HammingGain(n);
    // The factor 2 g^2 cancels the gain in the frame's scale and leaves 16 / range^2, the square
    // of the 4 / range in PowerOf; both values are thus in the same units.
    FrameMeasureValue = 2.0 * g * g * WindowFrame(image, n, first, alpha, true) / HammingNorm(n);
    return true;
}

bool TSpecCalc::RectFrame(IWaveImg& image, std::int32_t n, std::int32_t first, double alpha)
{
    if (!UsableLength(n))
        return false;
    // Four times the squared scale 0.5 / range is 1 / range^2. This is a sum and not a mean, so it
    // grows with the frame length.
    FrameMeasureValue = 4.0 * WindowFrame(image, n, first, alpha, false);
    return true;
}

// Puts the predictor, not the signal, into FrameBuf: its transform gives |A|^2 / gain^2, the
// reciprocal of the LPC spectrum, which ToDb with sign -1 turns upright.
bool TSpecCalc::LpcFrame(IWaveImg& image, std::int32_t first, int order, std::int32_t n, double alpha)
{
    if (!UsableLength(n))
        return false;
    const int p = std::clamp(order, 0, kMaxLpcOrder);
    const double range = RangeOf(image);
    // Sample 0 of the frame lands at index p + 1: p samples are the predictor's history and one
    // more serves the pre-emphasis of the earliest of them.
    ReadSamples(image, std::int64_t{first} - p - 1, n + p + 1);
    FramePowerValue = PowerOf(n, p + 1, range);
    const double s = 0.5 / range;
    double r0 = 0.0;
    for (std::int32_t i = 0; i < n + p; ++i) {
        Work[i] = (Samples[i + 1] - alpha * Samples[i]) * s;
        if (i >= p)
            r0 += Work[i] * Work[i];
    }
    double residual = 0.0;
    std::fill(FrameBuf.begin(), FrameBuf.end(), 0.0f);
    FrameMeasureValue = 1.0;
    // Weight 0 switches the solver's second copy of rows off; rows 0 ... 0 merely satisfy its
    // range check.
    if (!CovarianceLpc(Lpc, Work, n, p, 0.0, 0, 0, Coefs, residual))
        return true;
    // The solver's residual is the minimum relative to (1 + eps) r(0) with the ridge left off c0;
    // the full quadratic form adds it back.
    const double e = residual > 0.0 ? r0 * ((1.0 + kRidge) * residual + kRidge) : 0.0;
    // A silent frame still counts: it adds zeros to the spectrum sums and a measure of 1.
    if (e <= 0.0)
        return true;
    const double gain = std::sqrt(image.GetSamplePeriod() * 71.68 * e / n);
    if (!(gain > 0.0) || !std::isfinite(gain))
        return true;
    for (int j = 0; j <= p; ++j)
        FrameBuf[j] = static_cast<float>(Coefs[j] / gain);
    // The ratio of signal energy to prediction error: a residual of 0.5 gives e = 0.5015 r0 and a
    // measure of 1.99, about 3 dB.
    if (r0 > 0.0)
        FrameMeasureValue = r0 / e;
    return true;
}

// The transform works in place and leaves re, im pairs, so the buffer must be filled anew before
// the next call.
void TSpecCalc::AccumulateFrame(TPowerSums& sums)
{
    (void)Plan.RealFFT(FrameBuf, kSpecExp);
    for (std::int32_t k = 0; k < kSpecBins; ++k) {
        const double re = FrameBuf[2 * k], im = FrameBuf[2 * k + 1];
        sums[k] += re * re + im * im;
    }
    PowerTotal += FramePowerValue;
    MeasureTotal += FrameMeasureValue;
    ++Frames;
}

void TSpecCalc::AverageSums(const TPowerSums& sums, TSpectrum& spectrum) const
{
    const double count = Frames > 0 ? Frames : 1;
    for (std::int32_t k = 0; k < kSpecBins; ++k)
        spectrum[k] = static_cast<float>(sums[k] / count);
}

namespace {

double MeanDb(double total, std::int32_t frames)
{
    if (frames <= 0)
        return 0.0;
    const double mean = total / frames;
    return mean > 0.0 ? 10.0 * std::log10(mean) : 0.0;
}

} // namespace

double TSpecCalc::LevelDbOf() const
{
    return MeanDb(PowerTotal, Frames);
}
double TSpecCalc::MeasureDbOf() const
{
    return MeanDb(MeasureTotal, Frames);
}

void ToDb(TSpectrum& spectrum, int sign)
{
    for (float& v : spectrum) {
        // With sign -1 a value of 0.01 becomes +20 dB. Zero goes to the floor under either sign,
        // as its logarithm does not exist.
        const double db = v > 0.0f ? 10.0 * sign * std::log10(v) : kSpecFloorDb;
        v = static_cast<float>(std::max(db, double{kSpecFloorDb}));
    }
}

// Sums the bins into bands 1 kHz wide and overwrites the spectrum with the resulting staircase in
// dB. An unusable sampling rate gives no bands and a spectrum at the floor.
std::vector<float> BandLevels(TSpectrum& spectrum, std::int32_t frameLen, double fsHz)
{
    std::vector<float> levels;
    const double nyquistKHz = fsHz / 2000.0;
    const std::int32_t half = kSpecBins - 1;
    if (!(nyquistKHz > 0.0) || !std::isfinite(nyquistKHz)) {
        spectrum.fill(kSpecFloorDb);
        return levels;
    }
    const double g = HammingGain(frameLen);
    const double scale = g * g / HammingNorm(frameLen) / kSpecPoints;
    // The bins under 100 Hz carry no band's power.
    const auto low = static_cast<std::int32_t>(std::lround(half * 0.1 / nyquistKHz));
    // At a Nyquist frequency of 5 kHz, 10.24 rounds to bin 10. The lower limit of 1 keeps DC out
    // of the first band at high rates.
    std::int32_t next = std::clamp(low, 1, kSpecBins);
    for (int b = 1;; ++b) {
        double edge = b;
        if (edge > nyquistKHz) {
            // A last partial band needs more than half a kHz: a Nyquist frequency of 5.7 kHz gives
            // a sixth band ending there, while 5.3 kHz stops after five and leaves the rest at the
            // floor.
            if (edge - nyquistKHz >= 0.5)
                break;
            edge = nyquistKHz;
        }
        // next runs on from band to band, so a bin on an edge counts once, in the lower band.
        const std::int32_t start = next;
        double sum = 0.0;
        while (next < kSpecBins && next * nyquistKHz <= edge * half)
            sum += spectrum[next++];
        const double level = sum > 0.0 ? 10.0 * std::log10(sum * scale) : kSpecFloorDb;
        levels.push_back(static_cast<float>(level));
        std::fill(spectrum.begin() + start, spectrum.begin() + next, static_cast<float>(level));
        if (edge >= nyquistKHz)
            break;
    }
    std::fill(spectrum.begin(), spectrum.begin() + std::clamp(low, 1, kSpecBins), kSpecFloorDb);
    std::fill(spectrum.begin() + next, spectrum.end(), kSpecFloorDb);
    return levels;
}

std::array<float, kDctCount + 1> DctCoefs(const TSpectrum& spectrum)
{
    constexpr int kCount = kSpecPoints / 4;
    std::array<float, kDctCount + 1> dct{};
    for (int i = 0; i <= kDctCount; ++i) {
        double sum = 0.0;
        for (int c = 0; c < kCount; ++c)
            sum += spectrum[c] * std::cos(kPi * c * i / kCount);
        // Coefficient 0 is the mean; the others are doubled because a squared cosine averages one
        // half, so each is the amplitude of its cosine.
        dct[i] = static_cast<float>(i == 0 ? sum / kCount : 2.0 * sum / kCount);
    }
    return dct;
}

void DctCurve(TSpectrum& spectrum, const std::array<float, kDctCount + 1>& dct)
{
    constexpr int kCount = kSpecPoints / 4;
    for (int c = 0; c < kSpecBins; ++c) {
        double v = dct[0];
        // The coefficients describe just the first kCount bins; above them the curve is held at
        // the mean, dct[0].
        if (c < kCount)
            for (int i = 1; i <= kDctCount; ++i)
                v += dct[i] * std::cos(kPi * c * i / kCount);
        spectrum[c] = static_cast<float>(v);
    }
}

} // namespace vk27
