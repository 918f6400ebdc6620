// The parallel-port reader over a made-up kernel listing: a port that is not listed, or whose
// device is not a parallel port, reads as not readable, so the stop switch stays open.
#include "platform/ppdev/PpdevPortReader.h"

#include "tests/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace vk27 {
namespace {

TEST(PpdevPortReader, PortThatCannotBeClaimedReadsOpen)
{
    TScratchFolder folder;
    std::filesystem::create_directories(folder / "proc/parport0");
    std::ofstream(folder / "proc/parport0/base-addr") << "888\t1912\n";
    std::filesystem::create_directories(folder / "dev");
    std::ofstream(folder / "dev/parport0") << ""; // a plain file: the claim fails
    TPpdevPortReader reader(folder / "proc", folder / "dev");
    std::uint8_t value = 0x5A;
    EXPECT_FALSE(reader.ReadPort(0x379, value)); // listed, not claimable
    EXPECT_FALSE(reader.ReadPort(0x279, value)); // not listed
    EXPECT_FALSE(reader.ReadPort(0x100, value)); // not a switch port
    EXPECT_EQ(value, 0x5A);
    EXPECT_FALSE(StopSwitchClosed(&reader, 0xFFFFFF));
}

} // namespace
} // namespace vk27
