/*
 * Finds the glottal pulses of one channel and prints those that lie wholly between two times. The
 * times place the cursors on the opened file and are then read back as sample indexes, so the
 * limits applied are whole samples and not the raw option values. The filter pipe works only as a
 * trace image is filled from it, so its pulse list is read after the fill loop has ended.
 */
#include "shell/cli/CliGlottal.h"

#include "shell/cli/CliWave.h"
#include "timedomain/GlotFilt.h"
#include "timedomain/WReadout.h"
#include "wave/WaveImg.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

struct TGlottalArgs {
    std::string FileName;
    double FromMs = 0.0;
    double ToMs = 0.0;
    std::int32_t Channel = 1;
    std::string Source = "mask";
};

constexpr std::string_view kSources[] = {"mic", "mask", "hdw"};

std::optional<TGlottalArgs> ParseArgs(std::span<const std::string_view> args, std::ostream& err)
{
    // The options write straight into these fields, so a field's initial value is what holds when
    // its option is left out.
    TGlottalArgs parsed;
    const TCliOption options[] = {
        TCliOption::Real("--from", parsed.FromMs).Required(),
        TCliOption::Real("--to", parsed.ToMs).Required(),
        TCliOption::Choice("--source", parsed.Source, kSources),
        TCliOption::Int("--channel", parsed.Channel, 1, kMaxChannels),
    };
    std::vector<std::string> files;
    if (!ParseCliArgs(kGlottalSyntax, options, args, files, err))
        return std::nullopt;
    parsed.FileName = files.front();
    return parsed;
}

EGlotSource SourceNamed(const std::string& name)
{
    // Only "mic" and "hdw" are compared; another name gives the flow mask. A source added to
    // kSources needs its own branch here, or it is filtered as a mask signal without a word.
    return name == "mic" ? EGlotSource::Mic : name == "hdw" ? EGlotSource::HdwFilt : EGlotSource::FlowMask;
}

/// The pulses starting at or after fromMs that end by toMs.
TGlotList Between(const TGlotList& all, double fromMs, double toMs)
{
    TGlotList kept;
    for (std::size_t i = 0; i < all.Count(); ++i) {
        const TGlotPulse& p = all.At(i);
        // Both ends must fit. Between 100 and 200 ms a pulse at 192 with period 8 is kept, since
        // it ends at 200; one at 195 with period 8 ends at 203 and is dropped, as is one that
        // starts at 99.9.
        if (p.PulseStart >= fromMs && p.PulseStart + p.PulsePeriod <= toMs)
            kept.Add(p);
    }
    return kept;
}

} // namespace

int RunGlottal(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
               const TWaveReadEnv& env)
{
    const std::optional<TGlottalArgs> parsed = ParseArgs(args, err);
    if (!parsed)
        return 2;
    int exitCode = 0;
    TRef<TMultiCh> set =
        OpenCliWave(kGlottalSyntax.Command, parsed->FileName, parsed->Channel, env, err, exitCode);
    if (!set)
        return exitCode;
    if (!PlaceCliCursors(kGlottalSyntax.Command, *set, parsed->FromMs, parsed->ToMs, err))
        return 2;
    IWaveObj* wave = set->GetChannel(parsed->Channel);
    std::int32_t i0 = 0, i1 = 0;
    CursorIndexes(wave, i0, i1);
    IWaveImg* image = wave->GetImage();

    TGlotSettings settings;
    settings.Source = SourceNamed(parsed->Source);
    TRef<TGlotFilt> pipe = New<TGlotFilt>(image, settings);
    if (!pipe->Setup()) {
        CliError(err, kGlottalSyntax.Command, parsed->FileName) << "the channel has no samples\n";
        return 1;
    }
    TRef<TWaveImg> trace = TWaveImg::Create(pipe.Get(), nullptr, 0);
    // A file's frames all come at once: a pipe that stops delivering without ending is given up.
    constexpr int kMaxIdleFills = 1000;
    // Counts fills in a row that brought no new sample; the loop ends when Fill returns false or
    // when 1000 such fills have passed.
    for (int idle = 0; idle < kMaxIdleFills;) {
        const std::int32_t before = trace->GetFilled();
        if (!trace->Fill(kGlotBlock))
            break;
        // A single new sample sets the count back to zero, so a long file is not cut off for
        // needing many fills.
        idle = trace->GetFilled() > before ? 0 : idle + 1;
    }
    // Asked after the fill has drawn on the file and before the table is written, so a failure
    // here leaves nothing on out.
    if (!CliChannelsWhole(kGlottalSyntax.Command, *set, parsed->FileName, err))
        return 1;
    const double dt = image->GetSamplePeriod();
    // Index times sample period gives ms, the unit of the pulse times: with a period of 0.1 ms,
    // index 1000 is 100 ms.
    const TGlotList pulses = Between(*pipe->GetPulses(), dt * i0, dt * i1);
    if (pulses.Count() == 0) {
        CliError(err, kGlottalSyntax.Command, parsed->FileName)
            << "no glottal pulse found between the times\n";
        return 1;
    }
    out << GlotPulseTable(pulses, pipe->IsMic());
    return 0;
}

int RunGlottal(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    return RunGlottal(args, out, err, DefaultWaveReadEnv());
}

} // namespace vk27
