/*
 * Analyses the stretch of one channel between two times and prints either the result text or the
 * bins of the curve. RunSpectrum opens the file, places the cursors, loads the samples, and only
 * then asks for the cursor indexes and has TSpecSlice compute. SettingsOf turns the words of the
 * command line into engine settings. The text and the table come from the same computation, so
 * --table changes only what is printed.
 */
#include "shell/cli/CliSpectrum.h"

#include "shell/cli/CliWave.h"
#include "spectral/SpecSlice.h"
#include "text/Numbers.h"
#include "timedomain/WReadout.h"

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

// ParseArgs and SettingsOf compare against these same spellings, so a word changed here must be
// changed there too.
constexpr std::string_view kKinds[] = {"window", "lpc", "lta"};
constexpr std::string_view kPosts[] = {"DCT", "Mmt", "avg"};

// An empty Post means no post-processing.
struct TSpectrumArgs {
    std::string FileName;
    double FromMs = 0.0;
    double ToMs = 0.0;
    std::int32_t Channel = 1;
    std::string Kind = "window";
    std::string Post;
    bool Table = false;
};

std::optional<TSpectrumArgs> ParseArgs(std::span<const std::string_view> args, std::ostream& err)
{
    TSpectrumArgs parsed;
    const TCliOption options[] = {
        TCliOption::Real("--from", parsed.FromMs).Required(),
        TCliOption::Real("--to", parsed.ToMs).Required(),
        TCliOption::Choice("--kind", parsed.Kind, kKinds),
        TCliOption::Choice("--post", parsed.Post, kPosts),
        TCliOption::Int("--channel", parsed.Channel, 1, kMaxChannels),
        TCliOption::Flag("--table", parsed.Table),
    };
    std::vector<std::string> files;
    if (!ParseCliArgs(kSpectrumSyntax, options, args, files, err))
        return std::nullopt;
    // Tested after parsing, since --kind and --post may come in either order.
    if (parsed.Kind == "lpc" && !parsed.Post.empty()) {
        CliError(err, kSpectrumSyntax.Command) << "--post: the LPC envelope takes no post-processing\n";
        return std::nullopt;
    }
    parsed.FileName = files.front();
    return parsed;
}

// Fields not set here keep the defaults of TSpecSliceSettings. The kind lta is a switch of its own
// and leaves Kind at its default, as window does.
TSpecSliceSettings SettingsOf(const TSpectrumArgs& args, double periodMs)
{
    TSpecSliceSettings s;
    s.LtaOn = args.Kind == "lta";
    if (args.Kind == "lpc") {
        s.Kind = ESpecKind::Lpc;
        // The inverse of a period in ms is the sampling rate in kHz, so 0.05 ms gives 20 and an
        // order of 22. Rounding makes 22.05 kHz count as 22, which gives 24.
        s.NCoef = static_cast<int>(std::lround(1.0 / periodMs)) + 2;
    }
    s.DctOn = args.Post == "DCT";
    s.MomentsOn = args.Post == "Mmt";
    s.BandsOn = args.Post == "avg";
    return s;
}

} // namespace

int RunSpectrum(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                const TWaveReadEnv& env)
{
    const std::optional<TSpectrumArgs> parsed = ParseArgs(args, err);
    if (!parsed)
        return 2;
    int exitCode = 0;
    TRef<TMultiCh> set =
        OpenCliWave(kSpectrumSyntax.Command, parsed->FileName, parsed->Channel, env, err, exitCode);
    if (!set)
        return exitCode;
    // Times that cannot be placed end the command before the samples of the whole file are loaded.
    if (!PlaceCliCursors(kSpectrumSyntax.Command, *set, parsed->FromMs, parsed->ToMs, err))
        return 2;
    if (!LoadCliChannels(kSpectrumSyntax.Command, *set, parsed->FileName, err))
        return 1;
    IWaveObj* wave = set->GetChannel(parsed->Channel);
    std::int32_t i0 = 0, i1 = 0;
    // The cursors were set through channel 1; the indexes are asked of the channel that is
    // analysed.
    CursorIndexes(wave, i0, i1);
    IWaveImg* image = wave->GetImage();
    const double periodMs = image->GetSamplePeriod();
    TSpecSlice slice;
    const TSpecResult& result = slice.Compute(*image, SettingsOf(*parsed, periodMs), i0, i1);
    if (!parsed->Table) {
        out << slice.ResultText();
        return 0;
    }
    // The factor 1000 turns the period from ms into Hz. With 0.05 ms and 1024 points, bins are
    // 19.531 Hz apart and bin 512 lies at 10000 Hz, half the sampling rate.
    const double binHz = 1000.0 / (periodMs * kSpecPoints);
    for (std::int32_t k = 0; k < kSpecBins; ++k)
        out << FormatReal(k * binHz, 0, 3) << '\t' << FormatReal(result.Curve[k], 0, 2) << '\n';
    return 0;
}

int RunSpectrum(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    return RunSpectrum(args, out, err, DefaultWaveReadEnv());
}

} // namespace vk27
