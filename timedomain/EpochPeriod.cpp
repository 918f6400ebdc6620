#include "timedomain/EpochPeriod.h"

#include <algorithm>
#include <cmath>

namespace vk27 {

namespace {

/// Lags taken together: each keeps its own sum, added in the same order as alone, so the result
/// is the same to the last bit while the sums no longer wait on each other.
constexpr std::int32_t kLagBlock = 4;

/// sums[l] = sum of e[j] e[j - (lag + l)] for j in first[l] .. end[l] - 1, l < count, where first
/// and end rise with l (end by one per lag).
void SumLagProducts(const float* e, std::int32_t lag, std::int32_t count, const std::int32_t* first,
                    const std::int32_t* end, double* sums)
{
    const auto add = [&](double sum, std::int32_t l, std::int32_t from, std::int32_t to) {
        for (std::int32_t j = from; j < to; ++j)
            sum += static_cast<double>(e[j]) * e[j - lag - l];
        return sum;
    };
    if (count < kLagBlock || first[kLagBlock - 1] > end[0]) {
        for (std::int32_t l = 0; l < count; ++l)
            sums[l] = add(0.0, l, first[l], end[l]);
        return;
    }
    // The first terms of the later lags, then all four together, then the last terms.
    const std::int32_t common = first[kLagBlock - 1];
    double s0 = add(0.0, 0, first[0], common);
    double s1 = add(0.0, 1, first[1], common);
    double s2 = add(0.0, 2, first[2], common);
    double s3 = 0.0;
    const float* d = e - lag;
    for (std::int32_t j = common; j < end[0]; ++j) {
        const double x = e[j];
        s0 += x * d[j];
        s1 += x * d[j - 1];
        s2 += x * d[j - 2];
        s3 += x * d[j - 3];
    }
    sums[0] = s0;
    sums[1] = add(s1, 1, end[0], end[1]);
    sums[2] = add(s2, 2, end[0], end[2]);
    sums[3] = add(s3, 3, end[0], end[3]);
}

} // namespace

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
    for (std::int32_t lag0 = window.MinLag; lag0 <= window.MaxLag; lag0 += kLagBlock) {
        const std::int32_t count = std::min(kLagBlock, window.MaxLag - lag0 + 1);
        std::int32_t first[kLagBlock], end[kLagBlock];
        for (std::int32_t l = 0; l < count; ++l) {
            const std::int32_t lag = lag0 + l;
            // A lag longer than the block's start would reach before e[0]: those products are
            // left out.
            first[l] = std::max(k, lag);
            end[l] = len + lag;
            q[lag] = e0 > 0.0 && ew > 0.0 ? std::sqrt(ew / e0) : 1e-10;
            if (lag < window.MaxLag)
                ew += static_cast<double>(e[len + lag]) * e[len + lag];
            if (len + lag - k >= h) {
                ew -= static_cast<double>(e[k]) * e[k];
                ++k;
            }
        }
        double sums[kLagBlock];
        SumLagProducts(e.data(), lag0, count, first, end, sums);
        for (std::int32_t l = 0; l < count; ++l)
            g[lag0 + l] = e0 > 0.0 ? sums[l] / e0 : sums[l];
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

double NormalisedDot(const float* a, const float* b, std::int32_t n)
{
    double cross = 0.0, earlier = 0.0, later = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double x = a[i], y = b[i];
        cross += x * y;
        earlier += x * x;
        later += y * y;
    }
    const double energy = earlier * later;
    return energy > 0.0 ? cross / std::sqrt(energy) : 0.0;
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
    return NormalisedDot(e.data() + first, e.data() + first + lag, len - first);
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
