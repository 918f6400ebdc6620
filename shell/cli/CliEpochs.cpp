#include "shell/cli/CliEpochs.h"

#include "filters/HPF.h"
#include "platform/module/ModuleLoader.h"
#include "shell/cli/CliWave.h"
#include "text/Numbers.h"
#include "timedomain/F0File.h"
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
    std::string OutName;  ///< f0 only: the pitch file to write
    std::string ReadName; ///< f0 only: the pitch file to read
};

std::optional<TEpochArgs> ParseArgs(const TCliSyntax& syntax, std::span<const std::string_view> args,
                                    std::ostream& err)
{
    TEpochArgs parsed;
    const TCliOption options[] = {
        TCliOption::Int("--channel", parsed.Channel, 1, kMaxChannels),
        TCliOption::Text("--finder", parsed.Finder),
        TCliOption::Text("--out", parsed.OutName),
        TCliOption::Text("--read", parsed.ReadName),
    };
    // The pitch-file options are the f0 command's.
    const std::span<const TCliOption> table = syntax.Command == kF0Syntax.Command
                                                  ? std::span<const TCliOption>(options)
                                                  : std::span<const TCliOption>(options, 2);
    std::vector<std::string> files;
    if (!ParseCliArgs(syntax, table, args, files, err))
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
    // Members are destroyed in reverse order: the finder goes first, then the filter, and the set
    // that owns the channel last. Keep this order when adding a member.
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
    TRef<TEpochF0> finderPipe = New<TEpochF0>(opened.Finder.Get());
    finderPipe->Connect(opened.HighPass.Get(), 0);
    TRef<IWavePipe> pipe(finderPipe.Get());
    if (!parsed->ReadName.empty()) {
        // The grid is the one the finder would compute on; the file takes the finder's place.
        TRef<IWaveDescriptorC> grid;
        finderPipe->GetDescriptor(grid.Out());
        TRef<TGetF0> file = TGetF0::Open(parsed->ReadName, grid.Get());
        if (!file) {
            CliError(err, kF0Syntax.Command, parsed->ReadName) << "cannot be read\n";
            return 1;
        }
        pipe.Reset(file.Get());
    }
    TRef<TWaveObj> trace = New<TWaveObj>();
    trace->SetSource(pipe.Get(), 0, true);
    finderPipe.Reset();
    IWaveImg* image = trace->GetImage();
    const std::int32_t count = image->GetCount();
    // The image asks in steps; each step moves the finder on until it has no source left, and
    // the image lets its pipe go once it is full or the pipe has no more.
    for (std::int64_t steps = 0; image->GetFilled() < count && steps < count + 16; ++steps)
        if (!image->Fill(count - image->GetFilled()))
            break;
    const double dtMs = image->GetSamplePeriod();
    const std::vector<TF0Run> runs = F0Runs(*image);
    for (const TF0Run& run : runs)
        out << F0Line(run, dtMs) << '\n';
    if (!parsed->OutName.empty() && !WriteF0File(parsed->OutName, runs, dtMs)) {
        CliError(err, kF0Syntax.Command, parsed->OutName) << "cannot be written\n";
        return 1;
    }
    return CliChannelsWhole(kF0Syntax.Command, *opened.Set, parsed->FileName, err) ? 0 : 1;
}

int RunEpochs(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    // The loader lives on this stack frame, so the pointer handed on is valid just for the
    // duration of the call.
    TModuleEpochLoader loader;
    return RunEpochs(args, out, err, DefaultWaveReadEnv(), &loader);
}

int RunF0(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    TModuleEpochLoader loader;
    return RunF0(args, out, err, DefaultWaveReadEnv(), &loader);
}

} // namespace vk27
