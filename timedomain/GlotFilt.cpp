/*
 * Inverse-filters a channel cycle by cycle into a glottal waveform and records the measures of its
 * pulses. Setup builds the filtered image, the frame sequence and the predictor, and has to
 * succeed before Deliver can write. For each frame Deliver passes the samples well ahead of the
 * epoch through, then Cycle filters up to one period past it, finds the landmarks and writes only
 * as far as the next opening. Buffer holds the input from sample Pos on, so what lies after the
 * cut is filtered again with the next cycle's coefficients. A block goes through Filter or
 * PassThrough first, then Finish, then Shift.
 */
#include "timedomain/GlotFilt.h"

#include "filters/HPF.h"
#include "filters/RothPreFilt.h"
#include "text/Numbers.h"
#include "wave/WaveDescriptor.h"

#include <algorithm>
#include <cmath>

namespace vk27 {
namespace {

/// The front end's high-pass and the pre-emphasis time constant.
constexpr double kPreFilterHighPassMs = 0.5;
constexpr double kMicHighPassHz = 50.0;
/// Before an epoch the catch-up stops this many samples short, so that the cycle's block holds
/// the run-up to the epoch.
constexpr std::int32_t kCatchUpLead = 1024;
constexpr std::int32_t kFlowMaskLog2Range = 16;
constexpr std::int32_t kMicLog2Range = 14;
constexpr double kMicRangeFactor = 4.0;
constexpr double kClosureFraction = 0.1;  ///< of the steepest fall: the fall has ended
constexpr double kOpeningFraction = 0.12; ///< of the rise from the valley to the next peak

float Saturate(double value, double limit)
{
    // Infinities go to the limit of their sign; NaN fails both comparisons and becomes 0.
    if (!std::isfinite(value))
        return value > 0.0 ? static_cast<float>(limit) : value < 0.0 ? static_cast<float>(-limit) : 0.0f;
    return static_cast<float>(std::clamp(value, -limit, limit));
}

double MeanOf(std::span<const float> y)
{
    double sum = 0.0;
    for (const float v : y)
        sum += v;
    return y.empty() ? 0.0 : sum / static_cast<double>(y.size());
}

} // namespace

int GlotOrder(double dtMs)
{
    if (!(dtMs > 0.0) || !std::isfinite(dtMs))
        return 0;
    // One coefficient per sample in a millisecond plus 4: an interval of 0.1 ms gives 10 + 4 = 14,
    // before the clamp.
    const double order = std::nearbyint(1.0 / dtMs) + 4.0;
    return static_cast<int>(std::clamp(order, 0.0, static_cast<double>(kMaxGlotOrder)));
}

void TGlotList::Add(const TGlotPulse& pulse)
{
    // Storage grows by whole blocks, so records already added keep their addresses.
    if (RecordCount % kBlockRecords == 0)
        Blocks.push_back(std::make_unique<TGlotPulse[]>(kBlockRecords));
    Blocks.back()[RecordCount % kBlockRecords] = pulse;
    ++RecordCount;
}

bool TGlotListAccess::Seek(double tMs)
{
    // A failed search leaves Index at Count, from where Next fails as well.
    for (Index = 0; Index < List.Count(); ++Index)
        if (List.At(Index).PulseStart >= tMs)
            return true;
    return false;
}

bool TGlotListAccess::Next()
{
    if (Index + 1 >= List.Count())
        return false;
    ++Index;
    return true;
}

TGlotLandmarks FindGlotLandmarks(std::span<const float> y, std::int32_t s)
{
    TGlotLandmarks marks;
    const auto n = static_cast<std::int32_t>(y.size());
    // An epoch at or past the block's end (the channel's end, or an untrusted finder) has no
    // cycle in this block to measure.
    if (n < 1 || s > n - 1)
        return marks;
    std::int32_t last = n - 1;
    std::int32_t i = std::max(s, 0);
    // An epoch on the rise (an opening excitation) first climbs to the pulse's peak, so that
    // the peak and the fall are found in the cycle and not at the epoch itself.
    while (i < last && y[i + 1] > y[i])
        ++i;
    while (i < last && y[i + 1] < y[i])
        ++i; // down to the valley after the epoch
    // A falling tail is dropped, so that the search for the next peak ends on a rise or at its
    // top.
    while (i < last && y[last] < y[last - 1])
        --last;

    // The search runs from the block's start, not from the epoch, because the pulse's peak may lie
    // in the run-up. Of equal peaks the first is taken.
    std::int32_t a = i;
    for (std::int32_t k = 0; k < i; ++k)
        if (y[k] > y[a])
            a = k;
    // b is the lower sample of the largest one-sample drop between the peak and the valley; it
    // stays at i when nothing falls in between.
    std::int32_t b = i;
    double dMax = 0.0;
    for (std::int32_t k = a + 1; k < i; ++k) {
        const double drop = static_cast<double>(y[k - 1]) - y[k];
        if (drop > dMax) {
            dMax = drop;
            b = k;
        }
    }
    // The closure is the first sample after the steepest fall whose own drop is no more than a
    // tenth of that fall.
    std::int32_t c = b + 1;
    while (c <= i && static_cast<double>(y[c - 1]) - y[c] > kClosureFraction * dMax)
        ++c;
    std::int32_t v = i;
    for (std::int32_t k = i + 1; k < last; ++k)
        if (y[k] < y[v])
            v = k;
    std::int32_t next = last;
    for (std::int32_t k = v + 1; k < last; ++k)
        if (y[k] > y[next])
            next = k;
    // Walking back from the next peak finds the last sample that is still near the valley's level;
    // the opening is the one after it.
    std::int32_t r = next - 1;
    const double threshold = y[v] + kOpeningFraction * (static_cast<double>(y[next]) - y[v]);
    while (r > v && y[r] > threshold)
        --r;

    // For y = 0, 4, 9, 5, 1, 0.8, 0.7, 0.7, 3, 8, 6 and s = 2 the peak is 2, the steepest fall 3,
    // the closure 5 and the valley 6. The tail's 6 is dropped, so the next peak is 9; the
    // threshold is 0.7 + 0.12 x 7.3 = 1.576 and the opening 8.
    marks.Found = true;
    marks.Peak = a;
    marks.SteepestFall = b;
    marks.Closure = std::min(c, n);
    marks.Valley = v;
    marks.NextPeak = next;
    // A block too short for a valley and a next peak is taken whole.
    marks.Opening = r + 1 >= 1 ? r + 1 : n;
    return marks;
}

// The pulse is y up to the opening, and the closure splits it into an open and a closed part. With
// closure 5, opening 8 and 0.1 ms per sample the period is 0.8 ms and the open quotient 5 / 8 =
// 0.625; a fall from 9 to 5 gives a declination of 40 per ms.
TGlotPulse MeasureGlotPulse(std::span<const float> y, const TGlotLandmarks& marks, double startMs,
                            double dtMs)
{
    TGlotPulse pulse;
    const std::int32_t o = std::clamp(marks.Opening, 1, static_cast<std::int32_t>(y.size()));
    pulse.PulseStart = startMs;
    pulse.PulsePeriod = o * dtMs;
    pulse.PeakFlow = y[marks.Peak];
    const std::int32_t b = marks.SteepestFall;
    if (b > 0 && b < o)
        pulse.MaxDeclination = static_cast<float>((static_cast<double>(y[b - 1]) - y[b]) / dtMs);
    // A closure at or past the opening leaves no closed part: ClosedFlow keeps its default and the
    // open quotient is 1.
    const std::int32_t c = std::min(marks.Closure, o);
    if (c < o)
        pulse.ClosedFlow = static_cast<float>(MeanOf(y.subspan(c, o - c)));
    pulse.OpenQuotient = static_cast<float>(static_cast<double>(c) / o);
    pulse.MeanFlow = static_cast<float>(MeanOf(y.first(o)));
    return pulse;
}

void TForwardPred::Reset(int order)
{
    // History holds the last Order input samples, oldest first; zeros stand for silence before the
    // start.
    Order = std::clamp(order, 0, kMaxGlotOrder);
    History.assign(static_cast<std::size_t>(Order), 0.0f);
}

// Each output is a weighted sum of the current and the p previous inputs. in and out must not
// overlap, since later outputs still read earlier inputs. History is only read here, so a block
// can be filtered again from the same state until Shift moves it on.
void TForwardPred::Filter(std::span<const float> in, std::span<float> out, std::span<const double> coefs)
{
    const int p = std::min<int>(Order, static_cast<int>(coefs.size()) - 1);
    const auto n = static_cast<std::int32_t>(in.size());
    for (std::int32_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = 0; k <= p; ++k)
            sum += coefs[k] * (i - k >= 0 ? in[i - k] : History[Order + i - k]);
        out[i] = static_cast<float>(sum);
    }
}

void TForwardPred::PassThrough(std::span<const float> in, std::span<float> out)
{
    std::copy(in.begin(), in.end(), out.begin());
}

void TForwardPred::Shift(std::span<const float> in)
{
    if (Order == 0)
        return;
    const auto n = static_cast<std::int32_t>(in.size());
    if (n >= Order) {
        std::copy(in.end() - Order, in.end(), History.begin());
        return;
    }
    // With Order 4, a history of 1, 2, 3, 4 and the input 5, 6 become 3, 4, 5, 6.
    std::copy(History.begin() + n, History.end(), History.begin());
    std::copy(in.begin(), in.end(), History.end() - n);
}

void TRothForwardPred::Reset(int order)
{
    TForwardPred::Reset(order);
    Previous = 0.0;
}

void TRothForwardPred::Finish(std::span<float> out)
{
    if (!Dif)
        return;
    // The difference runs on across blocks through Previous, which keeps the last value before
    // differencing: after 2, the values 5, 4 become 3, -1. It must therefore see each written
    // sample once.
    for (float& v : out) {
        const double x = v;
        v = static_cast<float>(x - Previous);
        Previous = x;
    }
}

void TMicForwardPred::Reset(int order)
{
    TForwardPred::Reset(order);
    Integral = 0.0;
}

void TMicForwardPred::Filter(std::span<const float> in, std::span<float> out, std::span<const double> coefs)
{
    Residual.resize(in.size());
    TForwardPred::Filter(in, Residual, coefs);
    for (std::size_t i = 0; i < in.size(); ++i) {
        // The running sum is limited at each step, so a long offset cannot wind it up beyond the
        // range.
        Integral = std::clamp(Integral + Residual[i], -Limit, Limit);
        out[i] = static_cast<float>(Integral);
    }
}

void TMicForwardPred::PassThrough(std::span<const float> in, std::span<float> out)
{
    Residual.assign(in.size(), 0.0f);
    std::fill(out.begin(), out.end(), 0.0f);
    Integral = 0.0; // an unvoiced stretch: the next voiced one starts from rest
}

void TMicForwardPred::CutAt(std::span<const float> out, std::int32_t count)
{
    // Filter has summed over the whole block, but only count samples are kept and the rest comes
    // round again. The sum goes back to its value at the last kept sample, or those samples would
    // count twice.
    if (count > 0)
        Integral = out[count - 1];
}

void TMicForwardPred::Finish(std::span<float> out)
{
    // The residual is already the derivative of the integrated flow, so nothing needs
    // differencing.
    if (Dif)
        std::copy(Residual.begin(), Residual.begin() + static_cast<std::ptrdiff_t>(out.size()), out.begin());
}

TGlotFilt::TGlotFilt(IWaveImg* channel, const TGlotSettings& settings) : Settings(settings), Channel(channel)
{
}

TGlotFilt::~TGlotFilt() = default;

double TGlotFilt::OutputRange() const
{
    const double range = Channel ? std::fabs(Channel->GetRange()) : 1.0;
    // A zero or non-finite channel range counts as 1, which keeps the saturation limit usable.
    return (IsMic() ? kMicRangeFactor : 1.0) * (range > 0.0 && std::isfinite(range) ? range : 1.0);
}

bool TGlotFilt::Setup()
{
    if (!Channel || Channel->GetCount() < 1)
        return false;
    DtMs = Channel->GetSamplePeriod();
    Length = Channel->GetCount();
    Order = Settings.Source == EGlotSource::HdwFilt ? 0 : GlotOrder(DtMs);
    const bool flowMask = Settings.Source == EGlotSource::FlowMask;
    const double maskTc = flowMask && Settings.MaskTcMs > 0.0 ? Settings.MaskTcMs : 0.0;

    TRef<IWaveFilterC> frontEnd;
    if (IsMic())
        frontEnd = TRef<IWaveFilterC>(New<THPF>(kMicHighPassHz));
    else
        frontEnd = TRef<IWaveFilterC>(New<TRothPreFilt>(maskTc, kPreFilterHighPassMs));
    FrontEnd.Reset();
    Channel->CreateFiltered(frontEnd.Get(), FrontEnd.Out());
    if (!FrontEnd)
        return false;
    // The microphone path filters the high-passed image itself; the other sources use the front
    // end for analysis only and filter the channel as it is.
    Input = IsMic() ? FrontEnd : Channel;

    const double weight = Settings.CGWeight >= 0.0 ? Settings.CGWeight : TGlotSettings{}.CGWeight;
    const double alpha = std::exp(-DtMs / kPreFilterHighPassMs);
    // The frames supply the epochs even when Order is 0 and no prediction is made, hence an order
    // of at least 1 here.
    Frames = std::make_unique<TFFBCompute>(FrontEnd.Get(), weight, alpha, std::max(Order, 1),
                                           static_cast<IEpochFinderLoader*>(nullptr), false);
    Lpc = Order > 0 ? std::make_unique<TFFBCalc>(FrontEnd.Get(), weight, alpha, Order) : nullptr;

    // This comes before the predictor is built, because the microphone's integrator takes it as
    // its limit.
    Saturation = OutputRange();
    if (IsMic()) {
        auto mic = std::make_unique<TMicForwardPred>(Settings.Dif, Saturation);
        Mic = mic.get();
        Pred = std::move(mic);
    } else {
        Mic = nullptr;
        Pred = std::make_unique<TRothForwardPred>(Settings.Dif);
    }
    Pred->Reset(Order);
    Coefs.assign(static_cast<std::size_t>(Order) + 1, 0.0);
    PostLowPass = TLPF1(maskTc);
    PostLowPass.Design(DtMs);
    InvertStage.Design(DtMs);
    // A new list, so that a holder of an earlier one keeps its records.
    Pulses = std::make_shared<TGlotList>();
    Pos = 0;
    Buffer.clear();
    return true;
}

void TGlotFilt::GetDescriptor(IWaveDescriptorC** descriptor)
{
    if (descriptor == nullptr)
        return;
    *descriptor = nullptr;
    if (!Channel)
        return;
    Channel->GetDescriptor(descriptor);
    IWaveDescriptorC* d = *descriptor;
    if (d == nullptr)
        return;
    if (IsMic()) {
        d->SetLog2Range(kMicLog2Range);
        double range = 1.0;
        d->GetRange(&range);
        // The factor matches OutputRange, so the described range covers what the saturation lets
        // through.
        d->SetRange(range * kMicRangeFactor);
    } else if (Settings.Source == EGlotSource::FlowMask) {
        d->SetLog2Range(kFlowMaskLog2Range);
    }
    d->SetChannelName(Settings.Dif ? "dUg" : "Ug");
}

void TGlotFilt::SetHold(bool)
{
    // The pipe reads whole images, which keep their samples: nothing upstream to hold.
}

void TGlotFilt::FillTo(std::int32_t m)
{
    const auto have = static_cast<std::int32_t>(Buffer.size());
    if (have >= m)
        return;
    // Only the missing part is read: with Pos 100 and 30 samples buffered, m = 50 reads 20 from
    // sample 130. The buffered ones have been through the stages below and must not pass them
    // twice.
    const std::int32_t start = Pos + have;
    const std::int32_t need = m - have;
    while (Input->GetFilled() < start + need && Input->Fill(start + need - Input->GetFilled())) {
    }
    Buffer.resize(static_cast<std::size_t>(m));
    float* fresh = Buffer.data() + have;
    const std::int32_t got = Input->ReadValues(fresh, start, need);
    // Samples the image could not give count as 0.
    std::fill(fresh + std::max(got, 0), fresh + need, 0.0f);
    if (Settings.Invert)
        InvertStage.Process(fresh, need - 1, 0);
    PostLowPass.Process(fresh, need - 1, 0);
}

void TGlotFilt::Write(IWaveReceiver& receiver, std::int32_t m, std::int64_t& written)
{
    const std::span<float> out(Out.data(), static_cast<std::size_t>(m));
    // Finish may difference the block, so the values are saturated after it. Shift takes the
    // input, not the output, and has to run before the samples leave Buffer.
    Pred->Finish(out);
    Pred->Shift(std::span<const float>(Buffer.data(), out.size()));
    for (float& v : out)
        v = Saturate(v, Saturation);
    receiver.Receive(out.data(), kFormatFloat32, 1, m);
    Buffer.erase(Buffer.begin(), Buffer.begin() + m);
    Pos += m;
    written += m;
}

void TGlotFilt::PassBlock(IWaveReceiver& receiver, std::int32_t m, std::int64_t& written)
{
    FillTo(m);
    Out.resize(static_cast<std::size_t>(m));
    Pred->PassThrough(std::span<const float>(Buffer.data(), Out.size()), Out);
    Write(receiver, m, written);
}

bool TGlotFilt::CurrentCoefs(std::int32_t frameStart, std::int32_t frameLength)
{
    std::fill(Coefs.begin(), Coefs.end(), 0.0);
    // The lone 1 makes the filter hand its input on unchanged when there is no prediction.
    Coefs[0] = 1.0;
    if (!Lpc)
        return true;
    TFrameLpc level;
    if (!Lpc->LpcOfSpan(frameStart, frameLength, level, Coefs))
        return false;
    // Coefficients 1 and -0.9 sum to 0.1 and become 10 and -9, which again sum to 1.
    double sum = 0.0;
    for (const double c : Coefs)
        sum += c;
    // Unit gain at 0 Hz; a near-zero sum gives a large gain, which the output saturates.
    if (sum != 0.0 && std::isfinite(sum))
        for (double& c : Coefs)
            c /= sum;
    return true;
}

void TGlotFilt::Cycle(IWaveReceiver& receiver, std::int32_t epoch, std::int32_t period, std::int64_t& written)
{
    // The block runs from Pos to one period past the epoch: Pos 1000, epoch 1050 and period 100
    // ask for 150 samples, cut to the block size and the channel's end. Nothing is done when that
    // point is already written.
    const std::int64_t wanted = std::int64_t{epoch} + period - Pos;
    const auto m = static_cast<std::int32_t>(std::min<std::int64_t>({wanted, kGlotBlock, Length - Pos}));
    if (m < 1)
        return;
    // A frame without a period is passed through up to its epoch and gives no pulse.
    if (period < 1) {
        PassBlock(receiver, m, written);
        return;
    }
    // Samples left in Buffer come from an earlier cycle cut at its opening. Without them the block
    // starts at no known opening, so its pulse is written but not recorded. This has to be read
    // before FillTo adds samples.
    const bool hadBefore = !Buffer.empty();
    FillTo(m);
    Out.resize(static_cast<std::size_t>(m));
    const std::span<const float> in(Buffer.data(), Out.size());
    if (!CurrentCoefs(Frames->FrameStart, Frames->FrameLength)) {
        Pred->PassThrough(in, Out);
        Write(receiver, m, written);
        return;
    }
    Pred->Filter(in, Out, Coefs);
    // Saturating first keeps NaN and infinities out of the landmark comparisons.
    for (float& v : Out)
        v = Saturate(v, Saturation);
    const TGlotLandmarks marks = FindGlotLandmarks(Out, std::int32_t(std::int64_t{epoch} - Pos));
    if (!marks.Found) {
        Pred->PassThrough(in, Out);
        Write(receiver, m, written);
        return;
    }
    // At least one sample is written, so the pipe moves on with each cycle that gets here.
    const std::int32_t cut = std::clamp(marks.Opening, 1, m);
    // The pulse is measured before Write, which may difference Out and moves Pos, the pulse's
    // start.
    if (hadBefore)
        Pulses->Add(MeasureGlotPulse(std::span<const float>(Out.data(), static_cast<std::size_t>(cut)), marks,
                                     Pos * DtMs, DtMs));
    if (Mic != nullptr)
        Mic->CutAt(Out, cut);
    Write(receiver, cut, written);
}

bool TGlotFilt::Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count)
{
    if (receiver == nullptr || !Pred)
        return false;
    std::int64_t written = 0;
    while (written < count && Frames) {
        if (!Frames->NextFrame()) {
            if (!Frames->Exhausted())
                return true; // a growing channel: frames come later
            Frames.reset();
            break;
        }
        const std::int32_t epoch = Frames->EpochPos;
        // For Pos 0 and an epoch at 5000, 3976 samples pass through and Cycle starts 1024 before
        // the epoch. count does not stop this loop, as the frame already taken has to be used up.
        while (Pos < Length && std::int64_t{Pos} < std::int64_t{epoch} - kCatchUpLead) {
            const std::int64_t m = std::min<std::int64_t>(
                {std::int64_t{epoch} - (std::int64_t{Pos} + kCatchUpLead), kGlotBlock, Length - Pos});
            PassBlock(*receiver, static_cast<std::int32_t>(m), written);
        }
        Cycle(*receiver, epoch, Frames->EpochPeriod, written);
    }
    // Frames still set means that count was reached with the sequence unfinished.
    if (Frames)
        return true;
    // The sequence is done: the rest of the channel goes through unchanged.
    while (written < count && Pos < Length)
        PassBlock(*receiver, std::min(kGlotBlock, Length - Pos), written);
    if (Pos < Length)
        return true;
    // The whole channel is written, so the pulse list is complete and the analysis objects can go;
    // a further call writes nothing and returns false again.
    Pulses->MarkFinished();
    Lpc.reset();
    FrontEnd.Reset();
    return false;
}

std::string GlotPulseTable(const TGlotList& list, bool mic)
{
    std::string text;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const TGlotPulse& p = list.At(i);
        // The microphone's flow is a running sum without an absolute zero, so its mean and peak
        // are given above the closed flow: a peak of 3 over a closed flow of 1 is written as 2.
        // Its rows have six columns instead of seven.
        const double fields[] = {p.PulseStart,
                                 p.PulsePeriod,
                                 p.OpenQuotient,
                                 mic ? 0.0 : p.ClosedFlow,
                                 mic ? double{p.MeanFlow} - p.ClosedFlow : p.MeanFlow,
                                 mic ? double{p.PeakFlow} - p.ClosedFlow : p.PeakFlow,
                                 p.MaxDeclination};
        bool first = true;
        for (std::size_t f = 0; f < std::size(fields); ++f) {
            if (mic && f == 3)
                continue; // the microphone has no absolute closed flow
            if (!first)
                text += '\t';
            text += FormatReal(fields[f], 0, 3);
            first = false;
        }
        text += "\r\n";
    }
    return text;
}

} // namespace vk27
