// The epoch finder's period choice over one frame's smoothed residual e: the sliding correlation
// g of the block after the reference point with e delayed by each lag, the choice of a period
// among its lobes with the sub-multiple check, and the refinement of the chosen lag.
#pragma once

#include <cstdint>
#include <span>

namespace vk27 {

/// Where a frame is correlated, in analysis samples.
struct TPeriodWindow {
    std::int32_t MinLag = 0; ///< half the shortest period
    std::int32_t MaxLag = 0; ///< the longest period
    std::int32_t Hop = 0;    ///< the reference point, within MinLag..e.size() - MaxLag
    std::int32_t RefLen = 0; ///< the shortest reference block
    /// Samples the smoother takes to start up from rest at e[0]; RefinePeriod starts after them.
    std::int32_t Settle = 0;
};

/// The thresholds of the choice.
struct TPeriodRules {
    double PeakMin = 0.25; ///< smallest peak taken as a period
    double SubRatio = 0.5; ///< peak ratio of the sub-multiple check
};

/// g[lag] for lag = MinLag..MaxLag: the block e[len..len + lag - 1] (len = max(Hop, RefLen)), grown
/// back to at most Hop samples, against e delayed by lag, divided by the energy E0 of e[0..len-1]
/// when that is not 0; q[lag] = sqrt(Ew / E0), Ew the energy of the block after the reference
/// point (1e-10 when either is 0). g / q is the normalised correlation. g and q hold MaxLag + 2
/// values indexed by lag; g[MaxLag + 1] = 0.
void CorrelatePeriods(std::span<const float> e, const TPeriodWindow& window, std::span<double> g,
                      std::span<double> q);

/// The period in analysis samples that g gives, 0 for none: the highest closed lobe above PeakMin,
/// then the shortest sub-multiple of it whose peak is high enough.
std::int32_t ChoosePeriod(std::span<const double> g, const TPeriodWindow& window, const TPeriodRules& rules);

/// The correlation of a[0..n-1] with b[0..n-1] divided by the root of both energies; 0 when
/// either is silent.
double NormalisedDot(const float* a, const float* b, std::int32_t n);

/// The correlation at lag over the window CorrelatePeriods uses (less the smoother's start-up),
/// divided by the root of both blocks' energies; 0 when either is silent.
double NormalisedCorrelation(std::span<const float> e, const TPeriodWindow& window, std::int32_t lag);

/// The period in analysis samples for the F0: from lag up to the nearest peak of the normalised
/// correlation within the lobe of g, refined by a parabola through it and its neighbours (shift
/// at most one sample).
double RefinePeriod(std::span<const float> e, std::span<const double> g, const TPeriodWindow& window,
                    std::int32_t lag);

} // namespace vk27
