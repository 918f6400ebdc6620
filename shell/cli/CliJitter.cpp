/*
 * Measures jitter, shimmer and SNR of one channel between two cursors and writes them as the
 * jitter window's clipboard text. Arguments are checked before the file is opened; the cursors are
 * then placed from the given times and read back as sample indexes, which are what the measurement
 * and the printed interval both use. Failures return before the first write, so out gets either
 * the whole table or nothing.
 */
#include "shell/cli/CliJitter.h"

#include "shell/cli/CliWave.h"
#include "timedomain/JitTab.h"
#include "timedomain/WReadout.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

struct TJitterArgs {
    std::string FileName;
    double FromMs = 0.0;
    double ToMs = 0.0;
    std::int32_t Channel = 1;
    std::int32_t Tokens = 0;
    bool Prediction = false;
};

std::optional<TJitterArgs> ParseArgs(std::span<const std::string_view> args, std::ostream& err)
{
    TJitterArgs parsed;
    const TCliOption options[] = {
        TCliOption::Real("--from", parsed.FromMs).Required(),
        TCliOption::Real("--to", parsed.ToMs).Required(),
        TCliOption::Int("--channel", parsed.Channel, 1, kMaxChannels),
        TCliOption::Int("--tokens", parsed.Tokens),
        TCliOption::Flag("--newjit", parsed.Prediction),
    };
    std::vector<std::string> files;
    if (!ParseCliArgs(kJitterSyntax, options, args, files, err))
        return std::nullopt;
    // TokenCountFault gives the text of the complaint, or null for a count that can be used. The
    // option has no range of its own because the accepted counts have a gap: 0 passes, 1 does not.
    if (const char* fault = TokenCountFault(parsed.Tokens)) {
        CliError(err, kJitterSyntax.Command) << "--tokens: " << fault << '\n';
        return std::nullopt;
    }
    parsed.FileName = files.front();
    return parsed;
}

} // namespace

int RunJitter(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
              const TWaveReadEnv& env)
{
    const std::optional<TJitterArgs> parsed = ParseArgs(args, err);
    if (!parsed)
        return 2;
    int exitCode = 0;
    // When no set comes back, exitCode already holds the value to return and the message has been
    // left to OpenCliWave.
    TRef<TMultiCh> set =
        OpenCliWave(kJitterSyntax.Command, parsed->FileName, parsed->Channel, env, err, exitCode);
    if (!set)
        return exitCode;
    // Times that cannot be placed count as wrong arguments, hence 2 and not 1.
    if (!PlaceCliCursors(kJitterSyntax.Command, *set, parsed->FromMs, parsed->ToMs, err))
        return 2;
    IWaveObj* wave = set->GetChannel(parsed->Channel);
    std::int32_t i0 = 0, i1 = 0;
    CursorIndexes(wave, i0, i1);
    IWaveImg* image = wave->GetImage();
    TJitTabulate table;
    // The table is filled by this call and is used only when it returns true.
    if (!MeasureJitter(image, i0, i1, parsed->Tokens, parsed->Prediction, table)) {
        CliError(err, kJitterSyntax.Command, parsed->FileName) << "no period found between the times\n";
        return 1;
    }
    const double dt = image->GetSamplePeriod();
    // The interval is given in ms as index times sample period, so it names the samples measured:
    // at 0.05 ms per sample, index 2000 is 100 ms.
    const std::vector<char> block = JitterClipboardBlock(table, parsed->FileName, dt * i0, dt * i1);
    // The block ends with the clipboard's terminating zero, which is no part of the text.
    out.write(block.data(), static_cast<std::streamsize>(block.size() - 1));
    return 0;
}

int RunJitter(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    return RunJitter(args, out, err, DefaultWaveReadEnv());
}

} // namespace vk27
