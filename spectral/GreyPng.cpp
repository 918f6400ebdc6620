/*
 * Builds a PNG in memory from a greyscale raster without compressing it. The rows, each led by its
 * filter byte, are gathered in one buffer, cut into stored blocks of a zlib stream and closed by
 * the Adler-32 of that buffer. The stream becomes a single IDAT chunk between IHDR and IEND, and
 * PutChunk gives each chunk its length and CRC.
 */
#include "spectral/GreyPng.h"

#include <algorithm>
#include <array>

namespace vk27 {
namespace {

constexpr std::int32_t kMaxSide = 65535;
constexpr std::size_t kMaxStored = 65535; // bytes of one stored deflate block

// Entry n is byte n after eight shifts through the reflected polynomial: 128 reaches 1 after
// seven, and the eighth makes entry 128 equal 0xEDB88320.
constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// High byte first, as PNG and the zlib checksum need it.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data)
{
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, hence the start at typeAt. It is finished
    // before PutU32 appends, so growth of out cannot disturb the span.
    PutU32(out, Crc32(std::span<const std::uint8_t>(out).subspan(typeAt, 4 + data.size())));
}

} // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc)
{
    // Inverting on entry and exit lets an earlier result be passed back in to continue over the
    // next bytes.
    crc = ~crc;
    for (const std::uint8_t b : bytes)
        crc = kCrcTable[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t Adler32(std::span<const std::uint8_t> bytes)
{
    std::uint32_t a = 1, b = 0;
    // 5552 bytes is the longest run whose sums cannot overflow before the reduction.
    while (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), 5552);
        for (std::size_t i = 0; i < n; ++i) {
            a += bytes[i];
            b += a;
        }
        a %= 65521u;
        b %= 65521u;
        bytes = bytes.subspan(n);
    }
    return (b << 16) | a;
}

std::vector<std::uint8_t> EncodeGreyPng(std::span<const std::uint8_t> pixels, std::int32_t width,
                                        std::int32_t height)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return {};
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    // Dividing avoids forming w * h: 10 pixels at width 3 give 3 full rows, and the surplus pixel
    // is ignored.
    if (pixels.size() / w < h)
        return {};

    // Each scan line is a filter byte (0: none) and the pixels.
    std::vector<std::uint8_t> raw;
    raw.reserve(h * (w + 1));
    for (std::size_t y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + static_cast<std::ptrdiff_t>(y * w),
                   pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * w));
    }

    std::vector<std::uint8_t> z;
    z.reserve(raw.size() + raw.size() / kMaxStored * 5 + 16);
    z.push_back(0x78); // deflate, 32 K window
    z.push_back(0x01); // no preset dictionary, check bits make 0x7801 a multiple of 31
    std::size_t at = 0;
    do {
        // A stored block's length has 16 bits, so 70000 raw bytes become blocks of 65535 and 4465,
        // the second marked final.
        const std::size_t n = std::min(raw.size() - at, kMaxStored);
        const bool final = at + n == raw.size();
        z.push_back(final ? 1 : 0); // stored block
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The complement of the length must follow it; decoders compare the two.
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    // The checksum is taken over the raw rows, without the block headers.
    PutU32(z, Adler32(raw));

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutU32(header, static_cast<std::uint32_t>(width));
    PutU32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 0, 0, 0, 0}); // 8 bits, greyscale, deflate, no filter, no interlace
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", z);
    PutChunk(out, "IEND", {});
    return out;
}

} // namespace vk27
