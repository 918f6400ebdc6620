// The greyscale PNG writer: chunk lengths and CRCs (by zlib's CRC) over the written bytes, a
// compressed image data stream, and decodes by independent readers.
#include "spectral/GreyPng.h"

#include "tests/ScratchFolder.h"
#include "tests/spectral/PngPixels.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace vk27 {
namespace {

// Reads four bytes, most significant first, the order PNG uses for lengths, sizes and CRCs: 00 00
// 01 90 gives 400. There is no range check, so the caller must know that at + 3 is inside the
// vector.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

/// A width x height image with a gradient.
std::vector<std::uint8_t> Gradient(std::int32_t width, std::int32_t height)
{
    // The cast comes before the multiplication, so the product is formed in size_t rather than in
    // 32 bits.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    // Each row starts 3 higher than the one above, so a shifted or swapped row shows up in a
    // comparison. At x = 299, y = 249 the value is 1046 & 255 = 22.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>((x + 3 * y) & 255);
    return pixels;
}

TEST(GreyPngTest, ChunksCarryTheirLengthsAndCrcs)
{
    for (const auto& [w, h] : {std::pair{3, 2}, std::pair{400, 300}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const std::vector<std::uint8_t> png = EncodeGreyPng(Gradient(w, h), w, h);
        ASSERT_GT(png.size(), 8u);
        EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
                  (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
        std::vector<std::string> types;
        std::size_t at = 8;
        while (at + 12 <= png.size()) {
            const std::uint32_t length = U32At(png, at);
            ASSERT_LE(at + 12 + length, png.size());
            types.emplace_back(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
            const std::span<const std::uint8_t> covered(png.data() + at + 4, 4 + length);
            EXPECT_EQ(U32At(png, at + 8 + length),
                      crc32(0, covered.data(), static_cast<uInt>(covered.size())))
                << types.back();
            if (types.back() == "IHDR") {
                EXPECT_EQ(U32At(png, at + 8), static_cast<std::uint32_t>(w));
                EXPECT_EQ(U32At(png, at + 12), static_cast<std::uint32_t>(h));
            }
            at += 12 + length;
        }
        EXPECT_EQ(at, png.size());
        // The image data may come in several chunks, one after the other.
        ASSERT_GE(types.size(), 3u);
        EXPECT_EQ(types.front(), "IHDR");
        EXPECT_EQ(types.back(), "IEND");
        for (std::size_t i = 1; i + 1 < types.size(); ++i)
            EXPECT_EQ(types[i], "IDAT");
        EXPECT_EQ(test::DecodePng(png).Pixels, Gradient(w, h));
    }
}

TEST(GreyPngTest, AWideImageIsCompressed)
{
    // A spectrogram's white stretches: a flat 16384 x 512 image is 8 MB of pixels.
    const std::vector<std::uint8_t> flat(16384u * 512u, 254);
    const std::vector<std::uint8_t> png = EncodeGreyPng(flat, 16384, 512);
    EXPECT_LT(png.size(), flat.size() / 100);
    EXPECT_EQ(test::DecodePng(png).Pixels, flat);
}

TEST(GreyPngTest, RefusesSizesItCannotWrite)
{
    EXPECT_TRUE(EncodeGreyPng(Gradient(4, 4), 0, 4).empty());
    EXPECT_TRUE(EncodeGreyPng(Gradient(4, 4), 4, -1).empty());
    EXPECT_TRUE(EncodeGreyPng(Gradient(4, 4), 5, 4).empty()); // fewer pixels than the size
    EXPECT_TRUE(EncodeGreyPng(Gradient(1, 1), 70000, 1).empty());
}

/// Decodes with Python's zlib: the pixel rows, their filters undone.
TEST(GreyPngTest, PythonsZlibDecodesThePixels)
{
    if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with zlib is not installed";
    const std::int32_t w = 300, h = 250;
    const std::vector<std::uint8_t> pixels = Gradient(w, h);
    // A folder of its own: another build may run this test at the same time.
    const TScratchFolder scratch;
    const std::filesystem::path& dir = scratch.Path;
    const std::filesystem::path png = dir / "gradient.png", out = dir / "pixels.bin";
    {
        const std::vector<std::uint8_t> bytes = EncodeGreyPng(pixels, w, h);
        std::ofstream(png, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string script =
        "import sys,zlib,struct\n"
        "b=open(sys.argv[1],'rb').read(); i=8; z=b''\n"
        "while i<len(b):\n"
        " n=struct.unpack('>I',b[i:i+4])[0]; t=b[i+4:i+8]\n"
        " if t==b'IDAT': z+=b[i+8:i+8+n]\n"
        " i+=12+n\n"
        "r=zlib.decompress(z); w=" +
        std::to_string(w) +
        "\n"
        "\n"
        // Undoes the scan-line filters a writer may choose: none, the left neighbour, the row above.
        "p=bytearray(w); o=b''\n"
        "for y in range(len(r)//(w+1)):\n"
        " f=r[y*(w+1)]; q=bytearray(r[y*(w+1)+1:(y+1)*(w+1)])\n"
        " assert f in (0,1,2), f\n"
        " for x in range(w):\n"
        "  q[x]=(q[x]+(q[x-1] if f==1 and x else 0)+(p[x] if f==2 else 0))&255\n"
        " o+=bytes(q); p=q\n"
        "open(sys.argv[2],'wb').write(o)\n";
    const std::filesystem::path py = dir / "decode.py";
    std::ofstream(py) << script;
    const std::string command = "python3 '" + py.string() + "' '" + png.string() + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    const std::vector<std::uint8_t> decoded((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
    EXPECT_EQ(decoded, pixels);
}

} // namespace
} // namespace vk27
