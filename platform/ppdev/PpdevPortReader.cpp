#include "platform/ppdev/PpdevPortReader.h"

#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vk27 {

namespace {

/// The status register sits one above the port's base address.
constexpr std::int32_t kStatusOffset = 1;

/// The first number of a base-addr file (the second, when given, is the ECP base).
bool ReadBase(const std::filesystem::path& file, std::int64_t& base)
{
    std::ifstream in(file);
    std::string text;
    if (!(in >> text))
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), base);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

TPpdevPortReader::TPpdevPortReader(std::string procRoot, std::string deviceRoot)
    : ProcRoot(std::move(procRoot)), DeviceRoot(std::move(deviceRoot))
{
}

TPpdevPortReader::~TPpdevPortReader()
{
    for (int fd : Fds) {
        if (fd < 0)
            continue;
        ioctl(fd, PPRELEASE);
        close(fd);
    }
}

int TPpdevPortReader::DeviceFor(std::int32_t base)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ProcRoot, error)) {
        std::int64_t found = 0;
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("parport") || !ReadBase(entry.path() / "base-addr", found) || found != base)
            continue;
        const int fd = open((std::filesystem::path(DeviceRoot) / name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        if (ioctl(fd, PPCLAIM) < 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    return -1;
}

bool TPpdevPortReader::ReadPort(std::int32_t port, std::uint8_t& value)
{
    const std::int32_t slot = StopSwitchPortIndex(port);
    if (slot < 0)
        return false;
    const auto i = static_cast<std::size_t>(slot);
    // A port that is not there is looked for once, not at every display step.
    if (!Tried[i]) {
        Tried[i] = true;
        Fds[i] = DeviceFor(port - kStatusOffset);
    }
    unsigned char status = 0;
    if (Fds[i] < 0 || ioctl(Fds[i], PPRSTATUS, &status) < 0)
        return false;
    value = status;
    return true;
}

} // namespace vk27
