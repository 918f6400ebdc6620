/*
 * Holds the steps that the wave commands share: opening a file as a TMultiCh set, placing the two
 * cursors, and loading the samples. Each one writes its own error line, so a caller only has to
 * return an exit code. OpenCliWave comes first, as the others work on the set it returns.
 * OpenFailure looks for a reason only after an open has failed, and CliChannelsWhole is asked once
 * samples have been filled.
 */
#include "shell/cli/CliWave.h"

#include "shell/cli/CliOptions.h"
#include "text/FileReplace.h"
#include "text/Numbers.h"
#include "wavefile/WaveFileReader.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vk27 {
namespace {

/// A time after the first sample as a whole sample index of a channel of periodMs (rounded to
/// nearest); nothing when it does not fit a 32-bit index.
std::optional<std::int32_t> TimeToIndex(double ms, double periodMs)
{
    // With the default rounding mode a tie goes to the even index, so 2.5 becomes 2. Times before
    // the first sample give negative indexes and are let through.
    const double index = std::nearbyint(ms / periodMs);
    // The range is tested before the cast, because converting a double that does not fit is
    // undefined. A period of zero gives infinity or NaN, and NaN would pass both comparisons,
    // hence isfinite.
    if (!std::isfinite(index) || index < std::numeric_limits<std::int32_t>::min() ||
        index > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(index);
}

std::string SystemReason(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return "file not found";
    if (error == EACCES || error == EPERM)
        return "permission denied";
    std::string reason = std::generic_category().message(error);
    // The system's text follows a prefix on the error line, so its capital is lowered. The cast to
    // unsigned char is needed since tolower is undefined for negative values.
    if (!reason.empty())
        reason.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(reason.front())));
    return reason;
}

} // namespace

// The checks go from the opener to the path to the permission. If the opener can open the name,
// the bytes were within reach and the content must be the reason; the file system is asked only
// after that.
std::string OpenFailure(const std::string& fileName, const TWaveReadEnv& env)
{
    if (env.Opener != nullptr && env.Opener->Open(fileName))
        return "not a sound file";
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0)
        return SystemReason(errno);
    // Settled before the open below, so that only a regular file gets that far.
    if (!S_ISREG(info.st_mode))
        return NotRegularReason(info.st_mode);
    // Not blocking and not taking a terminal: only the permission is asked.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return SystemReason(errno);
    ::close(fd);
    return "not a sound file";
}

// Sets exitCode only when it returns nil; on success the caller's value stays. A file without
// channels counts as a failed open, with code 1, while a channel number above the count is a wrong
// argument, with code 2.
TRef<TMultiCh> OpenCliWave(std::string_view command, const std::string& fileName, std::int32_t channel,
                           const TWaveReadEnv& env, std::ostream& err, int& exitCode)
{
    TRef<TWaveFileReader> reader = New<TWaveFileReader>(env);
    TMultiChPorts ports;
    ports.Reader = reader.Get();
    TRef<TMultiCh> set = New<TMultiCh>(ports);
    if (!set->OpenWave(fileName.c_str()) || set->GetChannelCount() < 1) {
        CliError(err, command, fileName) << OpenFailure(fileName, env) << '\n';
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
        // Fill stands left of the or, so it runs for every channel even when more is already true.
        // The outer loop ends after a pass in which no channel reported more.
        for (std::int32_t c = 1; c <= set.GetChannelCount(); ++c)
            more = set.GetChannel(c)->GetImage()->Fill(kStretch) || more;
    }
    return CliChannelsWhole(command, set, fileName, err);
}

bool PlaceCliCursors(std::string_view command, TMultiCh& set, double fromMs, double toMs, std::ostream& err)
{
    IWaveObj* first = set.GetChannel(1);
    const std::optional<std::int32_t> from = TimeToIndex(fromMs, first->GetSamplePeriod());
    const std::optional<std::int32_t> to = TimeToIndex(toMs, first->GetSamplePeriod());
    // Both times are converted before either cursor moves, so a refusal leaves the set as it was.
    if (!from || !to) {
        CliError(err, command) << "the times lie beyond any sample index\n";
        return false;
    }
    first->SetCursor1(*from);
    first->SetCursor2(*to);
    return true;
}

} // namespace vk27
