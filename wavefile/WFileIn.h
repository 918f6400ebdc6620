// The foreign sound-file layouts the reader recognises from the first bytes of a file: RIFF
// WAVE, NIST SPHERE, Kay CSL, CSRE and the headerless-looking binary layouts A to E. Each
// resolves one channel to the same layout an own wave file gives, so one sample loop reads
// them all.
#pragma once

#include "wavefile/ByteStream.h"
#include "wavefile/WFileHdr.h"

#include <cstdint>
#include <span>

namespace vk27 {

/// What a file carries, as the reader found it: the own forms, one of the foreign layouts (those
/// ReadForeignHeader gives), or a file only libsndfile reads.
enum class TWaveFormat {
    None,
    OwnWave,
    StandAloneHeader,
    TemplateRaw,
    Compressed,
    Sphere,
    Kay,
    Riff,
    Csre,
    LayoutA,
    LayoutB,
    LayoutC,
    LayoutD,
    LayoutE,
    Decoded ///< none of the above: decoded by libsndfile
};

/// What a foreign header says about the file and about the channel asked for.
struct TForeignHeader {
    TWaveFormat Format = TWaveFormat::None;
    std::int32_t NChan = 0; ///< channels of the file
    std::int32_t Res = 15;
    /// Whether the file provides the channel asked for; Layout is valid only then.
    bool HasChannel = false;
    TChannelLayout Layout;
};

/// Recognises the file in the detection order from its first bytes (head: at most the first
/// kHeaderReadBytes) and resolves channel (1-based). The RIFF chunk walk reads on through
/// stream past head. Format None: not a sound file. Every count is clamped to what the file
/// holds; every period, range and rate that a layout gives must be finite and positive.
[[nodiscard]] TForeignHeader ReadForeignHeader(std::span<const std::uint8_t> head, TByteStream& stream,
                                               std::int32_t channel);

} // namespace vk27
