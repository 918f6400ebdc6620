// A minimal PNG writer for 8-bit greyscale images: stored (uncompressed) deflate blocks, so no
// compressor is needed and any PNG reader decodes it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vk27 {

/// CRC-32 of PNG chunks (polynomial 0xEDB88320), continuing from crc (0 to start).
[[nodiscard]] std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
/// Adler-32 of a zlib stream.
[[nodiscard]] std::uint32_t Adler32(std::span<const std::uint8_t> bytes);

/// The PNG file of a width x height greyscale image, rows top first, pixels[y * width + x].
/// Empty when a size is below 1, above 65535 or pixels holds fewer than width * height values.
[[nodiscard]] std::vector<std::uint8_t> EncodeGreyPng(std::span<const std::uint8_t> pixels,
                                                      std::int32_t width, std::int32_t height);

} // namespace vk27
