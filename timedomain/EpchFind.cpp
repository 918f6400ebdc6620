#include "timedomain/EpchFind.h"

#include "timedomain/EpochPeriod.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

namespace vk27 {
namespace {

/// Input intervals below which the input is decimated by 4 (above 28 kHz) and by 2 (above
/// 14 kHz), so that the analysis runs at most at about 14 kHz.
constexpr double kDecimateBy4BelowMs = 1.0 / 28.0;
constexpr double kDecimateBy2BelowMs = 1.0 / 14.0;
/// Bounds of a frame, in analysis and in input samples: they size the frame buffers.
constexpr std::int32_t kMaxFrameLen = 2000;
constexpr std::int32_t kMaxRawFrameLen = 8192;
/// The anti-alias low-pass in front of the decimation, and its corner in rad/s.
constexpr double kLowPassHz = 2000.0;
constexpr double kLowPassRadPerS = 2.0 * std::numbers::pi * kLowPassHz;
/// The low-pass delays the signal by about 2.6 / corner (in s); as many input samples are
/// skipped at the start so that epochs fall where the pulses are in the input.
constexpr double kLowPassDelayRad = 2.6;
/// The smoother of the residual: a 2nd-order low-pass designed at 200 Hz, rescaled per frame.
constexpr double kSmootherHz = 200.0;
/// The level threshold starts this far above the quantisation floor, so that the first frames
/// must hold a real signal before they count as voiced.
constexpr double kLevelStartDb = 36.0;
/// The threshold rises to this far below a louder frame's level, and falls to this far above a
/// quieter one's: it follows the talker's level but lags behind a fall.
constexpr double kLevelRiseBelowDb = 24.0;
constexpr double kLevelFallAboveDb = 15.0;
/// The zero-crossing limit of a voiced frame rises by this much for each dB of peak above the
/// level threshold: loud vowels carry more high-frequency energy than quiet ones.
constexpr double kZcrRisePerDb = 70.0;
/// The limit at the threshold lies this far below the ceiling (20 dB of rise).
constexpr double kZcrBaseBelowCeilingHz = 1400.0;
/// The zero-crossing ceiling is raised to this times the highest F0 searched when that is higher.
constexpr double kZcrCeilingOverF0Top = 1.1;
/// The next reference block ends this many tenths of a period after the pulse it starts at,
/// before the next pulse's rise.
constexpr std::int32_t kNextBlockTenths = 6;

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

/// Sign changes between x[i] and x[i + 1] for i in from .. to - 2.
std::int32_t Crossings(const float* x, std::int32_t from, std::int32_t to)
{
    std::int32_t count = 0;
    for (std::int32_t i = from; i + 1 < to; ++i)
        count += (x[i] >= 0.0f) != (x[i + 1] >= 0.0f) ? 1 : 0;
    return count;
}

/// Zero-crossing frequencies in Hz at dtMs of x[0..n-1] and of its start x[0..head-1]
/// (head <= n), each sample pair counted once: 1 / dt for an empty stretch.
std::pair<double, double> Zcr(const float* x, std::int32_t n, std::int32_t head, double dtMs)
{
    const auto frequency = [dtMs](std::int32_t count, std::int32_t length) {
        return length <= 0 ? 1.0 / dtMs : count * 500.0 / (dtMs * length);
    };
    const std::int32_t headCount = Crossings(x, 0, head);
    const std::int32_t count = headCount + Crossings(x, std::max(head - 1, 0), n);
    return {frequency(count, n), frequency(headCount, head)};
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

void TEpochACF::ComputeZcrLimits()
{
    ZcrCeiling = std::max(ZcrCeiling, kZcrCeilingOverF0Top * F0Top);
    ZcrBase = ZcrCeiling - kZcrBaseBelowCeilingHz;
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
    *descriptor = TRef<IWaveDescriptorC>(Descriptor).Detach();
}

bool TEpochACF::AtEnd()
{
    return !Source;
}

void TEpochACF::DropSource()
{
    Source.Reset();
    if (Marks != nullptr) {
        Marks->MarksReady(MarkTimes.data(), static_cast<std::int32_t>(MarkTimes.size()));
        MarkTimes.clear();
    }
}

void TEpochACF::Connect(IWaveSourceC* source)
{
    Source.Reset(source);
    MarkTimes.clear();
    if (source == nullptr)
        return;
    TRef<IWaveDescriptorC> in;
    source->GetDescriptor(in.Out());
    SetUp(in.Get());
}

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
    if (dec <= 0)
        dec = !dtOk ? 1 : dtMs < kDecimateBy4BelowMs ? 4 : dtMs < kDecimateBy2BelowMs ? 2 : 1;
    Set.Decimation = std::min(dec, 64);
    const double t = Set.Decimation * (dtOk ? dtMs : 1.0);
    Set.DtMs = t;
    const bool pitchOk = F0Top > 0.0 && std::isfinite(F0Top);
    Set.MinLag = pitchOk ? Nearest(500.0 / (F0Top * t)) : 0;
    Set.MaxLag = Nearest(1000.0 / (F0Floor * t));
    Set.FrameLen =
        std::min({Nearest((1000.0 / F0Floor + ExtraMs) / t), kMaxFrameLen, kMaxRawFrameLen / Set.Decimation});
    Set.Hop = Set.FrameLen - Set.MaxLag;
    Set.RefLen = std::min(Nearest(RefMs / t), Set.Hop);
    Set.CoefCount = Nearest(1.0 / t) + 5;
    Set.Skip = dtOk ? std::max(Nearest(1000.0 * kLowPassDelayRad / (kLowPassRadPerS * dtMs)), 0) : 0;
    Set.LevelFloor = 24.0 - 6.0 * bits;
    Set.Scale = 4.0 / EffectiveRange(range);
    if (!std::isfinite(Set.Scale))
        Set.Scale = 1.0;
    // These size the buffers and bound every loop of the analysis; header rates, presets and
    // ceilings that break them give an all-zero F0 channel instead of a read past a buffer.
    Set.Valid = dtOk && Set.MinLag >= 1 && Set.MinLag < Set.MaxLag && Set.Hop >= std::max(4, Set.MinLag) &&
                Set.CoefCount - 1 <= kMaxEpochOrder && Set.RefLen >= 1;

    Descriptor.Reset(CopyDescriptor(in));
    Descriptor->SetUnits("Hz");
    Descriptor->SetRange(F0Ceiling);
    Descriptor->SetOffset(-F0Ceiling / 2.0);
    Descriptor->SetLog2Range(16);
    Descriptor->SetSamplePeriod(t);
    Descriptor->SetChannelName("F0");
    Descriptor->SetCount(InputCount / Set.Decimation);

    Base = 0;
    Search = true;
    Polarity = 0.0;
    PrevVoiced = false;
    LastEpochEnd = 0;
    LastSegmentEnd = 0;
    Gamma = 1.0;
    Phase = 0;
    ZeroPending = !Set.Valid;
    if (!Set.Valid)
        return;
    const std::int32_t l = Set.FrameLen;
    Raw.assign(static_cast<std::size_t>(l) * Set.Decimation, 0.0f);
    Filtered.assign(Raw.size(), 0.0f);
    SBuffer.assign(static_cast<std::size_t>(Set.CoefCount + l), 0.0f);
    Diff.assign(static_cast<std::size_t>(Set.CoefCount + Set.MaxLag), 0.0);
    E.assign(static_cast<std::size_t>(l), 0.0f);
    G.assign(static_cast<std::size_t>(Set.MaxLag + 2), 0.0);
    Q.assign(static_cast<std::size_t>(Set.MaxLag + 2), 0.0);
    RawFill = -Set.Skip;
    SFill = 0;
    Hop = Set.Hop;
    Level = Set.LevelFloor + kLevelStartDb;
    LowPass.Design(2, kLowPassHz, dtMs);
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
    const auto [whole, head] = Zcr(Raw.data(), l * Set.Decimation, h * Set.Decimation, InputDtMs);
    z1 = whole;
    const double z2 = head;
    const double a = std::pow(10.0, Level / 20.0);
    double limit = ZcrBase;
    if (pA > a)
        limit = std::min(ZcrBase + kZcrRisePerDb * 20.0 * std::log10(pA / a), ZcrCeiling);
    return z1 <= limit && z1 > F0Floor && z2 <= limit && pA > a && pB > a && 0.1 * pA < pB && 0.1 * pB < pA;
}

void TEpochACF::Residual(double z1)
{
    const std::int32_t p = Set.CoefCount - 1;
    const std::int32_t l = Set.FrameLen;
    const float* s = SBuffer.data() + Set.CoefCount;
    double* d = Diff.data() + p;
    for (std::int32_t i = -p; i < Set.MaxLag; ++i)
        d[i] = static_cast<double>(s[i]) - s[i - 1];
    SolveEpochPredictor(d, Set.MaxLag, p, Set.DtMs, Coefs.data(), LpcWork);
    double w = 1.0;
    for (std::int32_t k = 1; k <= p; ++k) {
        w *= Gamma;
        Coefs[k] *= w;
    }
    // Four outputs at a time, each summed in the order of k as alone: the same values, with the
    // sums no longer waiting on each other.
    float* e = E.data();
    const double* a = Coefs.data();
    std::int32_t n = 0;
    for (; n + 3 < l; n += 4) {
        double r0 = 0.0, r1 = 0.0, r2 = 0.0, r3 = 0.0;
        for (std::int32_t k = 0; k <= p; ++k) {
            const float* x = s + n - k;
            r0 += a[k] * x[0];
            r1 += a[k] * x[1];
            r2 += a[k] * x[2];
            r3 += a[k] * x[3];
        }
        e[n] = static_cast<float>(r0);
        e[n + 1] = static_cast<float>(r1);
        e[n + 2] = static_cast<float>(r2);
        e[n + 3] = static_cast<float>(r3);
    }
    for (; n < l; ++n) {
        double sum = 0.0;
        for (std::int32_t k = 0; k <= p; ++k)
            sum += a[k] * s[n - k];
        e[n] = static_cast<float>(sum);
    }
    const double dt = Set.DtMs * z1 / 100.0;
    // The smoother's poles decay with the time constant sqrt 2 / (2 pi fc), fc = 2 z1 Hz.
    SmootherSettle =
        std::max(Nearest(1000.0 * std::numbers::sqrt2 / (4.0 * std::numbers::pi * z1 * Set.DtMs)), 0);
    Smoother.Design(1, kSmootherHz, dt);
    Smoother.Process(e, l - 1);
    Smoother.Design(1, kSmootherHz, dt);
    Smoother.ProcessBackward(e, l - 1);
}

void TEpochACF::ObserveFrame(std::span<const float>, double) {}

std::int32_t TEpochACF::ChooseLag(const TPeriodFrame& frame)
{
    return ChoosePeriod(frame.G, frame.Window, {PeakMin, SubRatio});
}

bool TEpochACF::IsPeriodic(const TPeriodFrame& frame, std::int32_t lag)
{
    return frame.G[lag] / frame.Q[lag] >= RhoMin;
}

TPeriodWindow TEpochACF::PeriodWindow() const
{
    return {Set.MinLag, Set.MaxLag, Hop, Set.RefLen, SmootherSettle};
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
    std::int32_t d = std::min(c + (kNextBlockTenths * period) / 10 - ep, l - Set.MaxLag);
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
    ObserveFrame({s, static_cast<std::size_t>(l)}, energy);
    if (energy > 0.0) {
        const double ld = 10.0 * std::log10(energy / l);
        if (ld - kLevelRiseBelowDb > Level)
            Level = ld - kLevelRiseBelowDb;
        else if (ld + kLevelFallAboveDb < Level && ld + kLevelFallAboveDb > Set.LevelFloor)
            Level = ld + kLevelFallAboveDb;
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
            Hop = std::max(std::min(Hop, l - Set.MaxLag), Set.MinLag);
            const TPeriodFrame frame = {{s, static_cast<std::size_t>(l)}, E, G, Q, PeriodWindow()};
            const TPeriodWindow& window = frame.Window;
            CorrelatePeriods(E, window, G, Q);
            lag = ChooseLag(frame);
            if (lag <= 0) {
                advance = Set.MaxLag;
                Search = true;
            } else if (G[lag] > 1.0 / PeakMin) {
                lag = 0;
                advance = Hop;
                Search = true;
            } else {
                trackedHop = Hop;
                Track(lag, trackedHop, advance, epoch);
                tracked = true;
                Gamma = std::exp(-2.0 * std::numbers::pi * Bandwidth / lag);
                if (IsPeriodic(frame, lag)) {
                    // A lag of one sample refined down to nothing would give an infinite F0.
                    const double m = std::max(RefinePeriod(E, G, window, lag), 1.0);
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
    if (!Source)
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
    if (!FillFrame())
        return false;

    std::int32_t lag = 0, epoch = 0, advance = 0;
    AnalyseFrame(lag, f0, epoch, advance);
    std::int64_t start = 0, length = 0;
    if (lag == 0) {
        start = Base + Hop / 2;
    } else if (!PrevVoiced) {
        length = lag;
        start = Base + epoch - lag;
        if (start < Base) {
            length -= Base - start;
            start = Base;
        }
    } else {
        start = LastEpochEnd;
        length = std::max<std::int64_t>(Base + epoch - start, 0);
    }
    LastEpochEnd = start + length;
    std::int64_t segFirst = start, segLast = start + length;
    if (lag == 0) {
        segFirst = LastSegmentEnd;
        segLast = std::max(Base, segFirst);
    }
    LastSegmentEnd = segLast;
    const std::int64_t top = INT32_MAX / 2;
    outStart = ClampIndex(start * Set.Decimation, 0, top);
    outLength = ClampIndex(length * Set.Decimation, 0, top);
    segStart = ClampIndex(segFirst, 0, top);
    segLength = ClampIndex(segLast - segFirst, 0, top);
    Shift(advance);
    PrevVoiced = lag != 0;
    report();
    return true;
}

} // namespace vk27
