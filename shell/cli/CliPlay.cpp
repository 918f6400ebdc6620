/*
 * Plays an interval of a wave through ALSA and waits until the playback loop ends. Arguments,
 * configuration text, wave, sample rate and interval are checked in that order before a player is
 * made, so a bad call ends without starting playback. The player then starts in one of three
 * modes, the loop runs it, and the device's state is read afterwards to settle the exit code.
 */
#include "shell/cli/CliPlay.h"

#include "acquisition/PlayLoop.h"
#include "acquisition/PlayMCh.h"
#include "platform/alsa/AlsaPlayback.h"
#include "shell/cli/CliAlsa.h"
#include "shell/cli/CliWave.h"
#include "text/Numbers.h"
#include "wave/WaveDef.h"
#include "wavefile/GetWave.h"

#include <optional>
#include <ostream>

namespace vk27 {

namespace {

struct TPlayArgs {
    // An empty optional means the option was not given: FromMs then counts as 0, Channel as 1, and
    // a missing ToMs plays to the end.
    std::optional<double> FromMs;
    std::optional<double> ToMs;
    std::optional<std::int32_t> Channel;
    bool Stereo = false;
    bool Binaural = false;
    std::string Device = "default";
    std::string AlsaConfig;
};

} // namespace

int RunPlay(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    TPlayArgs parsed;
    const TCliOption options[] = {
        TCliOption::Real("--from", parsed.FromMs),
        TCliOption::Real("--to", parsed.ToMs),
        TCliOption::Int("--channel", parsed.Channel, 1, kMaxChannels),
        TCliOption::Flag("--stereo", parsed.Stereo),
        TCliOption::Flag("--binaural", parsed.Binaural),
        TCliOption::Text("--device", parsed.Device),
        TCliOption::Text("--alsa-config", parsed.AlsaConfig),
    };
    std::vector<std::string> files;
    if (!ParseCliArgs(kPlaySyntax, options, args, files, err))
        return 2;
    const std::string_view command = kPlaySyntax.Command;
    // Each bool counts as 0 or 1, so a sum above 1 means that at least two of the three were
    // given.
    if (static_cast<int>(parsed.Channel.has_value()) + parsed.Stereo + parsed.Binaural > 1) {
        CliError(err, command) << "--channel, --stereo and --binaural exclude each other\n";
        PrintUsage(kPlaySyntax, err);
        return 2;
    }
    const std::string& fileName = files[0];
    std::string configText;
    if (!parsed.AlsaConfig.empty() && !ReadAlsaConfigText(parsed.AlsaConfig, configText)) {
        CliError(err, command, parsed.AlsaConfig) << "cannot be read\n";
        return 1;
    }

    // The pair modes exclude --channel, so channel is 1 for them and the pair starts there. They
    // pass 0 to OpenCliWave instead of a single channel's number.
    const std::int32_t channel = parsed.Channel.value_or(1);
    int exitCode = 0;
    TRef<TMultiCh> set = OpenCliWave(command, fileName, parsed.Stereo || parsed.Binaural ? 0 : channel,
                                     DefaultWaveReadEnv(), err, exitCode);
    if (!set)
        return exitCode;
    TWaveObj* first = set->GetChannel(channel);
    // Must be kept apart from the cursors, since a missing --to is placed as 0.0 below and could
    // not be told from a given 0.
    const bool toEnd = !parsed.ToMs.has_value();
    if (TPlayImg::RateOf(first->GetImage()->GetSamplePeriod()) == 0) {
        CliError(err, command, fileName) << "the channel has no sample rate\n";
        return 1;
    }
    if (!PlaceCliCursors(command, *set, parsed.FromMs.value_or(0.0), parsed.ToMs.value_or(0.0), err))
        return 2;

    // Declared before the player, so it is destroyed after it.
    TPlayLoop loop;
    TPlayMCh player(MakeAlsaPlayback(), loop, parsed.Device, configText, SteadyCounter(), nullptr, nullptr);
    const bool started = parsed.Stereo     ? player.PlayPair(*set, channel, toEnd)
                         : parsed.Binaural ? player.PlayWithNext(*set, channel, toEnd)
                                           : player.PlayMono(*set, channel, toEnd);
    // Printed whether or not playback started; the text below fills in only when a failed start
    // left no message.
    for (const std::string& message : loop.Shown())
        CliError(err, command) << message << '\n';
    if (!started) {
        if (loop.Shown().empty())
            CliError(err, command, fileName) << "the interval holds no sample\n";
        return 1;
    }
    const std::int32_t channels = player.GetChannelCount();
    const std::int32_t rate = TPlayImg::RateOf(first->GetImage()->GetSamplePeriod());
    const std::int32_t length = player.GetLength();
    loop.Run(player);
    // Asked only after Run returns, so a failure during playback still gives exit code 1 and no
    // "played" line.
    if (player.DeviceFailed()) {
        CliError(err, command) << "the audio device failed\n";
        return 1;
    }
    out << "played " << FormatInt(length) << " scans of " << FormatInt(channels)
        << (channels == 2 ? " channels" : " channel") << " at " << FormatInt(rate) << " Hz\n";
    return 0;
}

} // namespace vk27
