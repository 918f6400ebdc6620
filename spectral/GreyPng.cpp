#include "spectral/GreyPng.h"

#include <csetjmp>
#include <new>
#include <png.h>
#include <zlib.h>

namespace vk27 {
namespace {

constexpr std::int32_t kMaxSide = 65535;
// Each row as its difference from the row above (the neighbouring rows of a spectrogram are
// neighbouring frequencies), run-length coded at zlib's fastest level: the string matching of
// the default strategy takes longer than the image takes to compute and finds little in a noisy
// image, and Huffman codes alone leave a white stretch at an eighth of its size instead of next
// to nothing.
constexpr int kCompressionLevel = 1;

/// libpng's errors end the write through the jump buffer; its warnings (none for these images)
/// are not shown.
[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void AppendBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        out->insert(out->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    if (!stored)
        png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

/// The image's chunks through png and info. An error of libpng jumps back here, so no object
/// with a destructor lives in this function.
bool WriteImage(png_structp png, png_infop info, const std::uint8_t* pixels, std::uint32_t width,
                std::uint32_t height)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, kCompressionLevel);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < height; ++y)
        png_write_row(png, pixels + static_cast<std::size_t>(y) * width);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::vector<std::uint8_t> EncodeGreyPng(std::span<const std::uint8_t> pixels, std::int32_t width,
                                        std::int32_t height)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return {};
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    if (pixels.size() / w < h)
        return {};

    std::vector<std::uint8_t> out;
    out.reserve(w * h / 2 + 1024);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png == nullptr)
        return {};
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, FlushNothing);
    const bool written =
        info != nullptr && WriteImage(png, info, pixels.data(), static_cast<std::uint32_t>(width),
                                      static_cast<std::uint32_t>(height));
    png_destroy_write_struct(&png, &info);
    if (!written)
        return {};
    return out;
}

} // namespace vk27
