// The external stop switch: the status registers of the parallel ports read through a port
// reader. There is no raw port access anywhere: without a reader the switch reads open.
#pragma once

#include <array>
#include <cstdint>

namespace vk27 {

/// The status registers of the ports at 0x278, 0x378 and 0x3BC, in the order of PPMask's bytes.
inline constexpr std::array<std::int32_t, 3> kStopSwitchPorts = {0x279, 0x379, 0x3BD};

/// The index of port in kStopSwitchPorts; -1 for another port.
[[nodiscard]] std::int32_t StopSwitchPortIndex(std::int32_t port);

/// Reads one byte of a parallel port's registers.
class IPortReader {
public:
    /// False when the port cannot be read; value is then left alone.
    virtual bool ReadPort(std::int32_t port, std::uint8_t& value) = 0;

protected:
    ~IPortReader() = default;
};

/// A reader over bytes the caller sets, for tests and for set-ups without a port.
class TSimPortReader final : public IPortReader {
public:
    /// Ports never set cannot be read.
    void SetPort(std::int32_t port, std::uint8_t value);
    bool ReadPort(std::int32_t port, std::uint8_t& value) override;
    std::int32_t Reads() const { return ReadCount; }

private:
    std::array<std::int32_t, 3> Values = {-1, -1, -1};
    std::int32_t ReadCount = 0;
};

/// Whether the switch selected by mask is closed: byte b of mask (b = 0, 1, 2) tests the status
/// register kStopSwitchPorts[b], shifted left 8 b. A port that cannot be read, or no reader,
/// reads open.
[[nodiscard]] bool StopSwitchClosed(IPortReader* reader, std::int32_t mask);

} // namespace vk27
