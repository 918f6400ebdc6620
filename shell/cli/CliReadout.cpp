/*
 * Prints one line of readout text for each channel asked for, measured between two cursor times.
 * The wave is opened and the cursors are placed once for the whole set; then each channel gets its
 * own readout object, which is polled until its text is complete. The first channel that fails
 * ends the run with exit code 1, and the lines already printed for earlier channels stay in the
 * output.
 */
#include "shell/cli/CliReadout.h"

#include "shell/cli/CliWave.h"
#include "text/Numbers.h"
#include "timedomain/WReadout.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

// The chosen string is also handed to NewReadoutByName, so these spellings must be names it knows.
constexpr std::string_view kKinds[] = {"endpoints", "stats", "RMS_dB"};

struct TReadoutArgs {
    std::string FileName;
    double FromMs = 0.0;
    double ToMs = 0.0;
    // The option's range starts at 1, so 0 can only mean that --channel was left out.
    std::int32_t Channel = 0; // 0: every channel
    std::string Kind = "endpoints";
};

/// The arguments, or nothing with the reason on err.
std::optional<TReadoutArgs> ParseArgs(std::span<const std::string_view> args, std::ostream& err)
{
    TReadoutArgs parsed;
    const TCliOption options[] = {
        TCliOption::Real("--from", parsed.FromMs).Required(),
        TCliOption::Real("--to", parsed.ToMs).Required(),
        TCliOption::Int("--channel", parsed.Channel, 1, kMaxChannels),
        TCliOption::Choice("--kind", parsed.Kind, kKinds),
    };
    std::vector<std::string> files;
    if (!ParseCliArgs(kReadoutSyntax, options, args, files, err))
        return std::nullopt;
    // Relies on kReadoutSyntax asking for at least one file.
    parsed.FileName = files.front();
    return parsed;
}

/// Polls until the text is finished. The reader's pipe ends with its file, so this ends too;
/// the guard only keeps a fault from hanging a batch job.
bool ReadoutText(IWaveReadout& readout, IWaveObj* wave, std::string& text)
{
    // That is 16,777,216 polls; after the last one the function returns false, which RunReadout
    // reports as no readout.
    constexpr std::int64_t kMaxPolls = std::int64_t{1} << 24; // past 2^32 samples a block at a time
    char buffer[256];
    readout.Start(wave);
    for (std::int64_t i = 0; i < kMaxPolls; ++i) {
        if (readout.GetText(wave, buffer, sizeof buffer)) {
            text = buffer;
            return true;
        }
    }
    return false;
}

} // namespace

int RunReadout(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
               const TWaveReadEnv& env)
{
    const std::optional<TReadoutArgs> parsed = ParseArgs(args, err);
    if (!parsed)
        return 2;
    int exitCode = 0;
    TRef<TMultiCh> set =
        OpenCliWave(kReadoutSyntax.Command, parsed->FileName, parsed->Channel, env, err, exitCode);
    if (!set)
        return exitCode;
    const std::int32_t count = set->GetChannelCount();
    if (!PlaceCliCursors(kReadoutSyntax.Command, *set, parsed->FromMs, parsed->ToMs, err))
        return 2;
    // Both bounds are inclusive: --channel 3 runs from 3 to 3, and without the option a wave of
    // two channels runs from 1 to 2.
    const std::int32_t begin = parsed->Channel > 0 ? parsed->Channel : 1;
    const std::int32_t end = parsed->Channel > 0 ? parsed->Channel : count;
    for (std::int32_t c = begin; c <= end; ++c) {
        TRef<IWaveReadout> readout = NewReadoutByName(parsed->Kind, TReadoutHost::MainPlot, c);
        std::string text;
        if (!readout || !ReadoutText(*readout, set->GetChannel(c), text)) {
            CliError(err, kReadoutSyntax.Command, parsed->FileName)
                << "channel " << FormatInt(c) << " gave no readout\n";
            return 1;
        }
        // Checked after the readout has gone through the samples and before its text is printed,
        // so no line appears for a channel when the check fails.
        if (!CliChannelsWhole(kReadoutSyntax.Command, *set, parsed->FileName, err))
            return 1;
        out << text << '\n';
    }
    return 0;
}

int RunReadout(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    return RunReadout(args, out, err, DefaultWaveReadEnv());
}

} // namespace vk27
