#include "shell/cli/CliWave.h"

#include "shell/cli/CliOptions.h"
#include "text/Numbers.h"
#include "wavefile/WaveFileReader.h"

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

bool CliChannelsWhole(std::string_view command, const TMultiCh& set, const std::string& fileName,
                      std::ostream& err)
{
    const std::int32_t channel = set.ChannelOutOfMemory();
    if (channel == 0)
        return true;
    CliError(err, command, fileName) << "not enough memory for the samples of channel " << FormatInt(channel)
                                     << '\n';
    return false;
}

bool LoadCliChannels(std::string_view command, TMultiCh& set, const std::string& fileName, std::ostream& err)
{
    // The channels in turn, a stretch at a time: the reader then fills them all in one pass
    // over the file instead of reading it once per channel.
    constexpr std::int32_t kStretch = 1 << 16;
    for (bool more = true; more;) {
        more = false;
        for (std::int32_t c = 1; c <= set.GetChannelCount(); ++c)
            more = set.GetChannel(c)->GetImage()->Fill(kStretch) || more;
    }
    return CliChannelsWhole(command, set, fileName, err);
}

} // namespace vk27
