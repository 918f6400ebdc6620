#include "shell/cli/CliWave.h"

#include "shell/cli/CliOptions.h"
#include "text/Numbers.h"
#include "wavefile/WaveFileReader.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace vk27 {

TRef<TMultiCh> OpenCliWave(std::string_view command, const std::string& fileName, std::int32_t channel,
                           const TWaveReadEnv& env, std::ostream& err, int& exitCode)
{
    TRef<TWaveFileReader> reader = New<TWaveFileReader>(env);
    TMultiChPorts ports;
    ports.Reader = reader.Get();
    TRef<TMultiCh> set = New<TMultiCh>(ports);
    if (!set->OpenWave(fileName.c_str()) || set->GetChannelCount() < 1) {
        CliError(err, command, fileName) << "not a sound file\n";
        exitCode = 1;
        return {};
    }
    const std::int32_t count = set->GetChannelCount();
    if (channel > count) {
        CliError(err, command) << fileName << " has " << FormatInt(count)
                               << (count == 1 ? " channel\n" : " channels\n");
        exitCode = 2;
        return {};
    }
    return set;
}

std::optional<std::int32_t> TimeToIndex(double ms, double periodMs)
{
    const double index = std::nearbyint(ms / periodMs);
    if (!std::isfinite(index) || index < std::numeric_limits<std::int32_t>::min() ||
        index > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(index);
}

} // namespace vk27
