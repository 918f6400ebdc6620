#include "shell/cli/CliConvert.h"

#include "shell/cli/CliWave.h"
#include "wavefile/SaveWave.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vk27 {

int RunConvert(std::span<const std::string_view> args, std::ostream&, std::ostream& err,
               const TWaveReadEnv& env)
{
    std::int32_t format = 0;
    const TCliOption options[] = {TCliOption::Int("--format", format, 0, 4).Required()};
    std::vector<std::string> names;
    if (!ParseCliArgs(kConvertSyntax, options, args, names, err))
        return 2;
    int exitCode = 0;
    TRef<TMultiCh> set = OpenCliWave(kConvertSyntax.Command, names[0], 0, env, err, exitCode);
    if (!set)
        return exitCode;
    // A channel without memory would be written as silence: it is refused before the save.
    if (!LoadCliChannels(kConvertSyntax.Command, *set, names[0], err))
        return 1;
    // The save refuses an OUT that is a device or a FIFO: a new file there would remove it.
    std::string why;
    if (!SaveWaveChannels(*set->GetReader(), names[1], format, RecordingOf(set->GetRecPreset()), &why)) {
        CliError(err, kConvertSyntax.Command, names[1]) << "Unable to write: " << why << '\n';
        return 1;
    }
    return 0;
}

int RunConvert(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    return RunConvert(args, out, err, DefaultWaveReadEnv());
}

} // namespace vk27
