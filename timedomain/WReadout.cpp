/*
 * Produces the text that plots show for the stretch between two cursors: end values, statistics or
 * RMS level. Start turns the cursors into sample indexes and clears the totals, and must run
 * before a new stretch is read. GetText is then polled: while Evaluate returns false the samples
 * are still arriving and the buffer has not been written, and true ends the reading. The
 * block-wise readouts take a bounded piece per poll through NextBlock, add it to their totals and
 * let Advance move InitialIndex, so that index is a running position. The endpoint readouts leave
 * it in place and wait until the final sample is filled.
 */
#include "timedomain/WReadout.h"

#include "text/Numbers.h"
#include "wave/WaveDescriptor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vk27 {
namespace {

constexpr std::int32_t kNameLength = 256;
constexpr std::int32_t kHzDecimals = 1;

std::string ChannelName(IWaveImg* image)
{
    // Zeroed first, so an image that writes nothing yields an empty name instead of stray bytes.
    char name[kNameLength] = {};
    image->GetChannelName(name, kNameLength);
    return name;
}

/// The units suffix: a tab and the units name.
std::string UnitsSuffix(IWaveImg* image)
{
    char units[kNameLength] = {};
    image->GetUnits(units, kNameLength);
    return std::string("\t") + units;
}

/// Appends label and value in fixed point. Appending, not operator+: g++ 12 warns falsely
/// (-Wrestrict) on a literal plus a string.
std::string& AddNumber(std::string& text, const char* label, double value, std::int32_t decimals,
                       std::int32_t width = 0)
{
    return text.append(label).append(FormatReal(value, width, decimals));
}

/// label and value when shown, else the two empty fields that keep the columns.
void AddNumberOrGap(std::string& text, bool shown, const char* label, double value, std::int32_t decimals)
{
    // The gap matches only labels that hold two tabs, such as "\tInitl\t"; a label with another
    // number of tabs would shift the columns after it.
    if (shown)
        AddNumber(text, label, value, decimals);
    else
        text.append("\t\t");
}

/// The two lines of a statistics readout, without the units.
void AddStats(std::string& text, double mean, double minValue, double maxValue, double deviation,
              std::int32_t decimals)
{
    AddNumber(text, "\tMean\t", mean, decimals);
    AddNumber(text, "\tMin\t", minValue, decimals);
    AddNumber(text, "\tMax\t", maxValue, decimals);
    // The second line opens with a tab as the first does, which puts Std under Mean.
    AddNumber(text, "\r\n\tStd\t", deviation, decimals);
}

void StoreText(const std::string& text, char* buffer, std::int32_t size)
{
    CopyTextOut(text, buffer, size);
}

// Brings a computed index into 32 bits: 3e9 becomes 2147483647. NaN is caught first because clamp
// would hand it on, and converting it to an integer is undefined.
std::int32_t ClampIndex(double index)
{
    if (std::isnan(index))
        return 0;
    return static_cast<std::int32_t>(std::clamp<double>(index, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
}

/// Count + n without passing the 32-bit field: a stretch from a far negative cursor to a far
/// positive one holds more samples than the field can count.
std::int32_t AddCount(std::int32_t count, std::int64_t n)
{
    // n is 64 bits wide, so the sum is too, and the limit is applied before narrowing: 2147483000
    // + 1000 gives 2147483647 and does not wrap.
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(count + n, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// Picks the decimals from the size of the range, so that wide ranges show fewer; a channel named
// "dB" gets 1 whatever its range.
std::int32_t ReadoutDecimals(std::string_view channelName, double range)
{
    if (channelName == "dB")
        return 1;
    // A header may carry any range; log10 of 0 or of a non-finite one has no whole part.
    if (range == 0.0 || !std::isfinite(range))
        range = 1.0;
    // Range 10 gives 4 - 1 = 3 decimals, 200 gives 2 and 5000 gives 1. Range 0.5 gives 4, cut to
    // 3, and 100000 gives -1, raised to 0.
    const double decimals = 4.0 - std::trunc(std::log10(std::fabs(range)));
    return static_cast<std::int32_t>(std::clamp(decimals, 0.0, 3.0));
}

void TBaseReadout::Start(IWaveObj* wave)
{
    if (wave == nullptr || wave->GetImage() == nullptr)
        return;
    ClearTotals(wave, wave->GetImage());
}

// True means the reading is finished, false that the caller must ask again. Without a wave or
// image the answer is an empty text and true, so polling ends.
bool TBaseReadout::GetText(IWaveObj* wave, char* buffer, std::int32_t size)
{
    if (wave == nullptr || wave->GetImage() == nullptr) {
        StoreText("", buffer, size);
        return true;
    }
    return Evaluate(wave, wave->GetImage(), buffer, size);
}

void TBaseReadout::ClearTotals(IWaveObj*, IWaveImg*) {}

// The base has nothing to read: it reports completion and leaves the buffer as it was, so a
// derived readout has to store its own text.
bool TBaseReadout::Evaluate(IWaveObj*, IWaveImg*, char*, std::int32_t)
{
    return true;
}

// Converts the cursors to sample indexes of the image. For a linked wave they count in the wave's
// sample period and are rescaled: with periods 0.1 and 0.05 the ratio is 2, and cursor 100 becomes
// index 200.
void CursorIndexes(IWaveObj* wave, std::int32_t& initial, std::int32_t& final)
{
    double k = 1.0;
    if (wave->IsLinked()) {
        // Both periods come from file headers: a ratio that is not a positive number would
        // put the indexes anywhere, so such a channel reads in its own time base.
        const double ratio = wave->GetSamplePeriod() / wave->GetImage()->GetSamplePeriod();
        if (std::isfinite(ratio) && ratio > 0.0)
            k = ratio;
    }
    // Truncation goes towards zero, so -1.5 becomes -1. The product is formed in double and
    // limited afterwards, since a large ratio can take it past 32 bits.
    initial = ClampIndex(std::trunc(static_cast<double>(wave->GetCursor1()) * k));
    final = ClampIndex(std::trunc(static_cast<double>(wave->GetCursor2()) * k));
}

void TWaveReadout::Start(IWaveObj* wave)
{
    if (wave == nullptr || wave->GetImage() == nullptr)
        return;
    // Sets the running position back to the first cursor. Advance has moved it during an earlier
    // reading, so a new reading without this step would begin where that one stopped.
    CursorIndexes(wave, InitialIndex, FinalIndex);
    TBaseReadout::Start(wave);
}

// Number 3 with the name "Audio" gives "Ch 3 Audio:", without a name "Ch 3:". With a number of 0
// or below only "Audio:" remains, or nothing at all for an unnamed channel.
std::string TWaveReadout::Header(IWaveImg* image) const
{
    const std::string name = ChannelName(image);
    if (ChannelNumber <= 0)
        return name.empty() ? std::string() : name + ":";
    std::string header = "Ch " + FormatInt(ChannelNumber);
    if (!name.empty())
        header.append(" ").append(name);
    return header.append(":");
}

// Returns the filled count after at most one Fill request of up to kReadoutBlock samples. more
// stays false when enough was there already; otherwise it is Fill's answer, which tells a source
// still delivering from one that has ended.
std::int32_t TWaveReadout::AvailableFor(IWaveImg* image, std::int64_t wanted, bool& more)
{
    const std::int32_t filled = image->GetFilled();
    more = false;
    if (filled >= wanted)
        return filled;
    // Images fill lazily for whoever asks: a channel that no plot draws would otherwise never
    // get the samples this readout waits for.
    more = image->Fill(static_cast<std::int32_t>(std::min<std::int64_t>(wanted - filled, kReadoutBlock)));
    return image->GetFilled();
}

TWaveReadout::TStep TWaveReadout::NextBlock(IWaveImg* image, float* block)
{
    // This poll reads InitialIndex..end-1, end being F + 1 unless the source is still short
    // of it; at most kReadoutBlock samples.
    const std::int64_t first = InitialIndex;
    // Widened before adding 1, as FinalIndex may be the largest 32-bit value.
    std::int64_t end = static_cast<std::int64_t>(FinalIndex) + 1;
    if (first >= end)
        return {};
    // The part before sample 0 is counted as zeros in one step, without reading. From -300 to 50
    // this gives 300 zeros and the next poll starts at 0; from -300 to -10 it gives 291 and the
    // stretch is done.
    if (first < 0)
        return {0, std::min<std::int64_t>(end, 0) - first};
    bool more = false;
    const std::int64_t filled = AvailableFor(image, std::min<std::int64_t>(end, first + kReadoutBlock), more);
    // While more is to come, only what is filled gets read, possibly nothing, and the next poll
    // resumes there. Once the source has ended and the position is at or past its last sample, the
    // whole remainder becomes zeros in one step.
    if (filled < end && more)
        end = filled;
    else if (first >= filled)
        return {0, end - first};
    const auto n = static_cast<std::int32_t>(std::clamp<std::int64_t>(end - first, 0, kReadoutBlock));
    image->ReadValues(block, InitialIndex, n);
    return {n, 0};
}

// Moves the position past the step and tells whether the stretch is complete. The test uses the
// unlimited 64-bit sum: with FinalIndex at 2147483647 the stored position can never exceed it, so
// comparing that instead would never end the reading.
bool TWaveReadout::Advance(const TStep& step)
{
    const std::int64_t next = static_cast<std::int64_t>(InitialIndex) + step.Read + step.Zeros;
    // A stretch that ends on the last 32-bit index leaves the running position there.
    InitialIndex =
        static_cast<std::int32_t>(std::min<std::int64_t>(next, std::numeric_limits<std::int32_t>::max()));
    return next > FinalIndex;
}

bool TWaveReadoutInitlFinal::Evaluate(IWaveObj* wave, IWaveImg* image, char* buffer, std::int32_t size)
{
    const std::int32_t first = InitialIndex;
    const std::int32_t last = FinalIndex;
    bool more = false;
    // Not ready only while the final sample is absent and the source still delivers; a source that
    // ended early must go on, or polling would never stop.
    if (AvailableFor(image, static_cast<std::int64_t>(last) + 1, more) <= last && more)
        return false;
    std::string text = Header(image);
    if (first >= last) {
        StoreText(text, buffer, size);
        return true;
    }
    const std::int32_t d = ReadoutDecimals(ChannelName(image), image->GetRange());
    const bool initialPlaced = wave->GetCursor1() > 0;
    // A cursor on the last sample counts as not placed: with 1000 samples, index 998 shows a final
    // value and 999 leaves a gap. Likewise the first cursor must be above 0.
    const bool finalPlaced = last < static_cast<std::int64_t>(image->GetCount()) - 1;
    const double vi = image->GetValue(first);
    const double vf = image->GetValue(last);
    AddNumberOrGap(text, initialPlaced, "\tInitl\t", vi, d);
    AddNumberOrGap(text, finalPlaced, "\tFinal\t", vf, d);
    AddNumberOrGap(text, initialPlaced && finalPlaced, "\tDif\t", vf - vi, d);
    if (initialPlaced || finalPlaced)
        text += UnitsSuffix(image);
    StoreText(text, buffer, size);
    return true;
}

// As the plain endpoint readout, but a value of 0 or below counts as absent, and the heading omits
// the channel number.
bool TWaveReadoutInitlFinalHz::Evaluate(IWaveObj* wave, IWaveImg* image, char* buffer, std::int32_t size)
{
    const std::int32_t first = InitialIndex;
    const std::int32_t last = FinalIndex;
    bool more = false;
    if (AvailableFor(image, static_cast<std::int64_t>(last) + 1, more) <= last && more)
        return false;
    std::string text = ChannelName(image) + ":";
    if (first >= last) {
        StoreText(text, buffer, size);
        return true;
    }
    const bool initialPlaced = wave->GetCursor1() > 0;
    const bool finalPlaced = last < static_cast<std::int64_t>(image->GetCount()) - 1;
    // An unplaced cursor yields 0, so the later tests for a positive value cover placement as
    // well.
    const double vi = initialPlaced ? image->GetValue(first) : 0.0;
    const double vf = finalPlaced ? image->GetValue(last) : 0.0;
    AddNumberOrGap(text, vi > 0.0, "\tInitl\t", vi, kHzDecimals);
    if (vf > 0.0) {
        AddNumber(text, "\tFinal\t", vf, kHzDecimals);
        AddNumberOrGap(text, vi > 0.0, "\tDif\t", vf - vi, kHzDecimals);
    } else {
        // Without a final value there is no difference either: two tabs stand for each.
        text.append("\t\t\t\t");
    }
    if ((initialPlaced && vi > 0.0) || (finalPlaced && vf > 0.0))
        text += UnitsSuffix(image);
    StoreText(text, buffer, size);
    return true;
}

void TWaveReadoutStats::ClearTotals(IWaveObj*, IWaveImg*)
{
    // Start values beyond expected samples, so the first one read replaces both. They are not
    // printed, because the text needs a Count above 0.
    MinValue = 1e30f;
    MaxValue = -1e30f;
    Sum = SumSquares = 0.0;
    Count = 0;
}

bool TWaveReadoutStats::Evaluate(IWaveObj*, IWaveImg* image, char* buffer, std::int32_t size)
{
    float block[kReadoutBlock];
    const TStep step = NextBlock(image, block);
    const std::int32_t n = step.Read;
    // The extremes carry on from earlier blocks, while the sums start at 0 and are added to the
    // totals after the loop.
    float minValue = MinValue, maxValue = MaxValue;
    double sum = 0.0, sumSquares = 0.0;
    const float* __restrict__ x = block;
#pragma omp simd reduction(+ : sum, sumSquares) reduction(min : minValue) reduction(max : maxValue)
    for (std::int32_t i = 0; i < n; ++i) {
        maxValue = x[i] > maxValue ? x[i] : maxValue;
        minValue = x[i] < minValue ? x[i] : minValue;
        sum += x[i];
        sumSquares += static_cast<double>(x[i]) * x[i];
    }
    // Zeros change the extremes and Count but not the sums. Samples 2 and 4 with two zeros give
    // mean 6 / 4 = 1.5 and variance 20 / 4 - 2.25 = 2.75.
    if (step.Zeros > 0) {
        minValue = std::min(minValue, 0.0f);
        maxValue = std::max(maxValue, 0.0f);
    }
    MinValue = minValue;
    MaxValue = maxValue;
    Sum += sum;
    SumSquares += sumSquares;
    Count = AddCount(Count, n + step.Zeros);
    if (!Advance(step))
        return false;

    std::string text = Header(image);
    if (Count > 0) {
        const std::int32_t d = ReadoutDecimals(ChannelName(image), image->GetRange());
        const double mean = Sum / Count;
        const double variance = SumSquares / Count - mean * mean;
        // Rounding can leave the variance of a constant signal slightly below 0, where sqrt would
        // give NaN.
        const double deviation = variance > 0.0 ? std::sqrt(variance) : 0.0;
        AddStats(text, mean, MinValue, MaxValue, deviation, d);
        text.append(UnitsSuffix(image));
    }
    StoreText(text, buffer, size);
    return true;
}

void TWaveReadoutStatsHz::ClearTotals(IWaveObj*, IWaveImg*)
{
    MinValue = 1e30f;
    // Only positive values count here, so 0 is a sufficient start for the maximum.
    MaxValue = 0.0f;
    Sum = SumSquares = 0.0;
    Count = TotalCount = 0;
}

bool TWaveReadoutStatsHz::Evaluate(IWaveObj*, IWaveImg* image, char* buffer, std::int32_t size)
{
    float block[kReadoutBlock];
    const TStep step = NextBlock(image, block);
    const std::int32_t n = step.Read;
    float minValue = MinValue, maxValue = MaxValue;
    double sum = 0.0, sumSquares = 0.0;
    std::int32_t voiced = 0;
    const float* __restrict__ x = block;
#pragma omp simd reduction(+ : sum, sumSquares, voiced) reduction(min : minValue) reduction(max : maxValue)
    for (std::int32_t i = 0; i < n; ++i) {
        // 0 (or below) marks a sample without a value: it counts only towards the total.
        const bool on = x[i] > 0.0f;
        const float v = on ? x[i] : 0.0f;
        voiced += on ? 1 : 0;
        maxValue = v > maxValue ? v : maxValue;
        // Without the test for on, the 0 substituted for a missing value would become the minimum.
        minValue = on && v < minValue ? v : minValue;
        sum += v;
        sumSquares += static_cast<double>(v) * v;
    }
    MinValue = minValue;
    MaxValue = maxValue;
    Sum += sum;
    SumSquares += sumSquares;
    Count = AddCount(Count, voiced);
    // Zeros outside the signal lower the active share but not the mean. Samples 100, 0 and 200
    // give mean 150, deviation 50 and 66.7 % Active.
    TotalCount = AddCount(TotalCount, n + step.Zeros);
    if (!Advance(step))
        return false;

    std::string text = ChannelName(image) + ":";
    if (Count > 0) {
        const double mean = Sum / Count;
        const double variance = SumSquares / Count - mean * mean;
        const double deviation = variance > 0.0 ? std::sqrt(variance) : 0.0;
        AddStats(text, mean, MinValue, MaxValue, deviation, kHzDecimals);
        text.append(UnitsSuffix(image));
        if (TotalCount > 0)
            AddNumber(text, "\t", 100.0 * Count / TotalCount, 1, 6).append("\t% Active");
    }
    StoreText(text, buffer, size);
    return true;
}

void TWaveReadoutRMSdB::ClearTotals(IWaveObj*, IWaveImg*)
{
    SumSquares = 0.0;
    Count = 0;
}

bool TWaveReadoutRMSdB::Evaluate(IWaveObj*, IWaveImg* image, char* buffer, std::int32_t size)
{
    float block[kReadoutBlock];
    const TStep step = NextBlock(image, block);
    const std::int32_t n = step.Read;
    double sumSquares = 0.0;
    const float* __restrict__ x = block;
#pragma omp simd reduction(+ : sumSquares)
    for (std::int32_t i = 0; i < n; ++i)
        sumSquares += static_cast<double>(x[i]) * x[i];
    SumSquares += sumSquares;
    // Zeros add no energy but do count, so a stretch reaching beyond the signal reads a lower RMS.
    Count = AddCount(Count, n + step.Zeros);
    if (!Advance(step))
        return false;

    std::string text = Header(image);
    if (Count > 0) {
        const double meanSquare = SumSquares / Count;
        const double rms = meanSquare > 0.0 ? std::sqrt(meanSquare) : 0.0;
        AddNumber(text, "\tRMS\t", rms, 3).append(UnitsSuffix(image));
        // 0 dB is an RMS of a quarter of the range: at range 10, 2.5 reads 0 dB and 0.25 reads -20
        // dB. Silence gets no dB field, as its logarithm is not finite.
        if (rms > 0.0)
            AddNumber(text, "\t", 20.0 * std::log10(std::fabs(4.0 * rms / image->GetRange())), 1)
                .append("\tdB");
    }
    StoreText(text, buffer, size);
    return true;
}

// Pitch hosts get the Hz variants of the endpoint and statistics readouts. An unknown name, or
// "RMS_dB" outside the main plot, gives nullptr, which the caller must handle.
IWaveReadout* NewReadoutByName(std::string_view name, TReadoutHost host, std::int32_t channelNumber)
{
    const bool pitch = host == TReadoutHost::Pitch;
    if (name == "endpoints")
        return pitch ? static_cast<IWaveReadout*>(New<TWaveReadoutInitlFinalHz>(channelNumber))
                     : New<TWaveReadoutInitlFinal>(channelNumber);
    if (name == "stats")
        return pitch ? static_cast<IWaveReadout*>(New<TWaveReadoutStatsHz>(channelNumber))
                     : New<TWaveReadoutStats>(channelNumber);
    if (name == "RMS_dB" && host == TReadoutHost::MainPlot)
        return New<TWaveReadoutRMSdB>(channelNumber);
    return nullptr;
}

} // namespace vk27
