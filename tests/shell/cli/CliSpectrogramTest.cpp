// vk27-cli spectrogram called directly over files in memory: the image it writes and the
// arguments it refuses.
#include "shell/cli/CliSpectrogram.h"

#include "tests/FileSizeLimit.h"
#include "tests/ScratchFolder.h"
#include "tests/spectral/PngPixels.h"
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

/// One channel at 16 kHz, 16000 samples: a rising sweep over a 125 Hz pulse train and a little
/// noise, so that every row and column of an image carries its own value.
std::string SweepFile()
{
    std::vector<std::int16_t> words(16000);
    std::uint32_t seed = 1;
    for (std::size_t n = 0; n < words.size(); ++n) {
        const double t = static_cast<double>(n) / 16000.0;
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 16) / 65536.0 - 0.5;
        const double sweep = std::sin(2.0 * std::numbers::pi * (100.0 * t + 3000.0 * t * t));
        words[n] = static_cast<std::int16_t>(
            std::lround(6000.0 * sweep + (n % 128 == 0 ? 12000.0 : 0.0) + 200.0 * noise));
    }
    return WaveBlock({"NSAMP=16000", "NCHAN=1", "sample_ms=0.0625", "CH=1", "CHname=mic", "range=1"}) +
           Words(words);
}

/// 64-bit FNV-1a: a digest of pixels that any change of one of them alters.
std::uint64_t PixelDigest(const std::vector<std::uint8_t>& pixels)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint8_t p : pixels)
        h = (h ^ p) * 1099511628211ull;
    return h;
}

std::vector<std::uint8_t> ReadBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CliSpectrogramTest : public testing::Test {
protected:
    void SetUp() override
    {
        Files.Add("tone.wav", ToneFile());
        Files.Add("sweep.wav", SweepFile());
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
    const test::TPngPixels image = test::DecodePng(ReadBytes(png));
    ASSERT_EQ(image.Width, 100u);
    ASSERT_EQ(image.Height, 512u);
    const std::vector<std::uint8_t>& pixels = image.Pixels;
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
    const test::TPngPixels image = test::DecodePng(ReadBytes(png));
    EXPECT_EQ(image.Width, 100u);
    EXPECT_EQ(image.Height, 512u);
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"tone.png"});
}

struct TPinCase {
    const char* Name;
    std::vector<std::string_view> Args;
    std::uint32_t Width, Height;
    std::uint64_t Digest;
};

// The pixels of each column schedule as the straightforward image path drew them, one column at a
// time into the rows: any faster path must give the same image. Frames every column (300 Hz, 2 ms columns),
// frames every fourth column with interpolation (45 Hz), six averaged frames a column, the finest row grid
// with frames every second column, the coarsest grid (frames folded), and a stretch that starts
// before the first sample.
const TPinCase kPinCases[] = {
    {"one_frame_a_column", {"--width", "500"}, 500, 512, 0x53c48dee253fbd9bull},
    {"interpolated", {"--width", "500", "--bw", "45"}, 500, 512, 0x71026a13b890d8f3ull},
    {"averaged", {"--width", "40"}, 40, 512, 0x3a06cfbd080d2305ull},
    {"rows_exp_12", {"--width", "333", "--rows-exp", "12", "--bw", "60"}, 333, 1024, 0x9c89317183ed3961ull},
    {"rows_exp_8", {"--width", "250", "--rows-exp", "8"}, 250, 128, 0xae84b31a00b75997ull},
    {"before_the_start",
     {"--width", "301", "--from", "-20", "--to", "300", "--bw", "45"},
     301,
     512,
     0xf29fddcaaee3959dull},
};

TEST_F(CliSpectrogramTest, ThePixelsOfEachScheduleStayPinned)
{
    const std::string png = Dir / "sweep.png";
    for (const TPinCase& c : kPinCases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string_view> args = {"sweep.wav", "--png", png};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        ASSERT_EQ(Run(args), 0) << Err.str();
        const test::TPngPixels image = test::DecodePng(ReadBytes(png));
        EXPECT_EQ(image.Width, c.Width);
        EXPECT_EQ(image.Height, c.Height);
        EXPECT_EQ(PixelDigest(image.Pixels), c.Digest) << std::hex << PixelDigest(image.Pixels);
    }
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
