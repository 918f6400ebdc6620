// Saving the shown channels: the set's channels split into files (channels that can share a
// file go together, each further file chained to the previous one by name), the range taken
// from the cursors, and the channels of a fresh recording renamed after their new files.
#pragma once

#include "wave/WaveDef.h"
#include "wavefile/WFileOut.h"

#include <array>
#include <cstdint>
#include <string>

namespace vk27 {

class IRecPreset;

/// What the recording preset says of the set's data.
struct TSaveRecording {
    bool Recorded = false; ///< the set holds a fresh recording
    /// Converter bits of channel i + 1 (0: not known); used for the compressed format.
    std::array<std::int32_t, kMaxChannels> Bits{};
};

/// The recording facts of preset (nil: not recorded).
[[nodiscard]] TSaveRecording RecordingOf(IRecPreset* preset);

/// Writes images[0..count) (one file's channels) from sample first to last of each into an
/// opened writer: the header of format, then the samples interleaved. False when the group
/// is empty, the header cannot be written or a write failed. droppedBits: the low bits the
/// compressed format drops (max(0, log2Range - converter bits); 0 when not known).
[[nodiscard]] bool WriteGroup(TWaveWriter& writer, IWaveImg* const* images, std::int32_t count,
                              TWaveFileFormat format, const std::string& linkExt, std::int32_t first,
                              std::int32_t last, std::int32_t droppedBits = 0);

/// Saves the channels of the set as name in format (numbers outside 0..4 write format 0).
/// Every file is written before any replaces the file of its name, so that the old set stays
/// whole unless the whole new set stands. True when every file with samples was written; false,
/// with the reason in why, when a file could not be created or written, or when no channel had
/// samples in the range. The compressed format writes one channel per file.
[[nodiscard]] bool SaveWaveChannels(IMultiWaveObj& channels, const std::string& name, std::int32_t format,
                                    const TSaveRecording& recording, std::string* why = nullptr);

} // namespace vk27
