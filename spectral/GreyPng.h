// The PNG files of 8-bit greyscale images, through libpng at a fast compression level.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vk27 {

/// The PNG file of a width x height greyscale image, rows top first, pixels[y * width + x].
/// Empty when a size is below 1, above 65535 or pixels holds fewer than width * height values.
[[nodiscard]] std::vector<std::uint8_t> EncodeGreyPng(std::span<const std::uint8_t> pixels,
                                                      std::int32_t width, std::int32_t height);

} // namespace vk27
