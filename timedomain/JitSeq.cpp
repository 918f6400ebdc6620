/*
 * Runs the jitter measurement on one channel of a set and appends its result to a log, one record
 * at a time. SequenceStep moves the set on, Compute reads the new record's name and cursors and
 * measures, and AppendTo writes the lines. Result guards the output: it is cleared before each
 * measurement, so a failed one cannot pass on old numbers.
 */
#include "timedomain/JitSeq.h"

#include "text/Numbers.h"
#include "timedomain/WReadout.h"

#include <fstream>

namespace vk27 {

std::string TJitSession::TimesLine() const
{
    return "Initl " + FormatReal(InitialMs, 0, 3) + "  Final " + FormatReal(FinalMs, 0, 3) + " ms";
}

bool TJitSession::ReadCursors()
{
    Result = false;
    Table = TJitTabulate{};
    InitialMs = FinalMs = 0.0;
    First = Last = 0;
    char name[1024] = {};
    Set->GetWaveName(name, sizeof name);
    FileName = name;
    // Channel numbers start at 1, and the range is checked before the set is asked.
    IWaveObj* wave = Channel >= 1 && Channel <= Set->GetChannelCount() ? Set->GetChannel(Channel) : nullptr;
    if (wave == nullptr || wave->GetImage() == nullptr)
        return false;
    CursorIndexes(wave, First, Last);
    const double dt = wave->GetImage()->GetSamplePeriod();
    InitialMs = dt * First;
    FinalMs = dt * Last;
    return true;
}

bool TJitSession::Compute()
{
    if (!ReadCursors())
        return false;
    Result = MeasureJitter(Set->GetChannel(Channel)->GetImage(), First, Last, Tokens, Prediction, Table);
    return Result;
}

std::vector<char> TJitSession::ClipboardBlock() const
{
    if (!Result)
        return {};
    return JitterClipboardBlock(Table, FileName, InitialMs, FinalMs);
}

bool TJitSession::AppendTo(const std::string& logName) const
{
    if (!Result)
        return true;
    // Binary mode keeps the explicit CR LF from being expanded again on Windows.
    std::ofstream log(logName, std::ios::binary | std::ios::app);
    if (!log)
        return false;
    for (const std::string& line : JitterLogLines(Table, FileName, InitialMs, FinalMs))
        log << line << "\r\n";
    // Flushed before the state is tested, so that a write error still held in the buffer is
    // reported.
    log.flush();
    return static_cast<bool>(log);
}

TJitSession::EStep TJitSession::SequenceStep(const std::string& logName)
{
    if (!Set->HasNext())
        return EStep::Ended;
    if (!Set->Next(true)) {
        // The set has moved past the record that failed; its numbers are none of this one's.
        Result = false;
        Table = TJitTabulate{};
        return EStep::Skipped;
    }
    if (!Compute())
        return EStep::Skipped;
    return AppendTo(logName) ? EStep::Appended : EStep::Failed;
}

} // namespace vk27
