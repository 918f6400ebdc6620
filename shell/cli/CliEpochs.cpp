#include "shell/cli/CliEpochs.h"

#include "filters/HPF.h"
#include "platform/module/ModuleLoader.h"
#include "shell/cli/CliWave.h"
#include "text/Numbers.h"
#include "timedomain/F0Pipes.h"
#include "wave/WaveObj.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

struct TEpochArgs {
    std::string FileName;
    std::int32_t Channel = 1;
    std::string Finder{kBuiltinFinderName};
};

std::optional<TEpochArgs> ParseArgs(const TCliSyntax& syntax, std::span<const std::string_view> args,
                                    std::ostream& err)
{
    TEpochArgs parsed;
    const TCliOption options[] = {
        TCliOption::Int("--channel", parsed.Channel, 1, kMaxChannels),
        TCliOption::Text("--finder", parsed.Finder),
    };
    std::vector<std::string> files;
    if (!ParseCliArgs(syntax, options, args, files, err))
        return std::nullopt;
    if (parsed.Finder != kBuiltinFinderName && EpochFinderModuleFile(parsed.Finder).empty()) {
        CliError(err, syntax.Command) << "--finder: bad finder name '" << parsed.Finder << "'\n";
        return std::nullopt;
    }
    parsed.FileName = files.front();
    return parsed;
}

/// The finder the arguments name; nil, with the reason on err, when its module is not found.
TRef<IEpochFinder> CreateFinder(std::string_view command, const TEpochArgs& args, IEpochFinderLoader* loader,
                                std::span<const std::string> moduleFolders, std::ostream& err)
{
    if (args.Finder == kBuiltinFinderName)
        return CreateEpochFinder(kCliF0CeilingHz, loader);
    const std::string file = EpochFinderModuleFile(args.Finder);
    TModuleEpochLoader module(moduleFolders.empty()
                                  ? DefaultModuleFolders()
                                  : std::vector<std::string>(moduleFolders.begin(), moduleFolders.end()),
                              file);
    TRef<IEpochFinder> finder = CreateExternalEpochFinder(module);
    if (!finder)
        CliError(err, command) << "no finder module " << file << " in the plug-in folders\n";
    return finder;
}

/// The channel's samples through the 50 Hz high-pass, into a new finder; the F0 pipe holds the
/// finder. Exit code 0, or what the command answers.
struct TOpened {
    TRef<TMultiCh> Set;
    TRef<IWaveFilterC> HighPass;
    TRef<IEpochFinder> Finder;
    double InputDtMs = 0.0;
};

int Open(std::string_view command, const TEpochArgs& args, std::ostream& err, const TWaveReadEnv& env,
         IEpochFinderLoader* loader, std::span<const std::string> moduleFolders, TOpened& opened)
{
    opened.Finder = CreateFinder(command, args, loader, moduleFolders, err);
    if (!opened.Finder)
        return 1;
    int exitCode = 0;
    opened.Set = OpenCliWave(command, args.FileName, args.Channel, env, err, exitCode);
    if (!opened.Set)
        return exitCode;
    IWaveImg* image = opened.Set->GetChannel(args.Channel)->GetImage();
    opened.InputDtMs = image->GetSamplePeriod();
    TRef<IWaveSourceC> source;
    image->CreateSource(source.Out());
    opened.HighPass = New<THPF>(50.0);
    // The filter takes over the reference Connect gives it.
    IWaveSourceC* sources[] = {source.Detach()};
    opened.HighPass->Connect(sources, 1);
    return 0;
}

} // namespace

int RunEpochs(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
              const TWaveReadEnv& env, IEpochFinderLoader* loader, std::span<const std::string> moduleFolders)
{
    const std::optional<TEpochArgs> parsed = ParseArgs(kEpochsSyntax, args, err);
    if (!parsed)
        return 2;
    TOpened opened;
    if (const int code = Open(kEpochsSyntax.Command, *parsed, err, env, loader, moduleFolders, opened);
        code != 0)
        return code;
    IEpochFinder& finder = *opened.Finder;
    finder.Connect(opened.HighPass.Get());
    // Every call moves the finder on, so this ends with the file; the bound only keeps a
    // faulty external component from holding up a batch job.
    constexpr std::int64_t kMaxCalls = std::int64_t{1} << 32;
    constexpr int kMaxIdle = 1000; // calls in a row that found no frame: the source has stalled
    int idle = 0;
    for (std::int64_t calls = 0; !finder.AtEnd() && calls < kMaxCalls && idle < kMaxIdle; ++calls) {
        std::int32_t start = 0, length = 0, segStart = 0, segLength = 0;
        double f0Hz = 0.0;
        if (!finder.FindNext(&start, &length, &f0Hz, &segStart, &segLength)) {
            ++idle;
            continue;
        }
        idle = 0;
        if (length <= 0)
            continue;
        out << FormatReal(start * opened.InputDtMs, 0, 3) << '\t'
            << FormatReal(length * opened.InputDtMs, 0, 3) << '\t' << FormatReal(f0Hz, 0, 1) << '\n';
    }
    finder.Connect(nullptr);
    return CliChannelsWhole(kEpochsSyntax.Command, *opened.Set, parsed->FileName, err) ? 0 : 1;
}

int RunF0(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
          const TWaveReadEnv& env, IEpochFinderLoader* loader, std::span<const std::string> moduleFolders)
{
    const std::optional<TEpochArgs> parsed = ParseArgs(kF0Syntax, args, err);
    if (!parsed)
        return 2;
    TOpened opened;
    if (const int code = Open(kF0Syntax.Command, *parsed, err, env, loader, moduleFolders, opened); code != 0)
        return code;
    TRef<TEpochF0> pipe = New<TEpochF0>(opened.Finder.Get());
    pipe->Connect(opened.HighPass.Get(), 0);
    TRef<TWaveObj> trace = New<TWaveObj>();
    trace->SetSource(pipe.Get(), 0, true);
    IWaveImg* image = trace->GetImage();
    const std::int32_t count = image->GetCount();
    // The image asks in steps; each step moves the finder on until it has no source left.
    for (std::int64_t steps = 0; !opened.Finder->AtEnd() && image->GetFilled() < count && steps < count + 16;
         ++steps)
        image->Fill(count - image->GetFilled());
    const double dtMs = image->GetSamplePeriod();
    // As a pitch file is written: a line per run of equal values, the last run included.
    float current = count > 0 ? image->GetValue(0) : 0.0f;
    std::int32_t runStart = 0;
    const auto line = [&](std::int32_t start, float value) {
        out << FormatReal(start * dtMs, 0, 3) << '\t' << FormatReal(value, 0, 3) << '\n';
    };
    for (std::int32_t i = 1; i < count; ++i) {
        const float v = image->GetValue(i);
        if (v == current)
            continue;
        line(runStart, current);
        runStart = i;
        current = v;
    }
    line(runStart, current);
    return CliChannelsWhole(kF0Syntax.Command, *opened.Set, parsed->FileName, err) ? 0 : 1;
}

int RunEpochs(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    TModuleEpochLoader loader;
    return RunEpochs(args, out, err, DefaultWaveReadEnv(), &loader);
}

int RunF0(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    TModuleEpochLoader loader;
    return RunF0(args, out, err, DefaultWaveReadEnv(), &loader);
}

} // namespace vk27
