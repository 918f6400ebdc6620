/*
 * Converts device samples with integer arithmetic: the low bits are brought to binary-offset form,
 * centred on zero by subtracting half the range, then scaled to 15 bits. The single-word and
 * buffer conversions carry out these steps separately, so a change to one must be matched in the
 * other. The functions keep no state between calls.
 */
#include "acquisition/RecConvert.h"

#include <algorithm>
#include <cassert>

namespace vk27 {

void HalveCounts(std::span<std::int16_t> samples)
{
    std::int16_t* __restrict__ data = samples.data();
    for (std::size_t i = 0, n = samples.size(); i < n; ++i)
        data[i] = static_cast<std::int16_t>(data[i] >> 1);
}

namespace {

/// The signed value of the low bits of word, before scaling to 15 bits.
std::int32_t SignedValue(std::uint32_t word, std::int32_t resolution, bool twos)
{
    const std::uint32_t mask = (1u << resolution) - 1u;
    const std::uint32_t half = 1u << (resolution - 1);
    const std::uint32_t low = word & mask;
    // Two's complement: flipping the sign bit gives the binary-offset form of the same value.
    return static_cast<std::int32_t>(twos ? (low ^ half) : low) - static_cast<std::int32_t>(half);
}

std::int32_t ValidResolution(std::int32_t resolution)
{
    // With NDEBUG the assert vanishes and the clamp alone keeps the shift counts derived from the
    // resolution in range.
    assert(resolution >= 1 && resolution <= 16);
    return std::clamp(resolution, 1, 16);
}

} // namespace

std::int16_t BoardToCount(std::uint16_t word, const TBoardEncoding& encoding)
{
    const std::int32_t r = ValidResolution(encoding.Resolution);
    const std::int32_t v = SignedValue(word, r, encoding.TwosComplement);
    // At 16 bits 15 - r would be negative, so the value is halved instead. Twelve-bit two's
    // complement 0xFFF becomes 2047 - 2048 = -1, then -8.
    return static_cast<std::int16_t>(r <= 15 ? v * (1 << (15 - r)) : v >> 1);
}

void BoardToCounts(std::span<std::int16_t> words, const TBoardEncoding& encoding)
{
    const std::int32_t r = ValidResolution(encoding.Resolution);
    const std::uint32_t mask = (1u << r) - 1u;
    const std::uint32_t half = 1u << (r - 1);
    // XOR with 0 changes nothing, so the same loops serve both encodings.
    const std::uint32_t flip = encoding.TwosComplement ? half : 0u;
    std::int16_t* __restrict__ data = words.data();
    const std::size_t n = words.size();
    // Both branches are plain loops that vectorise; the shift is invariant.
    if (r <= 15) {
        const std::int32_t scale = 1 << (15 - r);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t low = (static_cast<std::uint16_t>(data[i]) & mask) ^ flip;
            data[i] = static_cast<std::int16_t>(
                (static_cast<std::int32_t>(low) - static_cast<std::int32_t>(half)) * scale);
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // No mask is applied here, so the unsigned cast is what keeps a negative sample from
        // sign-extending into the upper bits.
        const std::uint32_t low = static_cast<std::uint16_t>(data[i]) ^ flip;
        data[i] = static_cast<std::int16_t>((static_cast<std::int32_t>(low) - 32768) >> 1);
    }
}

std::int32_t StridedCount(std::int64_t available, std::int64_t first, std::int64_t step)
{
    assert(step >= 1);
    if (first < 0 || first >= available || step < 1)
        return 0;
    // Rounds up so that a last partial step still counts: available 10, first 1, step 4 gives 12 /
    // 4 = 3, for samples 1, 5 and 9.
    return static_cast<std::int32_t>((available - first + step - 1) / step);
}

} // namespace vk27
