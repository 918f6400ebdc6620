#include "shell/cli/CliWave.h"

#include "shell/cli/CliOptions.h"
#include "text/Numbers.h"
#include "wavefile/WaveFileReader.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vk27 {
namespace {

std::string SystemReason(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return "file not found";
    if (error == EACCES || error == EPERM)
        return "permission denied";
    std::string reason = std::generic_category().message(error);
    if (!reason.empty())
        reason.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(reason.front())));
    return reason;
}

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device";
}

std::string NotRegular(mode_t mode)
{
    return std::string("not a regular file (") + KindOf(mode) + ")";
}

} // namespace

std::optional<std::string> NotReplaceable(const std::string& fileName)
{
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return std::nullopt;
    return NotRegular(info.st_mode);
}

std::string OpenFailure(const std::string& fileName, const TWaveReadEnv& env)
{
    if (env.Opener != nullptr && env.Opener->Open(fileName))
        return "not a sound file";
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0)
        return SystemReason(errno);
    if (!S_ISREG(info.st_mode))
        return NotRegular(info.st_mode);
    // Not blocking and not taking a terminal: only the permission is asked.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return SystemReason(errno);
    ::close(fd);
    return "not a sound file";
}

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

} // namespace vk27
