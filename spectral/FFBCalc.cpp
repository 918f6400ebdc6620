/*
 * Turns stretches of one channel into levels, predictors and formants. ReadFrame copies a frame
 * with its history into a buffer, the LPC stage stores coefficients in the record, and the root
 * stage solves them from there. SetSpan names the first record of a chain, and repeated StepSpan
 * calls walk it until one returns false. The averaging subclass walks the same way but keeps
 * running sums of predictors, adding and removing spans as its window moves. Buffer and Coefs are
 * shared scratch space, so one object serves one computation at a time.
 */
#include "spectral/FFBCalc.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vk27 {
namespace {

constexpr double kSmoothHalfWindowMs = 25.0;
/// The level of a frame is measured on samples scaled to +-4 over the channel's full range (a
/// channel without a usable range is taken as range 1).
constexpr double kLevelScale = 4.0;

/// Asks img for samples up to end while it keeps delivering; the filled count afterwards and
/// whether more can still come. A channel that is recording reports more to come without
/// delivering: that ends the loop instead of spinning on it.
std::int32_t FillTo(IWaveImg& img, std::int64_t end, bool& more)
{
    more = true;
    std::int32_t filled = img.GetFilled();
    while (filled < end && more) {
        const std::int64_t missing =
            std::min<std::int64_t>(end - filled, std::numeric_limits<std::int32_t>::max());
        more = img.Fill(static_cast<std::int32_t>(missing));
        const std::int32_t now = img.GetFilled();
        if (now <= filled)
            break;
        filled = now;
    }
    return filled;
}

} // namespace

TFFBCalc::TFFBCalc(IWaveImg* source, double weight, double alpha, int order)
    : Source(source), Analyser(kMaxLpcOrder)
{
    Settings.Order = ClampLpcOrder(order);
    Settings.Alpha = alpha;
    Settings.Weight = weight;
    if (Source) {
        PeriodMs = Source->GetSamplePeriod();
        const double range = std::fabs(Source->GetRange());
        // With a range of 2 the factor is 4 / 2 = 2; a zero, infinite or NaN range leaves it at 4.
        Settings.LevelFactor = range > 0.0 && std::isfinite(range) ? kLevelScale / range : kLevelScale;
    }
}

void TFFBCalc::SetSpan(std::int32_t lastSample, TFFBFrame* first)
{
    SpanEnd = lastSample;
    SpanCurrent = first;
}

bool TFFBCalc::StepSpan()
{
    TFFBFrame* record = SpanCurrent;
    if (record == nullptr)
        return false;
    ComputeFrame(*record);
    // The limit is tested on the next record, not the current one, so the first record given to
    // SetSpan is computed even if it starts after SpanEnd.
    SpanCurrent = record->Next != nullptr && record->Next->FrameStart <= SpanEnd ? record->Next : nullptr;
    return true;
}

EFrameReady TFFBCalc::FrameReady(std::int32_t start, std::int32_t n)
{
    if (!Source)
        return EFrameReady::Ready;
    const std::int64_t end = std::int64_t{start} + std::clamp(n, 0, kMaxLpcFrame);
    bool more = true;
    const std::int32_t filled = FillTo(*Source, end, more);
    return filled < end && more ? EFrameReady::Later : EFrameReady::Ready;
}

std::int32_t TFFBCalc::ReadFrame(std::int32_t start, std::int32_t n, std::span<float> buffer)
{
    n = std::min(n, kMaxLpcFrame);
    const int history = Settings.Order + kFrameHistoryBeyondOrder;
    if (!Source || n <= 0 || buffer.size() < static_cast<std::size_t>(n) + history)
        return 0;
    bool more = true;
    const std::int64_t end = std::int64_t{start} + n;
    const std::int32_t filled = FillTo(*Source, end, more);
    if (filled < end)
        n = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{filled} - start, 0));
    if (n <= 0)
        return 0;
    // start - history stays above INT32_MIN: frames start at sample positions of the channel.
    const std::int64_t first = std::int64_t{start} - history;
    if (first < std::numeric_limits<std::int32_t>::min())
        return 0;
    // The frame itself begins at buffer[history]; the samples before it are the past that the
    // predictor looks back on.
    Source->ReadValues(buffer.data(), static_cast<std::int32_t>(first), n + history);
    return n;
}

bool TFFBCalc::AnalyseFrame(std::span<const float> buffer, std::int32_t n, TFrameLpc& level,
                            std::span<double> coefs)
{
    return Analyser.AnalyseFrame(buffer, n, Settings.Order, Settings.Alpha, Settings.Weight,
                                 Settings.LevelFactor, coefs, level);
}

bool TFFBCalc::LpcOfSpan(std::int32_t start, std::int32_t n, TFrameLpc& level, std::span<double> coefs)
{
    const std::int32_t got = ReadFrame(start, n, Buffer);
    return AnalyseFrame(Buffer, got, level, coefs);
}

bool TFFBCalc::LpcIntoFrame(TFFBFrame& record, std::span<const float> buffer, std::int32_t n)
{
    return vk27::LpcIntoFrame(Analyser, Settings, buffer, n, Coefs, record);
}

bool TFFBCalc::FormantsIntoFrame(TFFBFrame& record)
{
    return vk27::FormantsIntoFrame(Roots, PeriodMs, record);
}

bool TFFBCalc::ComputeFrame(TFFBFrame& record)
{
    if (record.FrameLength <= 0)
        return true;
    const std::int32_t got = ReadFrame(record.FrameStart, record.FrameLength, Buffer);
    if (got <= 0)
        return false; // no samples: the record keeps its level of -100 and no formants
    return LpcIntoFrame(record, Buffer, got) && FormantsIntoFrame(record);
}

// Sums takes the order from Settings, not from the argument, because the base constructor has
// already limited it there.
TFFBAverage::TFFBAverage(IWaveImg* source, double weight, double alpha, int order)
    : TFFBCalc(source, weight, alpha, order), Sums(Settings.Order), SamplePeriodMs(PeriodMs)
{
}

bool TFFBAverage::SetOrder(int order)
{
    const int clamped = ClampLpcOrder(order);
    if (clamped == Settings.Order)
        return false;
    Settings.Order = clamped;
    Sums.SetOrder(clamped);
    Sums.ClearSums();
    return true;
}

void TFFBAverage::AddSpan(std::int32_t start, std::int32_t n)
{
    TFrameLpc level;
    if (LpcOfSpan(start, n, level, Coefs))
        Sums.AddFrame(std::span<const double>(Coefs.data(), static_cast<std::size_t>(Settings.Order) + 1));
}

// Takes a span out by computing its predictor a second time, which cancels the addition only if
// the settings and samples are the same as they were in AddSpan. At a count of one or less the
// sums are emptied without an analysis.
void TFFBAverage::RemoveSpan(std::int32_t start, std::int32_t n)
{
    if (Sums.GetTotalCount() <= 1) {
        Sums.ClearSums();
        return;
    }
    TFrameLpc level;
    if (LpcOfSpan(start, n, level, Coefs))
        Sums.RemoveFrame(std::span<const double>(Coefs.data(), static_cast<std::size_t>(Settings.Order) + 1));
}

void TFFBAverage::SetSpan(std::int32_t lastSample, TFFBFrame* first)
{
    Sums.ClearSums();
    LastSample = lastSample;
    Current = first;
    Back = Front = nullptr;
    Behind = Ahead = 0;
}

bool TFFBAverage::Within(const TFFBFrame& a, const TFFBFrame& b) const
{
    return static_cast<double>(std::int64_t{b.FrameStart} - a.FrameStart) * SamplePeriodMs <
           kSmoothHalfWindowMs;
}

// Moves the window one record on. Behind and Ahead count the records on either side of c, and Back
// and Front are the window's ends, so the chain must stay linked and its frames unchanged during a
// run. With frames 10 ms apart the widths run 0, 1, 2, 2 and so on, then fall to 1 and 0 at the
// end of the span.
bool TFFBAverage::StepSpan()
{
    TFFBFrame* c = Current;
    if (c == nullptr)
        return false;
    // A record without a frame breaks the smoothing: the window is emptied and starts afresh at
    // the next record that has one.
    if (c->FrameLength <= 0) {
        Sums.ClearSums();
        c->AvgWidth = 0;
        Back = Front = nullptr;
        Behind = Ahead = 0;
    } else {
        if (Back == nullptr) {
            AddSpan(c->FrameStart, c->FrameLength);
            Back = Front = c;
            Behind = Ahead = 0;
        } else {
            ++Behind;
            // If records were ahead, c is one of them and has been through AddSpan already; adding
            // it again would count it twice.
            if (Ahead > 0) {
                --Ahead;
            } else {
                AddSpan(c->FrameStart, c->FrameLength);
                Front = c;
            }
        }
        // A distance of exactly 25 ms is kept here, while Within refuses it ahead. At a spacing of
        // 12.5 ms the trimming below therefore settles on one record each side.
        while (Behind > 0 &&
               static_cast<double>(std::int64_t{c->FrameStart} - Back->FrameStart) * SamplePeriodMs >
                   kSmoothHalfWindowMs) {
            RemoveSpan(Back->FrameStart, Back->FrameLength);
            Back = Back->Next;
            --Behind;
        }
        while (Ahead < Behind && Front->Next != nullptr && Front->Next->SpanStart <= LastSample &&
               Front->Next->FrameLength > 0 && Within(*c, *Front->Next)) {
            Front = Front->Next;
            AddSpan(Front->FrameStart, Front->FrameLength);
            ++Ahead;
        }
        // Drops the oldest records that have no counterpart ahead, so the window narrows towards
        // the end of a span or before a gap.
        while (Behind > Ahead) {
            RemoveSpan(Back->FrameStart, Back->FrameLength);
            Back = Back->Next;
            --Behind;
        }
        if (Sums.AverageCoefs(*c)) {
            FormantsIntoFrame(*c);
        } else {
            c->PoleCount = c->RealCount = c->CoefCount = 0;
            c->F1 = c->F2 = c->F3 = 0.f;
            c->F1Initial = c->F2Initial = c->F3Initial = 0.f;
        }
        c->AvgWidth = Behind;
        c->LpcOrder = Settings.Order;
    }
    Current = c->Next != nullptr && c->Next->FrameStart <= LastSample ? c->Next : nullptr;
    return true;
}

} // namespace vk27
