#include "timedomain/F0File.h"

#include "text/Numbers.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace vk27 {
namespace {

constexpr std::int32_t kReadBlock = 4096;
constexpr std::int32_t kDecimals = 3;

/// Appends the runs of values, continuing those already in runs (whose last value holds until
/// a sample differs). first is the index of values[0].
void AppendRuns(std::span<const float> values, std::int32_t first, std::vector<TF0Run>& runs)
{
    std::size_t i = 0;
    if (runs.empty() && !values.empty())
        runs.push_back({first, values[i++]});
    float current = runs.empty() ? 0.0f : runs.back().Hz;
    for (; i < values.size(); ++i) {
        // A NaN that a module left in a trace would otherwise start a run at every sample.
        if (values[i] == current || (std::isnan(values[i]) && std::isnan(current)))
            continue;
        current = values[i];
        runs.push_back({first + static_cast<std::int32_t>(i), current});
    }
}

/// The two numbers of a line: a time and a value separated by blanks.
bool SplitLine(const char* line, double& timeMs, double& hz)
{
    const char* cut = line + std::strcspn(line, " \t");
    if (*cut == '\0')
        return false;
    return ParseDouble(std::string_view(line, static_cast<std::size_t>(cut - line)), timeMs) &&
           ParseDouble(cut, hz);
}

} // namespace

std::vector<TF0Run> F0Runs(std::span<const float> values)
{
    std::vector<TF0Run> runs;
    AppendRuns(values, 0, runs);
    return runs;
}

std::vector<TF0Run> F0Runs(IWaveImg& trace)
{
    std::vector<TF0Run> runs;
    std::array<float, kReadBlock> block{};
    const std::int32_t filled = trace.GetFilled();
    for (std::int32_t first = 0; first < filled; first += kReadBlock) {
        const std::int32_t got = trace.ReadValues(block.data(), first, std::min(kReadBlock, filled - first));
        if (got <= 0)
            break;
        AppendRuns(std::span<const float>(block.data(), static_cast<std::size_t>(got)), first, runs);
    }
    // What the trace never got reads as 0; left out, the last run would hold to the end on reading.
    const float zero = 0.0f;
    if (filled < trace.GetCount())
        AppendRuns(std::span<const float>(&zero, 1), filled, runs);
    return runs;
}

std::string F0Line(const TF0Run& run, double dtMs)
{
    return FormatReal(run.Start * dtMs, 0, kDecimals) + '\t' + FormatReal(run.Hz, 0, kDecimals);
}

bool WriteF0File(const std::string& fileName, std::span<const TF0Run> runs, double dtMs)
{
    TRef<IStrOut> out = CreateStrOut(fileName, "");
    if (!out)
        return false;
    for (const TF0Run& run : runs)
        if (!out->WriteLine(F0Line(run, dtMs).c_str()))
            break;
    return out->Close();
}

std::vector<TF0Run> ReadF0Runs(IStrIn& text, double dtMs, std::int32_t count)
{
    std::vector<TF0Run> runs;
    if (count < 1 || !(dtMs > 0.0) || !std::isfinite(dtMs))
        return runs;
    runs.push_back({0, 0.0f});
    double lastMs = -INFINITY;
    char line[kStrLineLength];
    text.SetPos(0);
    for (;;) {
        text.ReadLine(line, kStrLineLength);
        if (line[0] == '\0')
            break;
        double timeMs = 0.0, hz = 0.0;
        if (!SplitLine(line, timeMs, hz) || hz < 0.0 || timeMs < lastMs)
            continue;
        lastMs = timeMs;
        // The grid is the trace's own: a time a hair early (3 decimals) still lands on its sample.
        const double position = std::nearbyint(timeMs / dtMs);
        const std::int32_t start = position <= 0.0     ? 0
                                   : position >= count ? count
                                                       : static_cast<std::int32_t>(position);
        const float value = static_cast<float>(std::min(hz, static_cast<double>(FLT_MAX)));
        if (runs.back().Start == start)
            runs.back().Hz = value;
        else
            runs.push_back({start, value});
    }
    // A run that starts at the end holds no sample.
    if (runs.size() > 1 && runs.back().Start >= count)
        runs.pop_back();
    return runs;
}

} // namespace vk27
