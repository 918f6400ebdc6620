#include "timedomain/EpchFindStrict.h"

#include <algorithm>
#include <cmath>

namespace vk27 {
namespace {

/// A signal this correlated with itself a period on is voiced whatever its level; one above
/// kMinCorrelation only when it stands kAboveFloorDb over the noise floor, and one that goes on
/// at the last voiced frame's period (where a falling or rising F0 blurs the correlation) down
/// to kGoingOnCorrelation. At the lag the residual suggests noise gives some 0.1 to 0.6, voiced
/// speech 0.7 to 1.
constexpr double kClearCorrelation = 0.7;
constexpr double kMinCorrelation = 0.45;
constexpr double kGoingOnCorrelation = 0.3;
constexpr double kAboveFloorDb = 6.0;
/// Longer periods are creak too irregular to give an F0 (20 ms: 50 Hz).
constexpr double kLongestPeriodMs = 20.0;
/// The floor follows the quietest frames at once and a rising noise by this much a frame.
constexpr double kFloorRiseDb = 0.02;
/// A frame whose peak stays below this share of the loudest peak so far is silence.
constexpr double kSilenceRatio = 0.03;
/// A sub-multiple of the best lag must lie this close to best / k and score this share of it.
constexpr double kSubMultipleTolerance = 0.08;
constexpr double kSubMultipleScore = 0.8;
/// A lag this close to the last period is kept while it scores this share of the best one.
constexpr double kContinuityTolerance = 0.12;
constexpr double kContinuityScore = 0.9;
/// The largest divisor tried for a sub-multiple.
constexpr std::int32_t kMaxDivisor = 4;

} // namespace

double SignalCorrelation(std::span<const float> signal, std::int32_t lag)
{
    const auto n = static_cast<std::int32_t>(signal.size()) - lag;
    return NormalisedDot(signal.data(), signal.data() + lag, n);
}

void TEpochStrict::Connect(IWaveSourceC* source)
{
    LoudestPeak = 0.0;
    FloorSet = false;
    LastLag = 0;
    VoicedLag = 0;
    TEpochACF::Connect(source);
}

void TEpochStrict::ObserveFrame(std::span<const float> signal, double energy)
{
    LastLag = VoicedLag;
    VoicedLag = 0;
    float peak = 0.0f;
    for (const float x : signal)
        peak = std::max(peak, std::fabs(x));
    FramePeak = peak;
    LoudestPeak = std::max(LoudestPeak, FramePeak);
    // Digital silence says nothing of the noise: it leaves the floor where it was.
    if (!(energy > 0.0))
        return;
    FrameDb = 10.0 * std::log10(energy / static_cast<double>(signal.size()));
    FloorDb = FloorSet ? std::min(FloorDb + kFloorRiseDb, FrameDb) : FrameDb;
    FloorSet = true;
}

std::int32_t TEpochStrict::ChooseLag(const TPeriodFrame& frame)
{
    // Candidates are the crests of g past twice MinLag, scored by the correlation normalised by
    // both blocks' energies, which cannot exceed 1 (g / q can, on a block with a loud pulse).
    const TPeriodWindow& w = frame.Window;
    const std::span<const double> g = frame.G;
    const auto score = [&](std::int32_t lag) { return NormalisedCorrelation(frame.Residual, w, lag); };
    std::int32_t best = 0;
    double bestScore = 0.0;
    for (std::int32_t j = 2 * w.MinLag + 1; j < w.MaxLag; ++j) {
        if (!(g[j] > 0.0 && g[j] >= g[j - 1] && g[j] > g[j + 1]))
            continue;
        if (const double s = score(j); s > bestScore) {
            best = j;
            bestScore = s;
        }
    }
    if (best == 0)
        return 0;
    // The nearest crest of g to a lag, within tolerance of it; 0 when there is none.
    const auto crestNear = [&](double target, double tolerance) {
        std::int32_t found = 0;
        const auto from =
            std::max(2 * w.MinLag + 1, static_cast<std::int32_t>(std::ceil(target * (1.0 - tolerance))));
        const auto to =
            std::min(w.MaxLag - 1, static_cast<std::int32_t>(std::floor(target * (1.0 + tolerance))) + 1);
        for (std::int32_t j = from; j <= to; ++j)
            if (g[j] > 0.0 && g[j] >= g[j - 1] && g[j] > g[j + 1] &&
                (found == 0 || std::fabs(j - target) < std::fabs(found - target)))
                found = j;
        return found;
    };
    // Within a voiced stretch the period moves little from frame to frame: a crest near the last
    // period is kept while it scores nearly as well as the best.
    std::int32_t anchor = best;
    if (LastLag > 0 && std::fabs(best - LastLag) > kContinuityTolerance * LastLag) {
        const std::int32_t c = crestNear(LastLag, kContinuityTolerance);
        if (c > 0 && score(c) >= kContinuityScore * bestScore)
            anchor = c;
    }
    // A periodic signal correlates as well at two or three periods as at one: the shortest true
    // sub-multiple that scores nearly as well is the period. Checked after the continuity, so
    // that a stretch taken at twice its period cannot keep itself there.
    const double anchorScore = score(anchor);
    for (std::int32_t k = kMaxDivisor; k >= 2; --k) {
        const std::int32_t c = crestNear(static_cast<double>(anchor) / k, kSubMultipleTolerance);
        if (c > 0 && score(c) >= kSubMultipleScore * anchorScore)
            return c;
    }
    return anchor;
}

bool TEpochStrict::IsPeriodic(const TPeriodFrame& frame, std::int32_t lag)
{
    // The residual of noise is as correlated over one short block as that of a vowel; the signal
    // itself over the whole frame is not. The lag may be a sample off the period.
    double r = 0.0;
    for (std::int32_t d = -1; d <= 1; ++d)
        if (lag + d > 0)
            r = std::max(r, SignalCorrelation(frame.Signal, lag + d));
    const bool audible = FramePeak >= kSilenceRatio * LoudestPeak && lag * Setup().DtMs <= kLongestPeriodMs;
    const bool aboveFloor = FrameDb >= FloorDb + kAboveFloorDb;
    const bool goingOn = LastLag > 0 && std::abs(lag - LastLag) <= kContinuityTolerance * LastLag;
    const bool voiced = audible && (r >= kClearCorrelation || (aboveFloor && r >= kMinCorrelation) ||
                                    (aboveFloor && goingOn && r >= kGoingOnCorrelation));
    VoicedLag = voiced ? lag : 0;
    return voiced;
}

} // namespace vk27
