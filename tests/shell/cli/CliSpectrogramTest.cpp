// vk27-cli spectrogram called directly over files in memory: the image it writes and the
// arguments it refuses.
#include "shell/cli/CliSpectrogram.h"

#include "spectral/GreyPng.h"
#include "tests/FileSizeLimit.h"
#include "tests/ScratchFolder.h"
#include "tests/wavefile/WaveBytes.h"
#include "wavefile/ByteStream.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::WaveBlock;
using test::Words;

constexpr std::int32_t kToneRow = 152; // 1484.375 Hz at 10 kHz
// Off the row a little: a tone of 19/128 cycles a sample would repeat its rounding errors every
// 128 samples and put them on lines above white.
constexpr double kToneCyclesPerSample = (kToneRow + 0.2137) / 1024.0;

/// One channel at 10 kHz, 8000 samples: a tone on row kToneRow at 1/64 of full scale, whose row
/// is 3 levels below the black end (floor -72, range 48) and whose side lobes are below white.
std::string ToneFile()
{
    std::vector<std::int16_t> words(8000);
    for (std::size_t n = 0; n < words.size(); ++n)
        words[n] = static_cast<std::int16_t>(std::lround(
            512.0 * std::sin(2.0 * std::numbers::pi * kToneCyclesPerSample * static_cast<double>(n))));
    return WaveBlock({"NSAMP=8000", "NCHAN=1", "sample_ms=0.1", "CH=1", "CHname=mic", "range=1"}) +
           Words(words);
}

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

/// The pixels of a PNG this writer made: one IDAT of stored deflate blocks, filter bytes 0.
std::vector<std::uint8_t> StoredPixels(const std::vector<std::uint8_t>& png, std::uint32_t& width,
                                       std::uint32_t& height)
{
    width = U32At(png, 16);
    height = U32At(png, 20);
    const std::size_t idat = 8 + 12 + 13;
    const std::uint32_t length = U32At(png, idat);
    std::vector<std::uint8_t> raw;
    std::size_t at = idat + 8 + 2;
    while (at < idat + 8 + length - 4) {
        const bool final = png[at] & 1;
        const std::size_t n = png[at + 1] | (png[at + 2] << 8);
        raw.insert(raw.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 5),
                   png.begin() + static_cast<std::ptrdiff_t>(at + 5 + n));
        at += 5 + n;
        if (final)
            break;
    }
    std::vector<std::uint8_t> pixels;
    for (std::size_t y = 0; y < height; ++y)
        pixels.insert(pixels.end(), raw.begin() + static_cast<std::ptrdiff_t>(y * (width + 1) + 1),
                      raw.begin() + static_cast<std::ptrdiff_t>((y + 1) * (width + 1)));
    return pixels;
}

class CliSpectrogramTest : public testing::Test {
protected:
    void SetUp() override
    {
        Files.Add("tone.wav", ToneFile());
        Files.Add("notes.txt", "hello");
    }

    int Run(const std::vector<std::string_view>& args)
    {
        Out.str("");
        Err.str("");
        return RunSpectrogram(args, Out, Err, TWaveReadEnv{&Files, &Templates});
    }

    TScratchFolder Dir; // its own per test: the tests run side by side
    TMemoryOpener Files;
    THeaderTemplates Templates;
    std::ostringstream Out, Err;
};

TEST_F(CliSpectrogramTest, WritesTheToneRowDarkAndTheRestLight)
{
    const std::string png = Dir / "tone.png";
    ASSERT_EQ(Run({"tone.wav", "--png", png, "--width", "100", "--from", "100", "--to", "700"}), 0)
        << Err.str();
    EXPECT_EQ(Out.str(), png + ": 100 x 512\n");
    EXPECT_EQ(Err.str(), "");
    std::ifstream in(png, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 33u);
    std::uint32_t width = 0, height = 0;
    const std::vector<std::uint8_t> pixels = StoredPixels(bytes, width, height);
    ASSERT_EQ(width, 100u);
    ASSERT_EQ(height, 512u);
    ASSERT_EQ(pixels.size(), 100u * 512u);
    auto at = [&](std::int32_t x, std::int32_t row) {
        return pixels[static_cast<std::size_t>(511 - row) * 100 + x];
    };
    for (std::int32_t x = 0; x < 100; ++x) {
        SCOPED_TRACE(x);
        EXPECT_LT(at(x, kToneRow), 40);
        EXPECT_EQ(at(x, 400), 254);
        // The 4 kHz mark (row round(409.6)) on white: 16 levels of 2 darker.
        EXPECT_EQ(at(x, 409), 254);
        EXPECT_EQ(at(x, 410), 222);
    }
}

TEST_F(CliSpectrogramTest, AFailedWriteLeavesTheOldImageWhole)
{
    const std::string png = Dir / "tone.png";
    const std::string old(4000, 'o');
    std::ofstream(png, std::ios::binary) << old;
    {
        // The disk fills up halfway through the new image.
        TFileSizeLimit full(2000);
        EXPECT_EQ(Run({"tone.wav", "--png", png, "--width", "100"}), 1);
    }
    EXPECT_EQ(Out.str(), "");
    EXPECT_EQ(Err.str(), "vk27-cli spectrogram: " + png + ": Unable to write: File too large\n");
    std::ifstream in(png, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(after == old) << "now " << after.size() << " bytes";
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"tone.png"});

    // With room, the new image replaces the old one.
    ASSERT_EQ(Run({"tone.wav", "--png", png, "--width", "100"}), 0) << Err.str();
    // Stored blocks: the size follows from the image's size alone.
    EXPECT_EQ(std::filesystem::file_size(png),
              EncodeGreyPng(std::vector<std::uint8_t>(100 * 512), 100, 512).size());
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"tone.png"});
}

struct TCase {
    const char* Name;
    std::vector<std::string_view> Args;
    int Code;
};

const TCase kCases[] = {
    {"no_png", {"tone.wav"}, 2},
    {"no_file", {"--png", "x.png"}, 2},
    {"two_files", {"tone.wav", "b.wav", "--png", "x.png"}, 2},
    {"png_without_value", {"tone.wav", "--png"}, 2},
    {"bw_zero", {"tone.wav", "--png", "x.png", "--bw", "0"}, 2},
    {"bw_negative", {"tone.wav", "--png", "x.png", "--bw", "-300"}, 2},
    {"bw_nan", {"tone.wav", "--png", "x.png", "--bw", "nan"}, 2},
    {"rows_exp_13", {"tone.wav", "--png", "x.png", "--rows-exp", "13"}, 2},
    {"width_zero", {"tone.wav", "--png", "x.png", "--width", "0"}, 2},
    {"from_without_to", {"tone.wav", "--png", "x.png", "--from", "10"}, 2},
    {"to_before_from", {"tone.wav", "--png", "x.png", "--from", "10", "--to", "5"}, 2},
    {"channel_absent", {"tone.wav", "--png", "x.png", "--channel", "2"}, 2},
    {"unknown_option", {"tone.wav", "--png", "x.png", "--colour", "1"}, 2},
    {"missing_file", {"missing.wav", "--png", "x.png"}, 1},
    {"not_a_sound_file", {"notes.txt", "--png", "x.png"}, 1},
    {"unwritable", {"tone.wav", "--png", "/nonexistent-dir/x.png"}, 1},
};

class CliSpectrogramArgsTest : public CliSpectrogramTest, public testing::WithParamInterface<TCase> {};

TEST_P(CliSpectrogramArgsTest, FailsWithItsCodeAndAReason)
{
    EXPECT_EQ(Run(GetParam().Args), GetParam().Code);
    EXPECT_EQ(Out.str(), "");
    EXPECT_NE(Err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Cli, CliSpectrogramArgsTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace
} // namespace vk27
