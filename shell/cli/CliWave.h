// The wave a subcommand works on: opened through the channel set and the reader, as the
// workstation opens it, and the reason the command line gives when that fails.
#pragma once

#include "wave/MultiCh.h"
#include "wavefile/GetWave.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace vk27 {

/// Opens fileName and checks that it has channel (0 asks for none in particular). On failure
/// tells err as "vk27-cli COMMAND: FILE: reason" (OpenFailure) and sets exitCode: 1 when the
/// file gives no channel, 2 when the channel is past the last. Nil on failure.
TRef<TMultiCh> OpenCliWave(std::string_view command, const std::string& fileName, std::int32_t channel,
                           const TWaveReadEnv& env, std::ostream& err, int& exitCode);

/// Whether every channel of set found memory for its samples so far. Otherwise tells err,
/// after "vk27-cli COMMAND: FILE: ", which channel did not: its samples read as nothing, and no
/// result computed from them may pass for one.
[[nodiscard]] bool CliChannelsWhole(std::string_view command, const TMultiCh& set,
                                    const std::string& fileName, std::ostream& err);

/// Reads every sample of every channel of set into memory, then CliChannelsWhole.
[[nodiscard]] bool LoadCliChannels(std::string_view command, TMultiCh& set, const std::string& fileName,
                                   std::ostream& err);

/// Puts the cursors of set at fromMs and toMs after the first sample, in channel 1's time base
/// (the one the other channels follow). False, after telling err, when a time lies beyond any
/// sample index.
[[nodiscard]] bool PlaceCliCursors(std::string_view command, TMultiCh& set, double fromMs, double toMs,
                                   std::ostream& err);

/// Why fileName gave the reader no channel: "file not found", "permission denied", "not a
/// regular file (a folder)" (or a FIFO, a device, a socket), another system reason where the
/// file cannot be reached, or "not a sound file" when env's opener opens it and the reader
/// finds no channel in it.
[[nodiscard]] std::string OpenFailure(const std::string& fileName, const TWaveReadEnv& env);

} // namespace vk27
