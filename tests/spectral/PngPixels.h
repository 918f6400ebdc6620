// Reads a greyscale PNG back through libpng, an independent decoder, whatever compression and
// scan-line filters the writer chose.
#pragma once

#include <cstdint>
#include <png.h>
#include <vector>

namespace vk27::test {

/// The decoded image: rows top first, Pixels[y * Width + x]; empty when libpng refuses it.
struct TPngPixels {
    std::uint32_t Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels;
};

inline TPngPixels DecodePng(const std::vector<std::uint8_t>& bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    TPngPixels decoded;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
        return decoded;
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return decoded;
    }
    decoded.Width = image.width;
    decoded.Height = image.height;
    decoded.Pixels = std::move(pixels);
    return decoded;
}

} // namespace vk27::test
