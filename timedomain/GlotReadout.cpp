/*
 * Sums the pulses of a growing pulse list that lie in a time range and formats their means as the
 * "Ug:" text, with sample marks for each counted pulse. ClearTotals freezes the cursors and the
 * channel's scale into Scope, and Evaluate works from that copy, so ClearTotals has to run first.
 * Evaluate answers false until the list reaches far enough; then the text goes to the caller's
 * buffer and the marks are kept. One set of sums runs through a whole measurement, and only the
 * formatting divides by the count.
 */
#include "timedomain/GlotReadout.h"

#include "text/Numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vk27 {
namespace {

/// A pulse more than this after the previous one begins a new syllable; a syllable is measured
/// this far inside its first and last pulse.
constexpr double kSyllableGapMs = 50.0;
/// Syllables no longer than this (first to last pulse start) are left out.
constexpr double kShortestSyllableMs = 200.0;

struct TGlotSums {
    std::int64_t Count = 0;
    double Period = 0.0, OpenQuotient = 0.0, Closed = 0.0, Mean = 0.0, Peak = 0.0, Declination = 0.0;
};

// Limited before the cast, since converting a double beyond the int32 range is undefined.
std::int32_t IndexAt(double ms, double dtMs)
{
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(ms / dtMs), -2147483648.0, 2147483647.0));
}

/// Counts the pulses starting at or after fromMs that end by toMs.
void MeasureRange(const TGlotList& list, double fromMs, double toMs, const TGlotReadoutScope& scope,
                  TGlotSums& sums, std::vector<std::int32_t>& marks)
{
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const TGlotPulse& p = list.At(i);
        // A pulse cut by either end is left out whole: with toMs at 200, one starting at 195 with
        // a period of 8 ends at 203 and is not counted.
        if (p.PulseStart < fromMs || p.PulseStart + p.PulsePeriod > toMs)
            continue;
        ++sums.Count;
        sums.Period += p.PulsePeriod;
        sums.OpenQuotient += p.OpenQuotient;
        sums.Closed += p.ClosedFlow;
        sums.Mean += p.MeanFlow;
        sums.Peak += p.PeakFlow;
        sums.Declination += p.MaxDeclination;
        // A start of 100 ms, a period of 8, an open quotient of 0.5 and 0.1 ms per sample give the
        // marks 1040 for the closure and 1079 for the last sample, one before the next cycle at
        // 1080.
        marks.push_back(IndexAt(p.PulseStart + p.OpenQuotient * p.PulsePeriod, scope.DtMs));
        marks.push_back(IndexAt(p.PulseStart + p.PulsePeriod, scope.DtMs) - 1);
    }
}

// All syllables add to the same sums, so the means weigh every pulse alike and a long syllable
// counts for more than a short one.
void MeasureSyllables(const TGlotList& list, const TGlotReadoutScope& scope, TGlotSums& sums,
                      std::vector<std::int32_t>& marks)
{
    std::size_t i = 0;
    while (i < list.Count() && list.At(i).PulseStart < scope.InitialMs)
        ++i;
    while (i < list.Count() && list.At(i).PulseStart <= scope.FinalMs) {
        const double first = list.At(i).PulseStart;
        std::size_t j = i;
        while (j + 1 < list.Count() && list.At(j + 1).PulseStart - list.At(j).PulseStart <= kSyllableGapMs)
            ++j;
        const double last = list.At(j).PulseStart;
        // Pulse starts from 100 to 400 ms span 300, so 150 to 350 is measured. The minimum length
        // also keeps the trimmed range from turning empty or negative.
        if (last - first > kShortestSyllableMs)
            MeasureRange(list, first + kSyllableGapMs, last - kSyllableGapMs, scope, sums, marks);
        i = j + 1;
    }
}

std::string Text(const TGlotSums& sums, const TGlotReadoutScope& scope)
{
    std::string text = "Ug:";
    if (sums.Count == 0)
        return text;
    const double k = static_cast<double>(sums.Count);
    const int d = scope.Decimals;
    const auto real = [](double v, int decimals) { return FormatReal(v, 0, decimals); };
    text += "\tn=\t" + FormatInt(sums.Count) + "\tppd\t" + real(sums.Period / k, 3) + "\tOQ\t" +
            real(sums.OpenQuotient / k, 3);
    const double closed = sums.Closed / k, mean = sums.Mean / k, peak = sums.Peak / k;
    if (scope.Mic)
        text += "\r\n\tavg-CG\t" + real(mean - closed, d) + "\tpeak-CG\t" + real(peak - closed, d);
    else
        text += "\r\n\tCG\t" + real(closed, d) + "\tavg\t" + real(mean, d) + "\tpeak\t" + real(peak, d);
    const double declination = sums.Declination / k;
    // Three decimals mean a range below 100 (or an unusable one); the declination is then given
    // per second, so 0.25 per ms reads 250.0.
    if (d < 3)
        text += "\r\n\tmFD-ms\t" + real(declination, 1) + "\t" + scope.Units;
    else
        text += "\r\n\tmFD-s\t" + real(1000.0 * declination, 1) + "\t" + scope.Units;
    return text;
}

} // namespace

int GlotDecimals(double range)
{
    const double magnitude = std::fabs(range);
    // The negated test catches NaN as well as zero, whose logarithm could not be cast to int.
    if (!(magnitude > 0.0) || !std::isfinite(magnitude))
        return 3;
    return std::clamp(4 - static_cast<int>(std::trunc(std::log10(magnitude))), 0, 3);
}

bool GlotReadoutText(const TGlotList& list, const TGlotReadoutScope& scope, EGlotReadoutMode mode,
                     std::string& text, std::vector<std::int32_t>& marks)
{
    // A syllable that ends near the final cursor needs the pulses up to a gap beyond it.
    const double needed = scope.FinalMs + (mode == EGlotReadoutMode::Syllables ? kSyllableGapMs : 0.0);
    // Pulses are appended in time order, so a newest pulse starting beyond the needed time proves
    // that no earlier one is still to come. A finished list is measured as it stands, even when
    // empty.
    if (!list.IsFinished() && (list.Count() == 0 || list.At(list.Count() - 1).PulseStart <= needed))
        return false;
    TGlotSums sums;
    marks.clear();
    if (mode == EGlotReadoutMode::Pulses)
        MeasureRange(list, scope.InitialMs, scope.FinalMs, scope, sums, marks);
    else
        MeasureSyllables(list, scope, sums, marks);
    text = Text(sums, scope);
    return true;
}

void TGlotReadout::ClearTotals(IWaveObj* wave, IWaveImg* image)
{
    std::int32_t i0 = 0, i1 = 0;
    CursorIndexes(wave, i0, i1);
    Scope = TGlotReadoutScope{};
    Scope.DtMs = image->GetSamplePeriod();
    Scope.InitialMs = i0 * Scope.DtMs;
    Scope.FinalMs = i1 * Scope.DtMs;
    Scope.Decimals = GlotDecimals(image->GetRange());
    std::array<char, 256> units{};
    image->GetUnits(units.data(), static_cast<std::int32_t>(units.size()));
    Scope.Units = units.data();
    Scope.Mic = Mic;
}

bool TGlotReadout::Evaluate(IWaveObj*, IWaveImg*, char* buffer, std::int32_t size)
{
    std::string text;
    std::vector<std::int32_t> marks;
    // Text and marks are built in locals, so the marks of the last finished run survive while this
    // one is still waiting.
    if (Pulses && !GlotReadoutText(*Pulses, Scope, Mode, text, marks))
        return false;
    if (!Pulses)
        text = "Ug:";
    Marks = std::move(marks);
    if (buffer != nullptr && size > 0) {
        // One byte is kept for the terminator; longer text is cut.
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return true;
}

} // namespace vk27
