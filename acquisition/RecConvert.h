// The sample conversions of the recorders: a device's words to the 15-bit signed counts every
// channel image holds, and the layout arithmetic of interleaved buffers.
#pragma once

#include <cstdint>
#include <span>

namespace vk27 {

/// A sound card's 16-bit samples to 15 bits in place: an arithmetic shift right, rounding toward
/// minus infinity (-1 stays -1, -32768 becomes -16384).
void HalveCounts(std::span<std::int16_t> samples);

/// How a board encodes its samples: the resolution in bits (1..16) and binary offset or two's
/// complement in the low Resolution bits.
struct TBoardEncoding {
    std::int32_t Resolution = 12;
    bool TwosComplement = false;
};

/// One board word as a 15-bit count: s - 2^(R-1) for binary offset (the signed R-bit value for
/// two's complement), scaled by 2^(15-R). 12-bit 2048 gives 0 and 4095 16376; 16-bit 65535
/// gives 16383. Bits above the resolution are ignored.
[[nodiscard]] std::int16_t BoardToCount(std::uint16_t word, const TBoardEncoding& encoding);

/// BoardToCount over a buffer in place (the words are reinterpreted as counts).
void BoardToCounts(std::span<std::int16_t> words, const TBoardEncoding& encoding);

/// How many of the samples 0..available-1 lie at first, first + step, ...: 0 when first is at
/// or past available. step at least 1.
[[nodiscard]] std::int32_t StridedCount(std::int64_t available, std::int64_t first, std::int64_t step);

} // namespace vk27
