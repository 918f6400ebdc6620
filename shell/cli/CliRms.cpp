/*
 * Computes the RMS trace of one channel and prints it as lines of time and value. RunRms parses
 * the arguments, opens the file through OpenCliWave, and applies a TRMS filter to the chosen
 * channel with a second wave object as the destination. The lines are then read from that object's
 * image, not from the source channel, so name, range, period and count are all those of the trace.
 * Reading goes block by block, and each block must be filled before its values are read.
 */
#include "shell/cli/CliRms.h"

#include "shell/cli/CliWave.h"
#include "text/Numbers.h"
#include "text/StrBlock.h"
#include "timedomain/RMS.h"
#include "timedomain/WReadout.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

// The trace window's own defaults: the cosine window is about half as wide as a rectangular
// one of the same length, so it gets twice the length unless one is given.
constexpr double kDefaultWindowMs = 20.0;
// Samples per pass of the output loop; it also sizes the value buffer, so a pass must not ask for
// more.
constexpr std::int32_t kBlock = 8192;

// WindowMs stays empty when the option is absent, because its default depends on Hamming and is
// not known until all the options are parsed.
struct TRmsArgs {
    std::string FileName;
    std::int32_t Channel = 1;
    std::optional<double> WindowMs;
    bool Db = false;
    bool Hamming = false;
    double DbRef = 0.0;
};

std::optional<TRmsArgs> ParseArgs(std::span<const std::string_view> args, std::ostream& err)
{
    TRmsArgs parsed;
    const TCliOption options[] = {
        TCliOption::Int("--channel", parsed.Channel, 1, kMaxChannels),
        TCliOption::Real("--window-ms", parsed.WindowMs, TRealLimit::Positive),
        TCliOption::Flag("--db", parsed.Db),
        TCliOption::Flag("--hamming", parsed.Hamming),
        TCliOption::Real("--db-ref", parsed.DbRef),
    };
    std::vector<std::string> files;
    if (!ParseCliArgs(kRmsSyntax, options, args, files, err))
        return std::nullopt;
    parsed.FileName = files.front();
    return parsed;
}

} // namespace

int RunRms(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
           const TWaveReadEnv& env)
{
    const std::optional<TRmsArgs> parsed = ParseArgs(args, err);
    if (!parsed)
        return 2;
    int exitCode = 0;
    TRef<TMultiCh> set =
        OpenCliWave(kRmsSyntax.Command, parsed->FileName, parsed->Channel, env, err, exitCode);
    if (!set)
        return exitCode;
    // With no --window-ms this gives 20, or 40 with --hamming. A given length of 25 stays 25 in
    // both cases and is not doubled.
    const double windowMs =
        parsed->WindowMs.value_or(parsed->Hamming ? 2.0 * kDefaultWindowMs : kDefaultWindowMs);
    TRef<TRMS> rms(New<TRMS>(parsed->Db, static_cast<float>(parsed->DbRef), parsed->Hamming, windowMs));
    // The trace as the window holds it: 16-bit samples of its own range, so that the numbers
    // are the ones its readout shows.
    TRef<TWaveObj> trace(New<TWaveObj>());
    trace->ApplyFilter(rms.Get(), set->GetChannel(parsed->Channel), true);
    IWaveImg* image = trace->GetImage();
    char name[kStrLineLength] = {};
    image->GetChannelName(name, kStrLineLength);
    const std::int32_t decimals = ReadoutDecimals(name, image->GetRange());
    const double periodMs = image->GetSamplePeriod();
    const std::int32_t count = image->GetCount();
    std::vector<float> values(kBlock);
    std::string lines;
    // A trace of 20000 samples goes out as 8192, 8192 and 3616. Fill takes the end of the block,
    // counted from the start of the trace, and has to come before ReadValues. An empty trace
    // prints nothing and still ends with exit code 0.
    for (std::int32_t first = 0; first < count; first += kBlock) {
        const std::int32_t n = std::min(kBlock, count - first);
        image->Fill(first + n);
        image->ReadValues(values.data(), first, n);
        lines.clear();
        for (std::int32_t i = 0; i < n; ++i) {
            // The time is worked out from the index and not by adding up periods, so rounding
            // errors do not build up along the trace. With a period of 0.1 ms, sample 15 is at
            // 1.500.
            lines += FormatReal((first + i) * periodMs, 0, 3);
            lines += '\t';
            lines += FormatReal(values[static_cast<std::size_t>(i)], 0, decimals);
            lines += '\n';
        }
        out << lines;
    }
    return 0;
}

int RunRms(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    return RunRms(args, out, err, DefaultWaveReadEnv());
}

} // namespace vk27
