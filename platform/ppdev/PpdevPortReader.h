// The stop switch on a real parallel port: the status register read through the kernel's
// ppdev driver (/dev/parportN), never by a raw port access.
#pragma once

#include "acquisition/PortReader.h"

#include <array>
#include <string>

namespace vk27 {

class TPpdevPortReader final : public IPortReader {
public:
    /// procRoot: where the kernel lists the ports with their base addresses
    /// (parportN/base-addr); deviceRoot: where their devices are. Tests give other folders.
    explicit TPpdevPortReader(std::string procRoot = "/proc/sys/dev/parport",
                              std::string deviceRoot = "/dev");
    ~TPpdevPortReader();
    TPpdevPortReader(const TPpdevPortReader&) = delete;
    TPpdevPortReader& operator=(const TPpdevPortReader&) = delete;

    /// The status register (base + 1) of the port at base 0x278, 0x378 or 0x3BC; false when no
    /// such port exists or it cannot be claimed or read.
    bool ReadPort(std::int32_t port, std::uint8_t& value) override;

private:
    /// The open and claimed device of the port with that base address; -1 when there is none.
    int DeviceFor(std::int32_t base);

    std::string ProcRoot;
    std::string DeviceRoot;
    std::array<int, 3> Fds = {-1, -1, -1};
    std::array<bool, 3> Tried = {false, false, false};
};

} // namespace vk27
