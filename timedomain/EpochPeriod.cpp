#include "timedomain/EpochPeriod.h"

#include <algorithm>
#include <cmath>

namespace vk27 {

void CorrelatePeriods(std::span<const float> e, const TPeriodWindow& window, std::span<double> g,
                      std::span<double> q)
{
    const std::int32_t h = window.Hop;
    const std::int32_t len = std::max(h, window.RefLen);
    double e0 = 0.0;
    for (std::int32_t i = 0; i < len; ++i)
        e0 += static_cast<double>(e[i]) * e[i];
    std::int32_t k = h;
    double ew = 0.0;
    for (std::int32_t i = h; i < len + window.MinLag; ++i)
        ew += static_cast<double>(e[i]) * e[i];
    for (std::int32_t lag = window.MinLag; lag <= window.MaxLag; ++lag) {
        // A lag longer than the block's start would reach before e[0]: those products are left out.
        double sum = 0.0;
        for (std::int32_t j = std::max(k, lag); j < len + lag; ++j)
            sum += static_cast<double>(e[j]) * e[j - lag];
        g[lag] = e0 > 0.0 ? sum / e0 : sum;
        q[lag] = e0 > 0.0 && ew > 0.0 ? std::sqrt(ew / e0) : 1e-10;
        if (lag < window.MaxLag)
            ew += static_cast<double>(e[len + lag]) * e[len + lag];
        if (len + lag - k >= h) {
            ew -= static_cast<double>(e[k]) * e[k];
            ++k;
        }
    }
    g[window.MaxLag + 1] = 0.0;
}

std::int32_t ChoosePeriod(std::span<const double> g, const TPeriodWindow& window, const TPeriodRules& rules)
{
    const std::int32_t maxLag = window.MaxLag;
    std::int32_t i = window.MinLag;
    while (i < maxLag && g[i] > 0.0)
        ++i;
    double threshold = rules.PeakMin;
    std::int32_t best = 0;
    std::int32_t peakLag = 0;
    double peak = 0.0;
    std::int32_t lobeStart = i;
    std::int32_t scanStart = i;
    for (std::int32_t j = i + 1; j < maxLag; ++j) {
        if (g[j] < 0.0) {
            if (peak > threshold) {
                best = peakLag;
                threshold = peak;
            }
            peak = 0.0;
            peakLag = 0;
            lobeStart = j;
            continue;
        }
        if (g[j] > peak && g[j] > g[j + 1]) {
            peak = g[j];
            peakLag = j;
            scanStart = lobeStart;
        }
    }
    if (best <= 0 || threshold >= 1.0 / rules.PeakMin)
        return best;
    const double first = threshold;
    peak = 0.0;
    peakLag = 0;
    for (std::int32_t j = scanStart - 1; j >= window.MinLag; --j) {
        if (g[j] >= 0.0) {
            if (g[j] > peak) {
                peak = g[j];
                peakLag = j;
            }
            continue;
        }
        if (peakLag > 0 && peakLag > 2 * window.MinLag &&
            (peak > rules.SubRatio * first || peak > rules.SubRatio) &&
            peak > 0.75 - static_cast<double>(peakLag) / best)
            best = peakLag;
        peak = 0.0;
        peakLag = 0;
    }
    return best;
}

double NormalisedCorrelation(std::span<const float> e, const TPeriodWindow& window, std::int32_t lag)
{
    // The window CorrelatePeriods sums for this lag: it grows with the lag up to the hop and never
    // falls below its length at MinLag; the later block ends at len + lag - 1, the earlier at
    // len - 1. The hop is at least MinLag, so the window never starts before e[0]. The smoother
    // starts from rest at e[0] and its start-up bends the first samples of e away from the signal,
    // so the blocks begin one time constant of it in, as long as that leaves half the window: a
    // later start leaves a block too short for a part period to average out.
    const std::int32_t h = window.Hop;
    const std::int32_t len = std::max(h, window.RefLen);
    const std::int32_t span = std::max(std::min(len - h + lag, h), len - h + window.MinLag);
    const std::int32_t first =
        std::max(len - span, std::min(window.Settle, len - std::max(span / 2, window.MinLag)));
    double cross = 0.0, earlier = 0.0, later = 0.0;
    for (std::int32_t i = first; i < len; ++i) {
        const double x = e[i], y = e[i + lag];
        cross += x * y;
        earlier += x * x;
        later += y * y;
    }
    const double energy = earlier * later;
    return energy > 0.0 ? cross / std::sqrt(energy) : 0.0;
}

double RefinePeriod(std::span<const float> e, std::span<const double> g, const TPeriodWindow& window,
                    std::int32_t lag)
{
    if (lag <= window.MinLag || lag >= window.MaxLag)
        return lag;
    // g is divided by the energy of the reference block alone, so it rises and falls with the
    // energy of the block it is compared with; on a tone whose period is longer than the block
    // that moves its peak by a few per cent of the period. Divided by both blocks' energies the
    // correlation peaks where the blocks are most alike, at the period of a periodic signal. The
    // chosen lag climbs to that peak within its own lobe of g, so the choice of period stands.
    const auto at = [&](std::int32_t c) { return NormalisedCorrelation(e, window, c); };
    std::int32_t c = lag;
    double here = at(c);
    double below = at(c - 1);
    double above = at(c + 1);
    // Every step raises the value at c, so the climb ends.
    while (true) {
        if (above > here && c + 1 < window.MaxLag && g[c + 1] > 0.0) {
            ++c;
            below = here;
            here = above;
            above = at(c + 1);
            continue;
        }
        if (below > here && c - 1 > window.MinLag && g[c - 1] > 0.0) {
            --c;
            above = here;
            here = below;
            below = at(c - 1);
            continue;
        }
        break;
    }
    // A climb stopped at the edge of the lobe may leave no crest to fit.
    const double curve = below - 2.0 * here + above;
    if (!(curve < 0.0))
        return c;
    return c + std::clamp((below - above) / (2.0 * curve), -1.0, 1.0);
}

} // namespace vk27
