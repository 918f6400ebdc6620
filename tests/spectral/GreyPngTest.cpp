// The greyscale PNG writer: checksums against their published check values, chunk CRCs over the
// written bytes, and a decode by an independent reader where one is installed.
#include "spectral/GreyPng.h"

#include "tests/ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

TEST(GreyPngTest, ChecksumsHaveTheirCheckValues)
{
    EXPECT_EQ(Crc32(Bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(Crc32(Bytes("56789"), Crc32(Bytes("1234"))), 0xCBF43926u);
    EXPECT_EQ(Adler32(Bytes("Wikipedia")), 0x11E60398u);
    // Past 5552 bytes of 0xFF the sums would overflow without the reduction.
    const std::vector<std::uint8_t> ones(100000, 0xFF);
    std::uint64_t a = 1, b = 0;
    for (const std::uint8_t v : ones) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(Adler32(ones), static_cast<std::uint32_t>((b << 16) | a));
}

/// A width x height image with a gradient, wide enough for several stored blocks when asked.
std::vector<std::uint8_t> Gradient(std::int32_t width, std::int32_t height)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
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
            EXPECT_EQ(U32At(png, at + 8 + length), Crc32(covered)) << types.back();
            if (types.back() == "IHDR") {
                EXPECT_EQ(U32At(png, at + 8), static_cast<std::uint32_t>(w));
                EXPECT_EQ(U32At(png, at + 12), static_cast<std::uint32_t>(h));
            }
            at += 12 + length;
        }
        EXPECT_EQ(at, png.size());
        EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    }
}

TEST(GreyPngTest, RefusesSizesItCannotWrite)
{
    EXPECT_TRUE(EncodeGreyPng(Gradient(4, 4), 0, 4).empty());
    EXPECT_TRUE(EncodeGreyPng(Gradient(4, 4), 4, -1).empty());
    EXPECT_TRUE(EncodeGreyPng(Gradient(4, 4), 5, 4).empty()); // fewer pixels than the size
    EXPECT_TRUE(EncodeGreyPng(Gradient(1, 1), 70000, 1).empty());
}

/// Decodes with Python's zlib: the pixel rows after their filter bytes, as hex.
TEST(GreyPngTest, PythonsZlibDecodesThePixels)
{
    if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with zlib is not installed";
    const std::int32_t w = 300, h = 250; // 75 250 bytes: two stored blocks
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
        "open(sys.argv[2],'wb').write(b''.join(r[y*(w+1)+1:(y+1)*(w+1)] for y in range(len(r)//(w+1))))\n";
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
