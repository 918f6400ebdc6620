/*
 * Decides whether a stop switch is closed by testing masked status bits of three ports, and
 * supplies a simulated reader that keeps one value per port.
 */
#include "acquisition/PortReader.h"

namespace vk27 {

std::int32_t StopSwitchPortIndex(std::int32_t port)
{
    for (std::size_t i = 0; i < kStopSwitchPorts.size(); ++i)
        if (kStopSwitchPorts[i] == port)
            return static_cast<std::int32_t>(i);
    return -1;
}

void TSimPortReader::SetPort(std::int32_t port, std::uint8_t value)
{
    if (const std::int32_t slot = StopSwitchPortIndex(port); slot >= 0)
        Values[static_cast<std::size_t>(slot)] = value;
}

bool TSimPortReader::ReadPort(std::int32_t port, std::uint8_t& value)
{
    ++ReadCount;
    const std::int32_t slot = StopSwitchPortIndex(port);
    // Slots start at -1, which no byte can equal, so a negative value means never set.
    if (slot < 0 || Values[static_cast<std::size_t>(slot)] < 0)
        return false;
    value = static_cast<std::uint8_t>(Values[static_cast<std::size_t>(slot)]);
    return true;
}

bool StopSwitchClosed(IPortReader* reader, std::int32_t mask)
{
    if (reader == nullptr)
        return false;
    const auto bits = static_cast<std::uint32_t>(mask);
    for (std::size_t b = 0; b < kStopSwitchPorts.size(); ++b) {
        // Mask 0x2000 has 0x20 in byte 1, so only 0x379 is read and tested for 0x20; a zero byte
        // skips its port.
        const std::uint32_t part = (bits >> (8 * b)) & 0xFFu;
        std::uint8_t status = 0;
        if (part != 0 && reader->ReadPort(kStopSwitchPorts[b], status) && (status & part) != 0)
            return true;
    }
    return false;
}

} // namespace vk27
