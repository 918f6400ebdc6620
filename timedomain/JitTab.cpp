/*
 * Turns the steps of a period tracker into jitter, shimmer, F0 and signal-to-noise figures, then
 * into rows for the clipboard and the log. MeasureJitter feeds the samples to the tracker block by
 * block and hands every step to TJitTabulate::Step, which splits the time range into tokens and
 * moves through the phases First, Waiting, Running and Done. FinishToken turns a token's sums into
 * values and adds them to the statistics across tokens. Start must come before the steps and
 * Finish after them; the text functions only read the table.
 */
#include "timedomain/JitTab.h"

#include "plots/StrClpbd.h"
#include "text/Numbers.h"

#include <algorithm>
#include <cmath>

namespace vk27 {
namespace {

constexpr auto Index(EJitMeasure m)
{
    return static_cast<std::size_t>(m);
}

/// 10 log10(signal / noise); the ceiling for a noise below 1e-12 of the signal (a clean
/// synthetic signal has none at all), 0 when there is no signal.
double SnrDb(double signal, double noise)
{
    // Negated so that a NaN signal also gives 0.
    if (!(signal > 0.0))
        return 0.0;
    // This also keeps a zero noise out of the division below.
    if (noise <= signal * 1e-12)
        return kSnrCeilingDb;
    return std::min(kSnrCeilingDb, 10.0 * std::log10(signal / noise));
}

std::string CountsText(std::int32_t trk, std::int32_t err)
{
    std::string text(1, '\t');
    text.append(FormatInt(trk)).append(1, '\t').append(FormatInt(err));
    return text;
}

std::string TimesText(double initialMs, double finalMs)
{
    return FormatReal(initialMs, 0, 3) + "\t" + FormatReal(finalMs, 0, 3);
}

} // namespace

void TJitTabulate::Start(std::int32_t tokens, double t0Ms, double endMs)
{
    *this = TJitTabulate{};
    // Anything below 2 means a single token over the whole range, which has no gaps to divide up.
    Requested = tokens < 2 ? 1 : tokens;
    T = t0Ms;
    FinalMs = endMs;
}

void TJitTabulate::ClearToken()
{
    Steps = 0;
    SumPeriod = SumF0 = SumDelta = SumShimmer = SumSignal = SumNoise = 0.0;
}

void TJitTabulate::Step(double advanceMs, const TCorrStep& step, std::int32_t& trk, std::int32_t& err)
{
    // The clock runs in every phase, also through steps that are not counted, because token limits
    // are compared with it.
    T += advanceMs;
    if (Phase == EPhase::Done)
        return;
    if (Phase == EPhase::First) {
        // The first token begins where the tracker first compares two measured periods.
        if (!(step.PreviousMs > 0.0))
            return;
        StartMs = T;
        EndMs = FinalMs;
        // The tokens share the span equally up to the longest length allowed, and the time left
        // over becomes equal gaps. For 4 tokens in 1000 ms, a limit of 100 would give gaps of
        // (1000 - 400) / 3 = 200 and starts at 0, 300, 600 and 900, the last token ending at 1000.
        if (Requested >= 2) {
            LengthMs = std::min((EndMs - StartMs) / Requested, kMaxTokenMs);
            GapMs = (EndMs - StartMs - Requested * LengthMs) / (Requested - 1);
            EndMs = StartMs + LengthMs;
        }
        Phase = EPhase::Waiting;
    }
    if (Phase == EPhase::Waiting) {
        // The step that opens a token is not counted itself. The counters belong to the caller,
        // which passes them to the tracker too, so clearing them here restarts the tracker's
        // counts for this token.
        if (T >= StartMs) {
            ClearToken();
            trk = 0;
            err = 0;
            Phase = EPhase::Running;
        }
        return;
    }
    // The step that reaches the end closes the token uncounted, and the next token can open on the
    // following step at the earliest.
    if (T >= EndMs) {
        FinishToken();
        return;
    }
    ++Steps;
    const double p = step.PeriodMs;
    SumPeriod += p;
    // A step without a period adds nothing to F0 but still counts in Steps.
    SumF0 += p > 0.0 ? 1000.0 / p : 0.0;
    SumDelta += step.PreviousMs > 0.0 ? std::fabs(p - step.PreviousMs) : 0.0;
    SumShimmer += std::fabs(step.AmplitudeRatio) * 100.0;
    SumSignal += step.SignalPower;
    SumNoise += step.NoisePower;
    // Kept from the last counted step, since the tracker may have raised its counters again by the
    // step that closes the token.
    LastTrk = trk;
    LastErr = err;
}

// Closes the current token and sets the limits of the next. A token without steps still counts as
// finished, with all values 0, but leaves the sums and extremes alone.
void TJitTabulate::FinishToken()
{
    ++Finished;
    Value = {};
    if (Steps > 0) {
        const double ppd = SumPeriod / Steps;
        const double jit = SumDelta / Steps;
        Value[Index(EJitMeasure::Ppd)] = ppd;
        Value[Index(EJitMeasure::F0)] = SumF0 / Steps;
        Value[Index(EJitMeasure::Jit)] = jit;
        // A mean period of 8 ms with a mean change of 0.1 ms gives 1.25 %.
        Value[Index(EJitMeasure::PctJit)] = ppd > 0.0 ? 100.0 * jit / ppd : 0.0;
        Value[Index(EJitMeasure::PctShm)] = SumShimmer / Steps;
        // Taken from the summed powers, not as a mean of decibel values per step.
        Value[Index(EJitMeasure::Snr)] = SnrDb(SumSignal, SumNoise);
        for (std::size_t m = 0; m < Value.size(); ++m) {
            Sum[m] += Value[m];
            SumSquares[m] += Value[m] * Value[m];
            Min[m] = std::min(Min[m], Value[m]);
            Max[m] = std::max(Max[m], Value[m]);
        }
        MinTrk = std::min(MinTrk, LastTrk);
        MaxTrk = std::max(MaxTrk, LastTrk);
        MinErr = std::min(MinErr, LastErr);
        MaxErr = std::max(MaxErr, LastErr);
    }
    ClearToken();
    if (Requested < 2 || Finished >= Requested) {
        Phase = EPhase::Done;
        return;
    }
    // Reckoned from the planned end, not from the step that passed it, so the overshoot does not
    // add up over the tokens.
    StartMs = EndMs + GapMs;
    EndMs = StartMs + LengthMs;
    Phase = EPhase::Waiting;
}

void TJitTabulate::Finish()
{
    // The samples usually run out before a step reaches the last end, so the open token is closed
    // here. Once all tokens are finished this does nothing.
    if (Finished < Requested)
        FinishToken();
}

TJitValues TJitTabulate::Average() const
{
    TJitValues average{};
    if (Finished > 0)
        for (std::size_t m = 0; m < average.size(); ++m)
            average[m] = Sum[m] / Finished;
    return average;
}

TJitValues TJitTabulate::Deviation() const
{
    TJitValues deviation{};
    if (Finished < 2)
        return deviation;
    const TJitValues average = Average();
    for (std::size_t m = 0; m < deviation.size(); ++m) {
        // Sample variance from the running sums: the values 1 and 3 give (10 - 2 * 4) / 1 = 2, a
        // deviation of 1.414. Rounding can push equal values slightly below zero, hence the test
        // before the root.
        const double q = (SumSquares[m] - Finished * average[m] * average[m]) / (Finished - 1);
        deviation[m] = q > 0.0 ? std::sqrt(q) : 0.0;
    }
    return deviation;
}

// The column order must match the heading line in JitterClipboardLines.
std::string JitterRow(const TJitValues& values)
{
    const auto at = [&](EJitMeasure m, std::int32_t decimals) {
        return FormatReal(values[Index(m)], 0, decimals);
    };
    return at(EJitMeasure::F0, 1) + "\t" + at(EJitMeasure::Ppd, 3) + "\t" + at(EJitMeasure::Jit, 3) + "\t" +
           at(EJitMeasure::PctJit, 2) + "\t" + at(EJitMeasure::PctShm, 2) + "\t" + at(EJitMeasure::Snr, 1);
}

std::vector<std::string> JitterClipboardLines(const TJitTabulate& table, const std::string& fileName,
                                              double initialMs, double finalMs)
{
    std::vector<std::string> lines{
        fileName,
        "Initl\t" + FormatReal(initialMs, 0, 3) + "\tFinal\t" + FormatReal(finalMs, 0, 3) + "\tms",
        "F0\tppd\tjit\t%jit\t%shm\tsnr\ttrk\terr",
    };
    if (!table.HasSummary()) {
        lines.push_back(JitterRow(table.Current()) + CountsText(table.Trk(), table.Err()));
        return lines;
    }
    // The three tabs leave the trk and err columns empty, so that Avg and StD line up with Min and
    // Max.
    lines.push_back(JitterRow(table.Average()) + "\t\t\tAvg");
    lines.push_back(JitterRow(table.Minimum()) + CountsText(table.TrkMin(), table.ErrMin()) + "\tMin");
    lines.push_back(JitterRow(table.Maximum()) + CountsText(table.TrkMax(), table.ErrMax()) + "\tMax");
    lines.push_back(JitterRow(table.Deviation()) + "\t\t\tStD");
    return lines;
}

std::vector<std::string> JitterLogLines(const TJitTabulate& table, const std::string& fileName,
                                        double initialMs, double finalMs)
{
    const std::string tail = TimesText(initialMs, finalMs) + "\t" + fileName;
    if (!table.HasSummary())
        return {JitterRow(table.Current()) + CountsText(table.Trk(), table.Err()) + "\t" + tail};
    return {
        JitterRow(table.Average()) + "\t\t\tAvg\t" + tail,
        JitterRow(table.Minimum()) + CountsText(table.TrkMin(), table.ErrMin()) + "\tMin\t" + tail,
        JitterRow(table.Maximum()) + CountsText(table.TrkMax(), table.ErrMax()) + "\tMax\t" + tail,
        JitterRow(table.Deviation()) + "\t\t\tStD\t" + tail,
    };
}

std::vector<char> JitterClipboardBlock(const TJitTabulate& table, const std::string& fileName,
                                       double initialMs, double finalMs)
{
    TStrOutClipboard clipboard;
    for (const std::string& line : JitterClipboardLines(table, fileName, initialMs, finalMs))
        clipboard.AddLine(line);
    return clipboard.TakeBlock();
}

const char* TokenCountFault(std::int32_t tokens)
{
    // 0 is accepted and stands for one token over the whole range.
    return tokens < 0 || tokens == 1 ? "non-zero value must be 2 or greater" : nullptr;
}

// Blank text means 0. On failure tokens keeps its value and message says why.
bool ParseTokens(std::string_view text, std::int32_t& tokens, std::string& message)
{
    if (text.find_first_not_of(" \t") == std::string_view::npos) {
        tokens = 0;
        return true;
    }
    std::int32_t value = 0;
    if (!ParseInt(text, value)) {
        message = "invalid integer field";
        return false;
    }
    if (const char* fault = TokenCountFault(value)) {
        message = fault;
        return false;
    }
    tokens = value;
    return true;
}

bool MeasureJitter(IWaveImg* image, std::int32_t first, std::int32_t last, std::int32_t tokens,
                   bool prediction, TJitTabulate& table)
{
    table = TJitTabulate{};
    if (image == nullptr)
        return false;
    first = std::max(first, 0);
    // Images fill lazily for whoever asks; a channel that no plot shows may hold nothing yet.
    for (std::int32_t filled = image->GetFilled(); filled <= last;) {
        // Asks for at most 1048576 samples at a time, in 64 bits because last + 1 can overflow. A
        // call that adds nothing ends the loop, so a last cursor beyond the data cannot hang it.
        image->Fill(
            static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{last} + 1 - filled, 1 << 20)));
        const std::int32_t now = image->GetFilled();
        if (now <= filled)
            break;
        filled = now;
    }
    last = std::min(last, image->GetFilled() - 1);
    if (last < first)
        return false;
    const double dt = image->GetSamplePeriod();
    std::unique_ptr<TCorrTrk> tracker = NewCorrTrk(prediction);
    std::vector<std::int16_t> block(static_cast<std::size_t>(kCorrTrkBlock));
    const auto read = [&](std::int64_t from) {
        // All reads share one block, so each read overwrites the samples that the span before it
        // showed.
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kCorrTrkBlock, last - from + 1));
        image->ReadRaw(block.data(), 1, static_cast<std::int32_t>(from), n);
        return std::span<const std::int16_t>(block.data(), static_cast<std::size_t>(n));
    };
    std::span<const std::int16_t> samples = read(first);
    // Start comes only after this succeeds, so a failure leaves the table cleared.
    if (!tracker->Init(samples, kJitLowestF0, kJitHighestF0, dt))
        return false;
    // The clock starts one sample before first, so a first advance of 80 from sample 100 stands at
    // sample 179.
    table.Start(tokens, dt * (first - 1.0), dt * last);
    std::int32_t trk = 0, err = 0;
    TCorrStep step;
    const auto run = [&] {
        // Takes every step the samples so far allow; more are appended only when the tracker has
        // none left.
        for (std::int32_t k; (k = tracker->NextStep(step, trk, err)) > 0;)
            table.Step(dt * k, step, trk, err);
    };
    run();
    for (std::int64_t at = std::int64_t{first} + static_cast<std::int64_t>(samples.size()); at <= last;) {
        samples = read(at);
        tracker->Append(samples);
        run();
        at += static_cast<std::int64_t>(samples.size());
    }
    table.Finish();
    return true;
}

} // namespace vk27
