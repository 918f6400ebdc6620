#include "shell/cli/CliFormants.h"

#include "platform/module/ModuleLoader.h"
#include "shell/cli/CliWave.h"
#include "spectral/FFBList.h"
#include "text/Numbers.h"
#include "text/PathName.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

// The command computes through the formant list, with the settings the workstation computes
// formants with, so that it gives the frames its time-frequency window shows:
// - frames are pitch-synchronous: one period from a quarter period before each epoch of the
//   epoch finder (the external component when installed, else the built-in one with a 2000 Hz
//   ceiling); in an unvoiced stretch every third epoch gives a record without analysis; records
//   are not smoothed (averaging width 0);
// - the channel goes through the 40 Hz high-pass and is then differenced;
// - the middle half of each period is counted a second time with weight 4 (its squared errors
//   times 16), which stresses the closed phase of the glottis;
// - no pre-emphasis: the first difference already tilts the spectrum (the window's pre-emphasis
//   of 1 is for its spectrogram only);
// - order one coefficient per kilohertz of sampling rate plus 4 (14 at 10 kHz, 48 at 44.1 kHz),
//   limited to 4 ... 256, as the window's "ncoef" default.
constexpr double kOrderExtra = 4.0;
constexpr double kMinDefaultOrder = 4.0;

struct TFormantArgs {
    std::string FileName;
    std::int32_t Channel = 1;
    std::optional<std::int32_t> Order; ///< the default for the channel's rate when not given
    bool Serial = false;
    std::string FbwOut;   ///< --fbw: the formant file as the list writes it
    std::string GplOut;   ///< --gpl
    std::string ReadFile; ///< --read: a formant file read back instead of computing
};

std::optional<TFormantArgs> ParseArgs(std::span<const std::string_view> args, std::ostream& err)
{
    TFormantArgs parsed;
    const TCliOption options[] = {
        TCliOption::Int("--channel", parsed.Channel, 1, kMaxChannels),
        TCliOption::Int("--order", parsed.Order),
        TCliOption::Flag("--serial", parsed.Serial),
        TCliOption::Text("--fbw", parsed.FbwOut),
        TCliOption::Text("--gpl", parsed.GplOut),
        TCliOption::Text("--read", parsed.ReadFile),
    };
    std::vector<std::string> files;
    if (!ParseCliArgs(kFormantsSyntax, options, args, files, err))
        return std::nullopt;
    parsed.FileName = files.front();
    if (parsed.Order)
        parsed.Order = ClampLpcOrder(*parsed.Order);
    return parsed;
}

} // namespace

std::int32_t DefaultFormantOrder(double samplePeriodMs)
{
    if (!(samplePeriodMs > 0.0) || !std::isfinite(samplePeriodMs))
        return static_cast<std::int32_t>(kMinDefaultOrder);
    // A rate so high that 1 / period overflows still ends at the limit.
    const double order = std::nearbyint(1.0 / samplePeriodMs) + kOrderExtra;
    return static_cast<std::int32_t>(std::clamp(order, kMinDefaultOrder, static_cast<double>(kMaxLpcOrder)));
}

int RunFormants(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                const TWaveReadEnv& env, IEpochFinderLoader* loader)
{
    const std::optional<TFormantArgs> parsed = ParseArgs(args, err);
    if (!parsed)
        return 2;
    int exitCode = 0;
    TRef<TMultiCh> set =
        OpenCliWave(kFormantsSyntax.Command, parsed->FileName, parsed->Channel, env, err, exitCode);
    if (!set)
        return exitCode;
    TFFBList list;
    list.SetFinderLoader(loader);
    list.SetSerial(parsed->Serial);
    list.Attach(set->GetChannel(parsed->Channel)->GetImage());
    if (!list.IsAttached()) {
        CliError(err, kFormantsSyntax.Command, parsed->FileName) << "channel cannot be filtered\n";
        return 1;
    }
    const double dtMs = list.GetSampleIntervalMs();
    if (!parsed->ReadFile.empty()) {
        // A .gpl file by its extension, every other one as a formant file.
        std::int32_t fileOrder = 0;
        const bool gpl = EqualNoCase(ExtensionOf(parsed->ReadFile), ".gpl");
        if (!(gpl ? list.OpenGpl(parsed->ReadFile, fileOrder) : list.OpenFbw(parsed->ReadFile, fileOrder))) {
            CliError(err, kFormantsSyntax.Command, parsed->ReadFile) << "cannot be read\n";
            return 1;
        }
    } else {
        list.StartCompute(parsed->Order.value_or(DefaultFormantOrder(dtMs)));
    }
    list.Complete();
    if (!CliChannelsWhole(kFormantsSyntax.Command, *set, parsed->FileName, err))
        return 1;
    for (const TFFBFrame* record = list.GetFirst(); record != nullptr; record = record->Next) {
        out << FormatReal(record->FrameStart * dtMs, 0, 3) << '\t' << FormatReal(record->F1, 0, 3) << '\t'
            << FormatReal(record->F2, 0, 3) << '\t' << FormatReal(record->F3, 0, 3) << '\t'
            << FormatReal(record->LevelDb, 0, 1) << '\t' << FormatReal(record->FrameLength * dtMs, 0, 3)
            << '\n';
    }
    if (!parsed->FbwOut.empty() && !list.SaveFbw(parsed->FbwOut)) {
        CliError(err, kFormantsSyntax.Command, parsed->FbwOut) << "cannot be written\n";
        return 1;
    }
    if (!parsed->GplOut.empty() && !list.SaveGpl(parsed->GplOut)) {
        CliError(err, kFormantsSyntax.Command, parsed->GplOut) << "cannot be written\n";
        return 1;
    }
    return 0;
}

int RunFormants(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    TModuleEpochLoader loader;
    return RunFormants(args, out, err, DefaultWaveReadEnv(), &loader);
}

} // namespace vk27
