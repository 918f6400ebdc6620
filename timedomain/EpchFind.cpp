/*
 * Finds the pitch epochs of a speech wave and its F0, one frame for each call. After Connect has
 * sized the buffers, FindNext fills a frame, lets AnalyseFrame decide on voicing, period and
 * epoch, and shifts the buffers by the advance it chose. The analysis predicts the signal
 * linearly, smooths the prediction residual and correlates its start with later stretches. Hop,
 * Polarity, Gamma, Level and Search carry over from frame to frame, so frames must be taken in
 * order. A second finder wraps an external one and forces its results into the ranges callers rely
 * on.
 */
#include "timedomain/EpchFind.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace vk27 {
namespace {

/// Nearest integer, halves to the even one, limited to what an index may hold.
std::int32_t Nearest(double v)
{
    const double r = std::nearbyint(v);
    // Written as a negated comparison so that NaN lands here too. Half the integer limit leaves
    // room for the small additions callers make.
    if (!(r > -1e9))
        return std::numeric_limits<std::int32_t>::min() / 2;
    if (r > 1e9)
        return std::numeric_limits<std::int32_t>::max() / 2;
    return static_cast<std::int32_t>(r);
}

/// Zero-crossing frequency in Hz of x[0..n-1] at dtMs: 1 / dt for an empty stretch.
double Zcr(const float* x, std::int32_t n, double dtMs)
{
    if (n <= 0)
        return 1.0 / dtMs;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i + 1 < n; ++i)
        count += (x[i] >= 0.0f) != (x[i + 1] >= 0.0f) ? 1 : 0;
    // A cycle crosses zero twice, hence 500 and not 1000: 100 crossings in 500 samples of 0.1 ms
    // are 50 cycles in 50 ms, or 1000 Hz.
    return count * 500.0 / (dtMs * n);
}

std::int32_t ClampIndex(std::int64_t v, std::int64_t lo, std::int64_t hi)
{
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

} // namespace

TEpochACF::TEpochACF(double f0CeilingHz)
    : F0Ceiling(std::isfinite(f0CeilingHz) ? f0CeilingHz : 0.0), F0Top(0.95 * F0Ceiling)
{
    // High ceilings widen the bandwidth in proportion: a ceiling of 4000 Hz gives F0Top 3800 and a
    // bandwidth of 0.285.
    if (F0Top > 2000.0)
        Bandwidth = 0.15 * F0Top / 2000.0;
    ComputeZcrLimits();
}

TEpochACF::~TEpochACF()
{
    ReleaseSafe(Source);
    ReleaseSafe(Descriptor);
}

void TEpochACF::ComputeZcrLimits()
{
    // The ceiling is only ever raised here, so that a tone at F0Top still passes the zero-crossing
    // test in Voiced.
    ZcrCeiling = std::max(ZcrCeiling, 1.1 * F0Top);
    ZcrBase = ZcrCeiling - 1400.0;
}

void TEpochACF::SetParameters(const double* values, std::int32_t count)
{
    // The order of this table is the order of the caller's values. A shorter array sets only the
    // leading ones, and a value that is not positive and finite leaves its parameter as it was.
    double* targets[] = {&ZcrCeiling, &Bandwidth, &RhoMin, &SubRatio, &PeakMin, &RefMs};
    for (std::int32_t i = 0; values != nullptr && i < count && i < 6; ++i)
        if (values[i] > 0.0 && std::isfinite(values[i]))
            *targets[i] = values[i];
    RefMs = std::clamp(RefMs, 2.0, 16.0);
    // Frame and reference lengths are worked out in SetUp, so a new RefMs reaches them at the next
    // Connect.
    ExtraMs = std::max(ExtraMs, RefMs);
    ComputeZcrLimits();
}

void TEpochACF::GetDescriptor(IWaveDescriptorC** descriptor)
{
    if (descriptor == nullptr)
        return;
    AddRefSafe(Descriptor);
    *descriptor = Descriptor;
}

bool TEpochACF::AtEnd()
{
    return Source == nullptr;
}

void TEpochACF::DropSource()
{
    // The member is cleared before the release, so AtEnd already answers true while the source
    // goes away. The collected marks are handed over once, when the source ends.
    IWaveSourceC* old = Source;
    Source = nullptr;
    ReleaseSafe(old);
    if (Marks != nullptr) {
        Marks->MarksReady(MarkTimes.data(), static_cast<std::int32_t>(MarkTimes.size()));
        MarkTimes.clear();
    }
}

void TEpochACF::Connect(IWaveSourceC* source)
{
    // The new source is referenced before the old one is released, so connecting the same source
    // again cannot destroy it in between.
    AddRefSafe(source);
    ReleaseSafe(Source);
    Source = source;
    MarkTimes.clear();
    if (source == nullptr)
        return;
    TRef<IWaveDescriptorC> in;
    source->GetDescriptor(in.Out());
    SetUp(in.Get());
}

// Derives every frame size from the input's sample period and resets the tracking state. Lengths
// in Set count decimated samples; only Skip counts input samples.
void TEpochACF::SetUp(IWaveDescriptorC* in)
{
    Set = TEpochSetup{};
    double dtMs = 0.0, range = 0.0;
    std::int32_t bits = kDefaultLog2Range;
    InputCount = 0;
    if (in != nullptr) {
        in->GetSamplePeriod(&dtMs);
        in->GetRange(&range);
        bits = std::clamp(in->GetLog2Range(), 1, 32);
        InputCount = std::max(in->GetCount(), 0);
    }
    InputDtMs = dtMs;
    const bool dtOk = std::isfinite(dtMs) && dtMs > 0.0 && dtMs < 1e6;
    std::int32_t dec = DecimationSet;
    // Brings high rates down to roughly 7 to 14 kHz: 44.1 kHz is divided by 4 to 11.025 kHz, 22.05
    // kHz by 2, and 14 kHz or less stays as it is.
    if (dec <= 0)
        dec = !dtOk ? 1 : dtMs < 1.0 / 28.0 ? 4 : dtMs < 1.0 / 14.0 ? 2 : 1;
    Set.Decimation = std::min(dec, 64);
    const double t = Set.Decimation * (dtOk ? dtMs : 1.0);
    Set.DtMs = t;
    const bool pitchOk = F0Top > 0.0 && std::isfinite(F0Top);
    // The shortest lag is half the period of F0Top, the longest a whole period of F0Floor. At
    // F0Top 475 Hz and 0.1 ms a sample, 500 / 47.5 rounds to 11.
    Set.MinLag = pitchOk ? Nearest(500.0 / (F0Top * t)) : 0;
    Set.MaxLag = Nearest(1000.0 / (F0Floor * t));
    Set.FrameLen = std::min({Nearest((1000.0 / F0Floor + ExtraMs) / t), 2000, 8192 / Set.Decimation});
    // What the longest lag leaves of the frame. A reference block no longer than this can be
    // shifted by MaxLag and still end inside the frame, which Correlate and Normalised depend on.
    Set.Hop = Set.FrameLen - Set.MaxLag;
    Set.RefLen = std::min(Nearest(RefMs / t), Set.Hop);
    // One coefficient for each kHz of the decimated rate and five more: 15 at 0.1 ms, which is a
    // predictor of order 14.
    Set.CoefCount = Nearest(1.0 / t) + 5;
    // About 0.207 ms of input, which is 9 samples at 44.1 kHz.
    Set.Skip = dtOk ? std::max(Nearest(2600.0 / (12566.37 * dtMs)), 0) : 0;
    // In dB, 6 for each bit: 16 bits give -72, and Level then starts 36 higher at -36.
    Set.LevelFloor = 24.0 - 6.0 * bits;
    Set.Scale = 4.0 / EffectiveRange(range);
    if (!std::isfinite(Set.Scale))
        Set.Scale = 1.0;
    // These size the buffers and bound every loop of the analysis; header rates, presets and
    // ceilings that break them give an all-zero F0 channel instead of a read past a buffer.
    Set.Valid = dtOk && Set.MinLag >= 1 && Set.MinLag < Set.MaxLag && Set.Hop >= std::max(4, Set.MinLag) &&
                Set.CoefCount - 1 <= kMaxEpochOrder && Set.RefLen >= 1;

    ReleaseSafe(Descriptor);
    Descriptor = CopyDescriptor(in);
    Descriptor->AddRef();
    Descriptor->SetUnits("Hz");
    Descriptor->SetRange(F0Ceiling);
    Descriptor->SetOffset(-F0Ceiling / 2.0);
    Descriptor->SetLog2Range(16);
    Descriptor->SetSamplePeriod(t);
    Descriptor->SetChannelName("F0");
    // One F0 value for each decimated sample, so 44100 input samples at decimation 4 give 11025
    // values.
    Descriptor->SetCount(InputCount / Set.Decimation);

    Base = 0;
    Search = true;
    Polarity = 0.0;
    PrevVoiced = false;
    LastEpochEnd = 0;
    LastSegmentEnd = 0;
    Gamma = 1.0;
    Phase = 0;
    // With an invalid setup the buffers below are not sized, so FindNext must take its
    // all-unvoiced branch and never reach FillFrame.
    ZeroPending = !Set.Valid;
    if (!Set.Valid)
        return;
    const std::int32_t l = Set.FrameLen;
    Raw.assign(static_cast<std::size_t>(l) * Set.Decimation, 0.0f);
    Filtered.assign(Raw.size(), 0.0f);
    // CoefCount samples of history lie before the frame. Residual needs all of them: its first
    // difference reads s[-p - 1], which is element 0 of this buffer.
    SBuffer.assign(static_cast<std::size_t>(Set.CoefCount + l), 0.0f);
    Diff.assign(static_cast<std::size_t>(Set.CoefCount + Set.MaxLag), 0.0);
    E.assign(static_cast<std::size_t>(l), 0.0f);
    G.assign(static_cast<std::size_t>(Set.MaxLag + 2), 0.0);
    Q.assign(static_cast<std::size_t>(Set.MaxLag + 2), 0.0);
    // A negative fill counts the input samples still to be thrown away before the first frame
    // begins.
    RawFill = -Set.Skip;
    SFill = 0;
    Hop = Set.Hop;
    Level = Set.LevelFloor + 36.0;
    LowPass.Design(2, 2000.0, dtMs);
}

// Returns true only for a complete frame. A short read keeps what arrived, together with RawFill,
// SFill and Phase, so a later call continues from there.
bool TEpochACF::FillFrame()
{
    const std::int32_t rawLen = static_cast<std::int32_t>(Raw.size());
    if (RawFill >= rawLen)
        return true;
    if (RawFill < 0) {
        // Skipped unfiltered: the low-pass delays what follows by about as much.
        std::int32_t got = 0;
        // Filtered serves as scratch space here; the skipped samples are not used.
        Source->Read(Filtered.data(), std::min(-RawFill, rawLen), &got);
        RawFill += std::clamp(got, 0, -RawFill);
        if (RawFill < 0)
            return false;
    }
    std::int32_t got = 0;
    const std::int32_t want = rawLen - RawFill;
    Source->Read(Raw.data() + RawFill, want, &got);
    got = std::clamp(got, 0, want);
    if (got == 0)
        return false;
    float* filtered = Filtered.data();
    // The low-pass works on a copy because Raw must stay unfiltered for the zero-crossing counts
    // in Voiced.
    std::memcpy(filtered, Raw.data() + RawFill, sizeof(float) * static_cast<std::size_t>(got));
    LowPass.Process(filtered, got - 1);
    float* s = SBuffer.data() + Set.CoefCount;
    const float scale = static_cast<float>(Set.Scale);
    for (std::int32_t i = 0; i < got; ++i) {
        // Keeps the first of every Decimation samples. Phase survives between reads, so a read of
        // 6 samples at decimation 4 keeps numbers 0 and 4, and the next read keeps its third
        // sample, number 8.
        if (Phase == 0 && SFill < Set.FrameLen)
            s[SFill++] = filtered[i] * scale;
        Phase = Phase + 1 == Set.Decimation ? 0 : Phase + 1;
    }
    RawFill += got;
    return RawFill >= rawLen;
}

// Compares the first Hop samples with the rest of the frame: both peaks must exceed the level
// threshold and lie within a factor of ten of each other. The zero-crossing rate must stay under
// the limit in the whole frame and in its first part. z1 is handed back because Residual sets its
// smoother by it.
bool TEpochACF::Voiced(double& z1) const
{
    const float* s = SBuffer.data() + Set.CoefCount;
    const std::int32_t l = Set.FrameLen;
    const std::int32_t h = std::clamp(Hop, 0, l);
    float pA = 0.0f, pB = 0.0f;
    for (std::int32_t i = 0; i < h; ++i)
        pA = std::max(pA, std::fabs(s[i]));
    for (std::int32_t i = h; i < l; ++i)
        pB = std::max(pB, std::fabs(s[i]));
    z1 = Zcr(Raw.data(), l * Set.Decimation, InputDtMs);
    const double z2 = Zcr(Raw.data(), h * Set.Decimation, InputDtMs);
    const double a = std::pow(10.0, Level / 20.0);
    double limit = ZcrBase;
    // The limit rises by 70 Hz for each dB the peak stands above the threshold. As ZcrBase lies
    // 1400 Hz under the ceiling, 20 dB reach it.
    if (pA > a)
        limit = std::min(ZcrBase + 70.0 * 20.0 * std::log10(pA / a), ZcrCeiling);
    return z1 <= limit && z1 > F0Floor && z2 <= limit && pA > a && pB > a && 0.1 * pA < pB && 0.1 * pB < pA;
}

void TEpochACF::Residual(double z1)
{
    const std::int32_t p = Set.CoefCount - 1;
    const std::int32_t l = Set.FrameLen;
    const float* s = SBuffer.data() + Set.CoefCount;
    double* d = Diff.data() + p;
    // The predictor is solved on the first difference, which lifts the high frequencies, but
    // applied below to the plain signal.
    for (std::int32_t i = -p; i < Set.MaxLag; ++i)
        d[i] = static_cast<double>(s[i]) - s[i - 1];
    SolveEpochPredictor(d, Set.MaxLag, p, Set.DtMs, Coefs.data(), LpcWork);
    double w = 1.0;
    for (std::int32_t k = 1; k <= p; ++k) {
        // Coefficient k is scaled by Gamma to the power k, which damps the predictor's resonances:
        // with Gamma 0.98 the tenth keeps about 0.82 of its value.
        w *= Gamma;
        Coefs[k] *= w;
    }
    float* e = E.data();
    for (std::int32_t n = 0; n < l; ++n) {
        double sum = 0.0;
        for (std::int32_t k = 0; k <= p; ++k)
            sum += Coefs[k] * s[n - k];
        e[n] = static_cast<float>(sum);
    }
    // Scaling the period by z1 / 100 turns the fixed 200 Hz below into a cutoff of 2 z1: for z1 =
    // 150 Hz it is 300 Hz.
    const double dt = Set.DtMs * z1 / 100.0;
    // The smoother's poles decay with the time constant sqrt 2 / (2 pi fc), fc = 2 z1 Hz.
    SmootherSettle =
        std::max(Nearest(1000.0 * std::numbers::sqrt2 / (4.0 * std::numbers::pi * z1 * Set.DtMs)), 0);
    Smoother.Design(1, 200.0, dt);
    Smoother.Process(e, l - 1);
    Smoother.Design(1, 200.0, dt);
    // The backward run cancels the delay of the forward one, so the peaks of e stay where the
    // epochs are.
    Smoother.ProcessBackward(e, l - 1);
}

// For each lag, correlates the end of the reference block, the first len samples of e, with the
// stretch one lag later. G is divided by the reference energy alone and may exceed 1 when the
// signal grows. Q is the amplitude ratio of the two stretches, so G / Q is a correlation
// normalised by both.
void TEpochACF::Correlate()
{
    const float* e = E.data();
    const std::int32_t h = Hop;
    const std::int32_t len = std::max(h, Set.RefLen);
    double e0 = 0.0;
    for (std::int32_t i = 0; i < len; ++i)
        e0 += static_cast<double>(e[i]) * e[i];
    std::int32_t k = h;
    double ew = 0.0;
    for (std::int32_t i = h; i < len + Set.MinLag; ++i)
        ew += static_cast<double>(e[i]) * e[i];
    for (std::int32_t lag = Set.MinLag; lag <= Set.MaxLag; ++lag) {
        double sum = 0.0;
        for (std::int32_t j = std::max(k, lag); j < len + lag; ++j)
            sum += static_cast<double>(e[j]) * e[j - lag];
        G[lag] = e0 > 0.0 ? sum / e0 : sum;
        Q[lag] = e0 > 0.0 && ew > 0.0 ? std::sqrt(ew / e0) : 1e-10;
        // After the last lag this sample could lie just past the frame, and no further lag needs
        // it.
        if (lag < Set.MaxLag)
            ew += static_cast<double>(e[len + lag]) * e[len + lag];
        // The later window grows with the lag until it holds h samples and then slides: its first
        // sample leaves the running energy as a new one enters, which saves summing it again for
        // each lag.
        if (len + lag - k >= h) {
            ew -= static_cast<double>(e[k]) * e[k];
            ++k;
        }
    }
    G[Set.MaxLag + 1] = 0.0;
}

double TEpochACF::Normalised(std::int32_t lag) const
{
    // The window Correlate sums for this lag: it grows with the lag up to the hop and never falls
    // below its length at MinLag; the later block ends at len + lag - 1, the earlier at len - 1.
    // The hop is at least MinLag, so the window never starts before e[0]. The smoother starts
    // from rest at e[0] and its start-up bends the first samples of e away from the signal, so
    // the blocks begin one time constant of it in, as long as that leaves half the window: a
    // later start leaves a block too short for a part period to average out.
    const float* e = E.data();
    const std::int32_t h = Hop;
    const std::int32_t len = std::max(h, Set.RefLen);
    const std::int32_t window = std::max(std::min(len - h + lag, h), len - h + Set.MinLag);
    // With hop and len 60, MinLag 11 and a settling time of 6, lag 30 compares from sample 30 on,
    // and lag 80 from sample 6 instead of 0.
    const std::int32_t first =
        std::max(len - window, std::min(SmootherSettle, len - std::max(window / 2, Set.MinLag)));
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

double TEpochACF::RefinePeriod(std::int32_t lag) const
{
    // The climb reads the neighbours on both sides, so a lag at either end of the range is
    // returned unrefined.
    if (lag <= Set.MinLag || lag >= Set.MaxLag)
        return lag;
    // g is divided by the energy of the reference block alone, so it rises and falls with the
    // energy of the block it is compared with; on a tone whose period is longer than the block
    // that moves its peak by a few per cent of the period. Divided by both blocks' energies the
    // correlation peaks where the blocks are most alike, at the period of a periodic signal. The
    // chosen lag climbs to that peak within its own lobe of g, so the choice of period stands.
    const double* g = G.data();
    std::int32_t c = lag;
    double here = Normalised(c);
    double below = Normalised(c - 1);
    double above = Normalised(c + 1);
    // Every step raises the value at c, so the climb ends.
    while (true) {
        if (above > here && c + 1 < Set.MaxLag && g[c + 1] > 0.0) {
            ++c;
            below = here;
            here = above;
            above = Normalised(c + 1);
            continue;
        }
        if (below > here && c - 1 > Set.MinLag && g[c - 1] > 0.0) {
            --c;
            above = here;
            here = below;
            below = Normalised(c - 1);
            continue;
        }
        break;
    }
    // A climb stopped at the edge of the lobe may leave no crest to fit.
    const double curve = below - 2.0 * here + above;
    if (!(curve < 0.0))
        return c;
    // The vertex of the parabola through the three values: 0.80, 0.90 and 0.84 give a curve of
    // -0.16 and move the lag by 0.125 towards the higher neighbour.
    return c + std::clamp((below - above) / (2.0 * curve), -1.0, 1.0);
}

// Takes the highest lobe of the correlation, then looks back for a shorter lag that explains the
// signal as well, since a periodic signal also peaks at multiples of its period. Returns 0 when no
// lobe passes PeakMin.
std::int32_t TEpochACF::ChoosePeriod() const
{
    const double* g = G.data();
    const std::int32_t maxLag = Set.MaxLag;
    std::int32_t i = Set.MinLag;
    // Leaves the lobe around lag zero, where any smooth signal resembles itself.
    while (i < maxLag && g[i] > 0.0)
        ++i;
    double threshold = PeakMin;
    std::int32_t best = 0;
    std::int32_t peakLag = 0;
    double peak = 0.0;
    std::int32_t lobeStart = i;
    std::int32_t scanStart = i;
    for (std::int32_t j = i + 1; j < maxLag; ++j) {
        if (g[j] < 0.0) {
            // A lobe counts only once a negative value closes it, so one still open at MaxLag is
            // not considered.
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
    if (best <= 0 || threshold >= 1.0 / PeakMin)
        return best;
    const double first = threshold;
    peak = 0.0;
    peakLag = 0;
    for (std::int32_t j = scanStart - 1; j >= Set.MinLag; --j) {
        if (g[j] >= 0.0) {
            if (g[j] > peak) {
                peak = g[j];
                peakLag = j;
            }
            continue;
        }
        // The nearer a lag is to zero, the higher its peak must be: against a best lag of 100, a
        // peak at 50 must exceed 0.25 and one at 33 must exceed 0.42. Lags up to twice MinLag,
        // about one period of F0Top, are left out.
        if (peakLag > 0 && peakLag > 2 * Set.MinLag && (peak > SubRatio * first || peak > SubRatio) &&
            peak > 0.75 - static_cast<double>(peakLag) / best)
            best = peakLag;
        peak = 0.0;
        peakLag = 0;
    }
    return best;
}

// Used while searching, when no earlier epoch tells where to look. It picks the stronger polarity,
// walks to the first sample past a fraction of that peak, and follows the pulse until it drops to
// a tenth of its height or changes sign.
void TEpochACF::FirstEpoch(std::int32_t& advance)
{
    const float* e = E.data();
    const std::int32_t l = Set.FrameLen;
    float pmax = 0.0f, nmax = 0.0f;
    for (std::int32_t i = 0; i < l; ++i) {
        pmax = std::max(pmax, e[i]);
        nmax = std::max(nmax, -e[i]);
    }
    std::int32_t j = 1;
    if (0.95 * Polarity + pmax - nmax > 0.0) {
        const double limit = 0.8 * PeakMin * pmax;
        while (j < Set.MaxLag && e[j] <= limit)
            ++j;
    } else {
        const double limit = -0.8 * PeakMin * nmax;
        while (j < Set.MaxLag && e[j] >= limit)
            ++j;
    }
    double v = e[j];
    while (v != 0.0 && j < Set.MaxLag - 1 && e[j + 1] / v > 0.1) {
        ++j;
        if (e[j] / v > 1.0)
            v = e[j];
    }
    if (j > Hop) {
        // The pulse lies too far in to end a reference block, so the frame moves up to it. With
        // Hop 80 and j 100 the advance is 30, which puts the pulse at 70; a Hop of 0 tells
        // AnalyseFrame to skip the correlation.
        advance = j - Hop + Hop / 8;
        Hop = 0;
        return;
    }
    advance = j;
    Hop = j;
}

// Looks for the next epoch within one period, starting an eighth of a period after the current
// hop. On return hop is the next frame's reference length. In each branch advance + hop equals c,
// the end of the new pulse, so the next reference block ends exactly there.
void TEpochACF::Track(std::int32_t period, std::int32_t& hop, std::int32_t& advance, std::int32_t& epoch)
{
    const float* e = E.data();
    const std::int32_t l = Set.FrameLen;
    const std::int32_t s = hop + period / 8;
    const std::int32_t end = std::min(s + period, l - 1);
    std::int32_t ip = 0, in = 0;
    float pmax = 0.0f, nmax = 0.0f;
    for (std::int32_t i = s; i <= end; ++i) {
        if (e[i] > pmax) {
            pmax = e[i];
            ip = i;
        }
        if (-e[i] > nmax) {
            nmax = -e[i];
            in = i;
        }
    }
    // The previous asymmetry weighs in at 0.95, so one odd pulse does not easily switch the
    // tracked polarity.
    const double hNew = 0.95 * Polarity + pmax - nmax;
    std::int32_t ep = ip;
    if (hNew < 0.0 && in > 0)
        ep = in;
    if (ep <= hop)
        ep = hop + 1;
    ep = std::min(ep, l - 1);
    std::int32_t c = ep;
    while (e[ep] != 0.0f && c < l - 1 && e[c + 1] / e[ep] > 0.1f)
        ++c;
    advance = hop;
    hop = c - hop;
    // The wanted reference reaches 0.6 of a period back from the epoch. For a period of 90, an
    // epoch at 145 and c at 150 that is 59 samples; from an old hop of 60 the advance becomes 91.
    std::int32_t d = std::min(c + (6 * period) / 10 - ep, l - Set.MaxLag);
    if (Polarity * hNew < 0.0 && d > hop) {
        hop = std::min(d, c);
        advance = c - hop;
    } else {
        d = std::max(d, Set.RefLen);
        if (d < hop) {
            advance += hop - d;
            hop = d;
        }
    }
    Polarity = hNew;
    epoch = ep;
}

// Decides one frame. A lag of 0 on return means unvoiced; advance is how far the caller must shift
// the buffers, and Hop is already the next frame's.
void TEpochACF::AnalyseFrame(std::int32_t& lag, double& f0Hz, std::int32_t& epoch, std::int32_t& advance)
{
    const std::int32_t l = Set.FrameLen;
    const float* s = SBuffer.data() + Set.CoefCount;
    lag = 0;
    f0Hz = 0.0;
    epoch = 0;
    const std::int32_t h0 = l - Set.MaxLag;
    advance = Search ? h0 / 4 : Hop;
    if (Trace != nullptr)
        Trace->ShowSignal(s, l - 1, ClampIndex(Base * Set.Decimation, 0, INT32_MAX), Set.DtMs);

    double energy = 0.0;
    for (std::int32_t i = 0; i < l; ++i)
        energy += static_cast<double>(s[i]) * s[i];
    // Keeps the threshold between 24 dB under and 15 dB over the frame's mean level, without
    // lowering it to the floor. A frame at -20 dB lifts a threshold of -60 to -44. Silence has no
    // logarithm and leaves it alone.
    if (energy > 0.0) {
        const double ld = 10.0 * std::log10(energy / l);
        if (ld - 24.0 > Level)
            Level = ld - 24.0;
        else if (ld + 15.0 < Level && ld + 15.0 > Set.LevelFloor)
            Level = ld + 15.0;
    }

    double z1 = 0.0;
    bool tracked = false;
    std::int32_t trackedHop = 0;
    if (!Voiced(z1)) {
        Search = true;
    } else {
        if (Search)
            Gamma = std::exp(-std::numbers::pi * Bandwidth * Set.DtMs);
        Residual(z1);
        if (Search)
            FirstEpoch(advance);
        if (Hop > 0) {
            // Holds the reference within the bounds Correlate needs: at most what MaxLag leaves of
            // the frame, at least MinLag.
            Hop = std::max(std::min(Hop, l - Set.MaxLag), Set.MinLag);
            Correlate();
            lag = ChoosePeriod();
            if (lag <= 0) {
                advance = Set.MaxLag;
                // A correlation this far above 1 means that the later stretch is much stronger
                // than the reference, so the frame is given up and the search starts again after
                // it.
                Search = true;
            } else if (G[lag] > 1.0 / PeakMin) {
                lag = 0;
                advance = Hop;
                Search = true;
            } else {
                trackedHop = Hop;
                Track(lag, trackedHop, advance, epoch);
                tracked = true;
                // For the next frame the damping follows the period: over one whole lag it amounts
                // to exp(-2 pi Bandwidth), whatever the lag.
                Gamma = std::exp(-2.0 * std::numbers::pi * Bandwidth / lag);
                // A weak correlation makes the frame unvoiced, yet tracking goes on from the epoch
                // found, since Search is still cleared below.
                if (G[lag] / Q[lag] >= RhoMin) {
                    // A lag of one sample refined down to nothing would give an infinite F0.
                    const double m = std::max(RefinePeriod(lag), 1.0);
                    f0Hz = std::clamp(1000.0 / (m * Set.DtMs), 0.0, std::max(F0Ceiling, 0.0));
                } else {
                    lag = 0;
                }
                Search = false;
            }
            if (Marks != nullptr)
                MarkTimes.push_back(static_cast<double>(Base) * Set.DtMs);
        }
        if (Trace != nullptr) {
            Trace->ShowResidual(E.data(), l - 1, epoch, advance, tracked ? trackedHop : h0, Hop, Set.DtMs);
            if (Hop > 0)
                Trace->ShowCorrelation(G.data() + Set.MinLag, Set.MaxLag - Set.MinLag, lag, Set.DtMs,
                                       Set.MinLag * Set.DtMs, Set.MaxLag - Set.MinLag, Q.data() + Set.MinLag);
        }
    }
    Hop = tracked ? trackedHop : h0;
    // Every frame moves on, by no more than the frame holds: a call that did not advance would
    // find the same frame again and a caller that loops on it would never return.
    advance = std::clamp(advance, 1, l);
}

// Moves the history before the frame along with it, so the samples just ahead of the new frame are
// there for the predictor. Called only after a full frame and with advance at most FrameLen, so
// neither fill turns negative.
void TEpochACF::Shift(std::int32_t advance)
{
    const std::size_t keep = SBuffer.size() - static_cast<std::size_t>(advance);
    std::memmove(SBuffer.data(), SBuffer.data() + advance, keep * sizeof(float));
    SFill -= advance;
    const std::size_t rawShift = static_cast<std::size_t>(advance) * Set.Decimation;
    std::memmove(Raw.data(), Raw.data() + rawShift, (Raw.size() - rawShift) * sizeof(float));
    RawFill -= static_cast<std::int32_t>(rawShift);
    Base += advance;
}

bool TEpochACF::FindNext(std::int32_t* epochStart, std::int32_t* epochLength, double* f0Hz,
                         std::int32_t* segmentStart, std::int32_t* segmentLength)
{
    std::int32_t outStart = 0, outLength = 0, segStart = 0, segLength = 0;
    double f0 = 0.0;
    const auto report = [&] {
        if (epochStart != nullptr)
            *epochStart = outStart;
        if (epochLength != nullptr)
            *epochLength = outLength;
        if (f0Hz != nullptr)
            *f0Hz = f0;
        if (segmentStart != nullptr)
            *segmentStart = segStart;
        if (segmentLength != nullptr)
            *segmentLength = segLength;
    };
    if (Source == nullptr)
        return false;
    if (ZeroPending) {
        // One unvoiced segment over the whole F0 channel, then the end.
        ZeroPending = false;
        segLength = Descriptor->GetCount();
        report();
        DropSource();
        return true;
    }
    if (Source->AtEnd()) {
        DropSource();
        return false;
    }
    // False while AtEnd is still false means that the source had too little to give for now, and
    // the caller may try again.
    if (!FillFrame())
        return false;

    std::int32_t lag = 0, epoch = 0, advance = 0;
    AnalyseFrame(lag, f0, epoch, advance);
    std::int64_t start = 0, length = 0;
    if (lag == 0) {
        // An unvoiced frame reports an epoch of length 0, a bare position.
        start = Base + Hop / 2;
    } else if (!PrevVoiced) {
        length = lag;
        // The first voiced epoch reaches one lag back from its pulse but not before the frame:
        // with Base 1000, pulse 60 and lag 90 it is cut to start 1000, length 60.
        start = Base + epoch - lag;
        if (start < Base) {
            length -= Base - start;
            start = Base;
        }
    } else {
        // Later epochs begin where the last one ended, so a voiced stretch has no gaps.
        start = LastEpochEnd;
        length = std::max<std::int64_t>(Base + epoch - start, 0);
    }
    LastEpochEnd = start + length;
    std::int64_t segFirst = start, segLast = start + length;
    if (lag == 0) {
        // An unvoiced segment covers what lies between the last segment and this frame.
        segFirst = LastSegmentEnd;
        segLast = std::max(Base, segFirst);
    }
    LastSegmentEnd = segLast;
    // With both limited to half the 32-bit range, start plus length cannot overflow for the
    // caller.
    const std::int64_t top = INT32_MAX / 2;
    // Epochs are reported in input samples, segments in samples of the F0 channel, which is why
    // only the epochs are multiplied.
    outStart = ClampIndex(start * Set.Decimation, 0, top);
    outLength = ClampIndex(length * Set.Decimation, 0, top);
    segStart = ClampIndex(segFirst, 0, top);
    segLength = ClampIndex(segLast - segFirst, 0, top);
    Shift(advance);
    PrevVoiced = lag != 0;
    report();
    return true;
}

TCheckedEpochFinder::TCheckedEpochFinder(IEpochFinder* inner) : Inner(inner)
{
    AddRefSafe(inner);
}

TCheckedEpochFinder::~TCheckedEpochFinder()
{
    ReleaseSafe(Inner);
}

void TCheckedEpochFinder::GetDescriptor(IWaveDescriptorC** descriptor)
{
    if (descriptor == nullptr)
        return;
    *descriptor = nullptr;
    if (Inner == nullptr)
        return;
    TRef<IWaveDescriptorC> theirs;
    Inner->GetDescriptor(theirs.Out());
    // Works on a copy, so the corrections below do not alter the external finder's own descriptor.
    TRef<TWaveDescriptorC> ours = CopyDescriptor(theirs.Get());
    // The count sizes the F0 image: never more than one value per input sample.
    ours->SetCount(std::clamp(ours->GetCount(), 0, InputCount));
    double dt = 0.0;
    ours->GetSamplePeriod(&dt);
    if (!(std::isfinite(dt) && dt > 0.0 && dt >= InputDtMs))
        ours->SetSamplePeriod(InputDtMs > 0.0 ? InputDtMs : kDefaultSamplePeriodMs);
    // FindNext limits segments by this count; until a descriptor has been asked for, the input
    // count from Connect stands in.
    OutputCount = ours->GetCount();
    *descriptor = ours.Detach();
}

void TCheckedEpochFinder::Connect(IWaveSourceC* source)
{
    InputCount = 0;
    InputDtMs = 0.0;
    NextEpoch = 0;
    if (source != nullptr) {
        TRef<IWaveDescriptorC> in;
        source->GetDescriptor(in.Out());
        if (in) {
            InputCount = std::max(in->GetCount(), 0);
            in->GetSamplePeriod(&InputDtMs);
        }
    }
    OutputCount = InputCount;
    if (Inner != nullptr)
        Inner->Connect(source);
}

bool TCheckedEpochFinder::FindNext(std::int32_t* epochStart, std::int32_t* epochLength, double* f0Hz,
                                   std::int32_t* segmentStart, std::int32_t* segmentLength)
{
    if (Inner == nullptr)
        return false;
    std::int32_t start = 0, length = 0, segStart = 0, segLength = 0;
    double f0 = 0.0;
    if (!Inner->FindNext(&start, &length, &f0, &segStart, &segLength))
        return false;
    // Epochs only move forward and stay inside the input; segments inside the F0 channel.
    start = std::clamp(start, NextEpoch, InputCount);
    // NextEpoch is itself at most InputCount, so the room left is never negative: of 1000 samples,
    // an epoch at 990 with length 50 keeps 10.
    length = std::clamp(length, 0, InputCount - start);
    NextEpoch = start;
    segStart = std::clamp(segStart, 0, OutputCount);
    segLength = std::clamp(segLength, 0, OutputCount - segStart);
    if (!(std::isfinite(f0) && f0 > 0.0))
        f0 = 0.0;
    if (epochStart != nullptr)
        *epochStart = start;
    if (epochLength != nullptr)
        *epochLength = length;
    if (f0Hz != nullptr)
        *f0Hz = f0;
    if (segmentStart != nullptr)
        *segmentStart = segStart;
    if (segmentLength != nullptr)
        *segmentLength = segLength;
    return true;
}

TRef<IEpochFinder> CreateEpochFinder(double f0CeilingHz, IEpochFinderLoader* loader)
{
    if (loader != nullptr) {
        // Adopt takes over the reference that came with the new object, and the wrapper adds its
        // own before this one is dropped. Without an external finder the built-in one is used.
        TRef<IEpochFinder> external = TRef<IEpochFinder>::Adopt(loader->CreateExternal());
        if (external)
            return TRef<IEpochFinder>(New<TCheckedEpochFinder>(external.Get()));
    }
    return TRef<IEpochFinder>(New<TEpochACF>(f0CeilingHz));
}

} // namespace vk27
