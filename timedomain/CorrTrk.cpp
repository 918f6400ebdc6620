/*
 * Follows the pitch period of a signal by matching a segment about one period long with the signal
 * one period earlier. Init stores samples, takes a first period from a clipped autocorrelation and
 * places the segment; NextStep refines the period, records it for the samples covered and moves
 * the segment on, and Append supplies more samples. The correlation and energy sums are updated
 * sample by sample, so the segment ends, P and the sums must change together. Samples and their
 * periods sit in parallel arrays numbered from 1. One tracker uses the samples as given; the other
 * low-pass filters them and measures powers by interpolated prediction.
 */
#include "timedomain/CorrTrk.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vk27 {
namespace {

/// The integer nearest to v, held inside 32-bit range (a sample interval from a header may be
/// anything).
std::int32_t Nearest(double v)
{
    // std::clamp lets NaN through, and casting NaN or an out-of-range value to an integer is
    // undefined, so both are dealt with before the cast.
    if (std::isnan(v))
        return 0;
    return static_cast<std::int32_t>(std::nearbyint(std::clamp(v, -1e9, 1e9)));
}

bool UsableInterval(double dtMs)
{
    // The interval is used as a divisor later, so zero, negative, infinite and NaN values are
    // turned away here.
    return std::isfinite(dtMs) && dtMs > 1e-6 && dtMs < 1e3;
}

/// The search half-width: 0.75 ms, at most half the period, and 3..40 samples.
std::int32_t HalfWidth(double dtMs, std::int32_t period)
{
    // At 0.0625 ms, 0.75 ms is 12 samples: a period of 100 gives 12, a period of 10 gives 5, and a
    // period of 4 gives 2, raised to 3.
    return std::clamp(std::min(Nearest(0.75 / dtMs), period / 2), 3, 40);
}

/// Low-pass half-length r and its cutoff sigma by the sampling rate in kHz.
void PrefilterFor(std::int32_t rateKHz, std::int32_t& r, double& sigma)
{
    struct TRow {
        std::int32_t BelowKHz, R;
        double Sigma;
    };
    static constexpr TRow kRows[] = {{10, 8, 6.0}, {16, 8, 5.0},  {20, 7, 3.0},
                                     {22, 9, 6.0}, {40, 10, 6.0}, {44, 18, 6.0}};
    // The rows must stay in rising order, as the first bound above the rate wins: 16 kHz takes the
    // row for below 20, so r is 7 and sigma 3.
    for (const TRow& row : kRows)
        if (rateKHz < row.BelowKHz) {
            r = row.R;
            sigma = row.Sigma;
            return;
        }
    r = 20;
    sigma = 6.0;
}

/// sin(pi sigma t / r) / (pi t) under a Hamming window reaching 0.08 at |t| = r: the kernel of
/// both the prefilter (t whole) and the interpolator (t in steps of 1 / lambda).
double Kernel(double t, std::int32_t r, double sigma)
{
    // This is the limit of the quotient at t = 0, where the formula itself would divide zero by
    // zero.
    if (t == 0.0)
        return sigma / r;
    const double pi = std::numbers::pi;
    return std::sin(pi * sigma * t / r) * (0.54 + 0.46 * std::cos(pi * t / r)) / (pi * t);
}

} // namespace

// Returns the lag, in samples, at which a centre-clipped copy of x correlates best with itself, or
// 0 when no lag gives a positive sum, as in silence. StartSegment refuses that 0.
std::int32_t InitialPeriod(std::span<const float> x, double lowestF0, double highestF0, double dtMs,
                           bool hamming)
{
    const auto n = static_cast<std::int32_t>(x.size());
    if (n < 3 || !UsableInterval(dtMs))
        return 0;
    const std::int32_t third = n / 3;
    float c1 = 0.0f, c2 = 0.0f;
    for (std::int32_t k = 0; k < third; ++k) {
        c1 = std::max(c1, std::fabs(x[static_cast<std::size_t>(k)]));
        c2 = std::max(c2, std::fabs(x[static_cast<std::size_t>(n - 1 - k)]));
    }
    // The quieter end sets the level, so a signal that grows or fades is not clipped away there:
    // peaks of 1000 and 400 give 200.
    const float clip = 0.5f * std::min(c1, c2);
    std::vector<float> y(x.size());
    for (std::int32_t k = 0; k < n; ++k) {
        const float v = x[static_cast<std::size_t>(k)];
        float c = v > clip ? v - clip : (v < -clip ? v + clip : 0.0f);
        c *= 0.01f;
        if (hamming)
            c *= static_cast<float>(0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * (k + 0.5) / n));
        y[static_cast<std::size_t>(k)] = c;
    }
    const double low = std::max(lowestF0, 20.0);
    // At 0.0625 ms and 75 Hz the longest lag is 213 samples; n / 2 caps it so that at least half
    // the window overlaps.
    const std::int32_t longest = std::min(n / 2, Nearest(1000.0 / (dtMs * low)));
    const std::int32_t shortest = std::max(1, Nearest(1000.0 / (dtMs * std::max(highestF0, low))));
    double best = 0.0;
    std::int32_t period = 0;
    for (std::int32_t lag = shortest; lag <= longest; ++lag) {
        double sum = 0.0;
        for (std::int32_t k = 0; k + lag < n; ++k)
            sum += static_cast<double>(y[static_cast<std::size_t>(k)]) * y[static_cast<std::size_t>(k + lag)];
        if (sum > best) {
            best = sum;
            period = lag;
        }
    }
    return period;
}

double TCorrTrkBase::PeriodAt(std::int32_t i) const
{
    return i >= 1 && i <= Held() ? Periods[static_cast<std::size_t>(i)] : 0.0;
}

// Places the first segment [H, G], P samples long, so that its longest lag reaches back exactly to
// sample lead + 1. With P = 100, D = 12 and lead = 6, G is 218 and H is 119, and 119 - 112 = 7.
// When too few samples are held it fails with P already set, so callers clear P.
bool TCorrTrkBase::StartSegment(std::int32_t period, double dtMs, std::int32_t step, std::int32_t lead)
{
    if (period <= 0)
        return false;
    Dt = dtMs;
    P = period;
    D = HalfWidth(dtMs, period);
    Step = std::max(1, step);
    Lead = lead;
    G = 2 * P + D + lead;
    H = G - P + 1;
    FirstValid = G;
    Filled = 0; // the first step fills the period buffer from its start
    B = 0;
    Delta = 0.0;
    if (Held() < G)
        return false;
    Periods.assign(X.size(), 0.0f);
    ComputeSums();
    SamplesAdded();
    return true;
}

double TCorrTrkBase::Lagged(std::int32_t lag) const
{
    double sum = 0.0;
    for (std::int32_t q = H; q <= G; ++q)
        sum += static_cast<double>(X[static_cast<std::size_t>(q)]) * X[static_cast<std::size_t>(q - lag)];
    return sum;
}

double TCorrTrkBase::LaggedEnergy(std::int32_t lag) const
{
    double sum = 0.0;
    for (std::int32_t q = H; q <= G; ++q) {
        const double v = X[static_cast<std::size_t>(q - lag)];
        sum += v * v;
    }
    return sum;
}

// Offset i stands for lag P - i, so a positive offset means a shorter period.
void TCorrTrkBase::ComputeSums()
{
    E0 = LaggedEnergy(0);
    for (std::int32_t i = -D; i <= D; ++i)
        Corr[i + kMaxHalfWidth] = Lagged(P - i);
    for (std::int32_t j = -kEnergyHalfWidth; j <= kEnergyHalfWidth; ++j)
        Energy[j + kEnergyHalfWidth] = LaggedEnergy(P - j);
}

// Adds (sign 1) or removes (sign -1) the share of sample q in the sums. P and D must be those the
// sums were made with, as they decide which lag an entry means.
void TCorrTrkBase::Account(std::int32_t q, double sign)
{
    const float* x = X.data();
    const double v = x[q];
    const double sv = sign * v;
    E0 += sv * v;
    const float* lagged = x + q - P; // lagged[i] = x[q - (P - i)]
    double* corr = Corr + kMaxHalfWidth;
    for (std::int32_t i = -D; i <= D; ++i)
        corr[i] += sv * lagged[i];
    double* energy = Energy + kEnergyHalfWidth;
    for (std::int32_t j = -kEnergyHalfWidth; j <= kEnergyHalfWidth; ++j)
        energy[j] += sign * static_cast<double>(lagged[j]) * lagged[j];
}

// Finds the offset B of the largest correlation, then moves P until B lies in -2..2 or a bound
// stops it. The lag P - B does not change: P = 100 with B = -5 becomes P = 103 with B = -2, both
// 105. A move shifts the sums one entry and computes only the one entering at the edge.
void TCorrTrkBase::Recentre(std::int32_t& trk)
{
    B = 0;
    double best = C(0);
    for (std::int32_t i = -D; i <= D; ++i)
        if (C(i) > best) {
            best = C(i);
            B = i;
        }
    // After a move H - P - D is still at least 1, so the longest lag never reads before the first
    // sample.
    while (B < -2 && D + P + 1 < H && P < RecentreLimit) {
        ++trk;
        // The ranges overlap and the entries move up, so they are copied from the back; a forward
        // copy would overwrite entries before reading them.
        std::copy_backward(Corr + kMaxHalfWidth - D, Corr + kMaxHalfWidth + D, Corr + kMaxHalfWidth + D + 1);
        std::copy_backward(Energy, Energy + 2 * kEnergyHalfWidth, Energy + 2 * kEnergyHalfWidth + 1);
        ++P;
        ++B;
        Corr[kMaxHalfWidth - D] = Lagged(P + D);
        Energy[0] = LaggedEnergy(P + kEnergyHalfWidth);
    }
    // This keeps the shortest lag, P - D, at least 1 after the move.
    while (B > 2 && D + 1 < P) {
        ++trk;
        std::copy(Corr + kMaxHalfWidth - D + 1, Corr + kMaxHalfWidth + D + 1, Corr + kMaxHalfWidth - D);
        std::copy(Energy + 1, Energy + 2 * kEnergyHalfWidth + 1, Energy);
        --P;
        --B;
        Corr[kMaxHalfWidth + D] = Lagged(P - D);
        Energy[2 * kEnergyHalfWidth] = LaggedEnergy(P - kEnergyHalfWidth);
    }
}

void TCorrTrkBase::Measure(TCorrStep& step, std::int32_t& err)
{
    const double n = G - H + 1;
    step.SignalPower = E0 / n;
    step.AmplitudeRatio = 0.0;
    step.NoisePower = 0.0;
    Delta = 0.0;
    // A bound stopped Recentre early: the step then reports no fraction, and zero for the ratio
    // and the noise.
    if (B < -2 || B > 2)
        return;
    // The total-least-squares match of the segment with the lagged one, negated, at the best
    // offset and its two neighbours; a parabola through the three places the best fraction.
    double v[3];
    for (std::int32_t k = -1; k <= 1; ++k) {
        const double c = C(B + k);
        const double e = E(B + k);
        double value = 0.0;
        if (c != 0.0) {
            // tau is the scale that best fits the lagged segment to the current one, and value is
            // minus the remaining mismatch. With E0 = e = 100 and c = 90, m is 0, tau is 1 and
            // value is -10.
            const double m = (E0 - e) / (2.0 * c);
            const double tau = m + std::sqrt(m * m + 1.0);
            value = (2.0 * tau * c - E0 - tau * tau * e) / (tau * tau + 1.0);
        }
        v[k + 1] = value;
    }
    const double curvature = v[2] - 2.0 * v[1] + v[0];
    if (curvature != 0.0) {
        // Values -4, -1, -2 give a curvature of -4 and a Delta of 0.25, towards the shorter lag. B
        // is the peak of the raw correlation, not of v, so the vertex can fall beyond a neighbour;
        // it is then held to one sample and counted in err.
        Delta = (v[0] - v[2]) / (2.0 * curvature);
        if (Delta > 1.0 || Delta < -1.0) {
            Delta = Delta > 0.0 ? 1.0 : -1.0;
            ++err;
        }
    }
    const auto interpolate = [this](double at, double below, double above) {
        return at + Delta * (Delta * ((above + below) / 2.0 - at)) + Delta * (above - below) / 2.0;
    };
    const double c = interpolate(C(B), C(B - 1), C(B + 1));
    const double e = interpolate(E(B), E(B - 1), E(B + 1));
    const double m = c > 0.0 ? (E0 - e) / (2.0 * c) : 0.0;
    // f scales the lagged segment to the current one: E0 = 121, e = 100 and c = 110 give 1.1, a
    // ratio of 0.1. The upper limit keeps the ratio at 1 or less.
    const double f = std::clamp(m + std::sqrt(m * m + 1.0), 0.0, 2.0);
    step.AmplitudeRatio = f - 1.0;
    // The residual is a difference of large sums; rounding must not make it negative.
    step.NoisePower = std::max(0.0, (f * f * e + E0 - 2.0 * f * c) / ((f * f + 1.0) * n));
}

void TCorrTrkBase::MoveOn()
{
    const std::int32_t held = Held();
    if (G >= held) {
        G = held + 1;
        return;
    }
    const std::int32_t advance = std::min(held - G, Step);
    for (std::int32_t q = G + 1; q <= G + advance; ++q)
        Account(q, 1.0);
    G += advance;
    // The new segment is one best period, P - B, long. With P = 100, B = -2 and G moved from 300
    // to 308, it starts at 207 and holds 102 samples. P + D + 1 is the earliest start whose
    // longest lag still finds a sample.
    const std::int32_t start = std::max(G + 1 + B - P, P + D + 1);
    for (std::int32_t q = H; q < start; ++q)
        Account(q, -1.0);
    // When the period grew by more than the advance, the start moves back and samples are added in
    // front instead.
    for (std::int32_t q = start; q < H; ++q)
        Account(q, 1.0);
    H = start;
}

// Returns how many samples the step newly covers, or 0 when tracking has not started or more
// samples are needed. The first step counts from sample 1.
std::int32_t TCorrTrkBase::NextStep(TCorrStep& step, std::int32_t& trk, std::int32_t& err)
{
    if (P <= 0 || G > UsableEnd)
        return 0;
    Recentre(trk);
    Measure(step, err);
    step.PeriodMs = (P - B - Delta) * Dt;
    // The periods are filled in before MeasurePowers, which may look them up inside the segment,
    // and MoveOn comes last because it changes H and G.
    std::fill(Periods.begin() + Filled + 1, Periods.begin() + G + 1, static_cast<float>(step.PeriodMs));
    const std::int32_t back = G + B - P;
    // Entries before FirstValid are only copies of the first step's period, so no previous period
    // is reported from there.
    step.PreviousMs = back >= FirstValid ? PeriodAt(back) : 0.0;
    MeasurePowers(step);
    const std::int32_t moved = G - Filled;
    Filled = G;
    MoveOn();
    return moved;
}

void TCorrTrkBase::Trim()
{
    const std::int32_t excess = Held() - kCorrTrkBlock;
    if (excess <= 0)
        return;
    // The segment reaches back a period and the search width (and the filters their length):
    // those samples stay even when the period is very long.
    const std::int32_t earliest = H - P - D - Lead - 1;
    // If the earliest sample needed is 50, at most 49 go and it becomes sample 1. Every stored
    // position then moves by the same shift; element 0 of both arrays stays as padding.
    const std::int32_t shift = std::min(excess, earliest - 1);
    if (shift <= 0)
        return;
    X.erase(X.begin() + 1, X.begin() + 1 + shift);
    Periods.erase(Periods.begin() + 1, Periods.begin() + 1 + shift);
    H -= shift;
    G -= shift;
    Filled = std::max(0, Filled - shift);
    FirstValid = std::max(1, FirstValid - shift);
    UsableEnd -= shift;
}

// P is cleared first and again on failure, because NextStep and Append do nothing while it is 0.
bool TCorrTrkC::Init(std::span<const std::int16_t> samples, double lowestF0, double highestF0, double dtMs)
{
    P = 0;
    if (!UsableInterval(dtMs))
        return false;
    X.assign(1, 0.0f);
    X.insert(X.end(), samples.begin(), samples.end());
    const std::int32_t window = std::min(Nearest(40.0 / dtMs), 2000);
    if (Held() < window || window < 1)
        return false;
    const std::int32_t period =
        InitialPeriod(std::span<const float>(X).subspan(1, static_cast<std::size_t>(window)), lowestF0,
                      highestF0, dtMs, true);
    const std::int32_t step = std::max(1, Nearest(0.5 / dtMs));
    RecentreLimit = (kCorrTrkBlock - step - 2 * HalfWidth(dtMs, period)) / 2;
    if (!StartSegment(period, dtMs, step, 0)) {
        P = 0;
        return false;
    }
    return true;
}

void TCorrTrkC::Append(std::span<const std::int16_t> samples)
{
    if (P <= 0 || samples.empty())
        return;
    Trim();
    X.insert(X.end(), samples.begin(), samples.end());
    Periods.resize(X.size(), 0.0f);
    SamplesAdded();
}

// Gives one output for each raw sample that has all its neighbours and keeps the rest for the next
// call: 100 samples through 13 taps give 88 outputs and leave 12.
void TCorrTrkP::Filter(std::span<const std::int16_t> samples)
{
    RawTail.insert(RawTail.end(), samples.begin(), samples.end());
    const std::size_t span = Taps.size();
    std::size_t k = 0;
    for (; k + span <= RawTail.size(); ++k) {
        double sum = 0.0;
        for (std::size_t t = 0; t < span; ++t)
            sum += Taps[t] * RawTail[k + t];
        X.push_back(static_cast<float>(sum));
    }
    RawTail.erase(RawTail.begin(), RawTail.begin() + static_cast<std::ptrdiff_t>(k));
}

bool TCorrTrkP::Init(std::span<const std::int16_t> samples, double lowestF0, double highestF0, double dtMs)
{
    P = 0;
    if (!UsableInterval(dtMs))
        return false;
    double sigma = 6.0;
    PrefilterFor(Nearest(1.0 / dtMs), R, sigma);
    // The window is cut at R - 1 each side. The m zeros put in front of X make output i the one
    // centred on raw sample i, and they are passed over as the lead of StartSegment.
    const std::int32_t m = R - 1;
    Taps.resize(static_cast<std::size_t>(2 * m + 1));
    for (std::int32_t i = -m; i <= m; ++i)
        Taps[static_cast<std::size_t>(i + m)] = Kernel(i, R, sigma);
    Lambda = 200 / R;
    const std::int32_t reach = R * Lambda;
    Interp.resize(static_cast<std::size_t>(2 * reach + 1));
    for (std::int32_t j = -reach; j <= reach; ++j)
        Interp[static_cast<std::size_t>(j + reach)] =
            Lambda * Kernel(static_cast<double>(j) / Lambda, R, sigma);

    // The filter is centred: the first m values lack their left neighbours and stay 0.
    X.assign(static_cast<std::size_t>(m) + 1, 0.0f);
    RawTail.clear();
    Filter(samples);
    const double low = std::max(lowestF0, 20.0);
    const std::int32_t window = std::min(2 * Nearest(1000.0 / (low * dtMs)), 2000);
    if (window < 1 || Held() < m + window)
        return false;
    const std::int32_t period = InitialPeriod(
        std::span<const float>(X).subspan(static_cast<std::size_t>(m) + 1, static_cast<std::size_t>(window)),
        lowestF0, highestF0, dtMs, false);
    // The inner max keeps the clamp bounds in order when no period was found.
    const std::int32_t step = std::clamp(Nearest(0.75 / dtMs), 1, std::max(1, period / 2));
    RecentreLimit = (kCorrTrkBlock - m - step) / 2 - HalfWidth(dtMs, period);
    if (!StartSegment(period, dtMs, step, m)) {
        P = 0;
        return false;
    }
    return true;
}

void TCorrTrkP::Append(std::span<const std::int16_t> samples)
{
    if (P <= 0 || samples.empty())
        return;
    Trim();
    const std::size_t before = X.size();
    Filter(samples);
    Periods.resize(X.size(), 0.0f);
    // A short block may only lengthen the raw tail and yield no filtered sample.
    if (X.size() > before)
        SamplesAdded();
}

// Compares count samples from H with the signal delay samples earlier, interpolated between
// samples. score is minus the squared mismatch, so nearer 0 is better; false means the filter
// would reach outside the held samples.
bool TCorrTrkP::Predict(double delay, std::int32_t count, double& score, double& energy) const
{
    if (!(delay > 0.0) || delay > Held())
        return false;
    auto whole = static_cast<std::int32_t>(std::ceil(delay));
    std::int32_t fraction = Nearest((whole - delay) * Lambda);
    // With Lambda = 28, a delay of 101.75 becomes 102 whole and 7 steps forward. A delay of 101.01
    // rounds to 28 steps, a whole sample, and so becomes 101 and 0.
    if (fraction >= Lambda) {
        fraction -= Lambda;
        --whole;
    }
    const std::int32_t m = R - 1;
    if (H - whole - m < 1 || H + count - 1 - whole + m > Held())
        return false;
    const std::int32_t reach = R * Lambda;
    // The size matches the largest r that PrefilterFor gives, 20; a larger r there needs more room
    // here.
    double weights[2 * 20 - 1];
    for (std::int32_t i = -m; i <= m; ++i)
        weights[i + m] = Interp[static_cast<std::size_t>(fraction - i * Lambda + reach)];
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (std::int32_t k = H; k < H + count; ++k) {
        const float* base = X.data() + (k - whole - m);
        double y = 0.0;
        for (std::int32_t t = 0; t <= 2 * m; ++t)
            y += weights[t] * base[t];
        const double x = X[static_cast<std::size_t>(k)];
        sx += x * x;
        sy += y * y;
        sz += x * y;
    }
    // The unit vector (u, v) that best matches v x with u y in the total-least-squares sense.
    const double a = sx - sy;
    const double nu = std::sqrt(4.0 * sz * sz + a * a);
    double u = std::numbers::sqrt2 / 2.0, v = u;
    if (nu > 1.0) {
        // The component that is at least sqrt(1/2) is computed first, so the division for the
        // other is never by a value near zero.
        if (a > 0.0) {
            u = std::copysign(std::sqrt((a + nu) / (2.0 * nu)), sz);
            v = sz / (nu * u);
        } else {
            v = std::sqrt((nu - a) / (2.0 * nu));
            u = sz / (nu * v);
        }
    }
    score = 2.0 * u * v * sz - v * v * sx - u * u * sy;
    energy = sx;
    return true;
}

// Tries the periods recorded a quarter and three quarters into the segment and keeps the better
// match. For H = 201 and G = 300 these are samples 225 and 275. If neither can be predicted, the
// powers from Measure stand.
void TCorrTrkP::MeasurePowers(TCorrStep& step)
{
    const std::int32_t count = std::min({2 * Step, 100, G - H + 1});
    if (count < 1)
        return;
    bool found = false;
    double bestScore = 0.0, bestEnergy = 0.0;
    for (const std::int32_t eighths : {2, 6}) {
        const double periodMs = PeriodAt(H + (G - H) * eighths / 8);
        double score = 0.0, energy = 0.0;
        if (periodMs > 0.0 && Predict(periodMs / Dt, count, score, energy) && (!found || score > bestScore)) {
            found = true;
            bestScore = score;
            bestEnergy = energy;
        }
    }
    if (!found)
        return;
    step.NoisePower = std::max(0.0, -bestScore / count);
    step.SignalPower = bestEnergy / count;
}

std::unique_ptr<TCorrTrk> NewCorrTrk(bool prediction)
{
    if (prediction)
        return std::make_unique<TCorrTrkP>();
    return std::make_unique<TCorrTrkC>();
}

} // namespace vk27
