// Files only libsndfile reads: the fixtures of tests/fixtures/wavefile/decoded (made by sox and
// ffmpeg, make_decoded_fixtures.sh) against sox's own 32-bit reads of them, reduced to 15 bits;
// and hostile files built in memory.
#include "wavefile/SndFileIn.h"

#include "tests/wavefile/FakeSet.h"
#include "wave/WaveDescriptor.h"
#include "wavefile/GetWave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::PullAll;

std::string Fixture(const std::string& name)
{
    return std::string(VK27_WAVEFILE_FIXTURES) + "/decoded/" + name;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Channel (1-based) of sox's interleaved 32-bit read, reduced as the model holds it: a 16-bit
/// encoding by the shift every 16-bit file gets, a wider one rounded to nearest, ties to even.
std::vector<std::int16_t> SoxRead15(const std::string& stem, std::int32_t channels, std::int32_t channel,
                                    bool reduced)
{
    const std::string bytes = FileBytes(Fixture(stem + ".s32"));
    std::vector<std::int16_t> samples;
    for (std::size_t at = 4 * static_cast<std::size_t>(channel - 1); at + 4 <= bytes.size();
         at += 4 * static_cast<std::size_t>(channels)) {
        std::int32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        const double rounded = std::nearbyint(value / 131072.0);
        samples.push_back(reduced ? static_cast<std::int16_t>(std::min(rounded, 16383.0))
                                  : static_cast<std::int16_t>(value >> 17));
    }
    return samples;
}

struct TCase {
    const char* File;
    std::int32_t Channels;
    double RateHz;
    bool Reduced;
};

const TCase kCases[] = {
    {"pcm24_mono_8k.wav", 1, 8000, true},       {"float32_stereo_8k.wav", 2, 8000, true},
    {"ext16_3ch_8k.wav", 3, 8000, false},       {"flac16_mono_16k.flac", 1, 16000, false},
    {"flac24_stereo_16k.flac", 2, 16000, true}, {"aiff16_stereo_11k.aiff", 2, 11025, false},
};

class DecodedFixtureTest : public testing::TestWithParam<TCase> {};

TEST_P(DecodedFixtureTest, ReadsAsSoxReadsItAt15Bits)
{
    const TCase& file = GetParam();
    const std::string stem = std::string(file.File).substr(0, std::string(file.File).rfind('.'));
    TFileOpener files;
    for (std::int32_t channel = 1; channel <= file.Channels; ++channel) {
        SCOPED_TRACE(channel);
        TRef<TGetWave> reader(New<TGetWave>(files.Open(Fixture(file.File)), file.File, nullptr));
        ASSERT_EQ(reader->ReadHeader(channel), 1);
        EXPECT_EQ(reader->Format(), TWaveFormat::Decoded);
        EXPECT_EQ(reader->FileChannelCount(), file.Channels);
        ASSERT_NE(reader->DecodedFile(), nullptr);
        EXPECT_EQ(reader->DecodedFile()->Format().Reduced, file.Reduced);
        TRef<IWaveDescriptorC> got;
        reader->GetDescriptor(got.Out());
        auto* descriptor = static_cast<TWaveDescriptorC*>(got.Get());
        EXPECT_DOUBLE_EQ(descriptor->SamplePeriodMs(), 1000.0 / file.RateHz);
        EXPECT_DOUBLE_EQ(descriptor->RangeValue(), 20.0);
        EXPECT_DOUBLE_EQ(descriptor->OffsetValue(), 0.0);
        EXPECT_EQ(descriptor->UnitsText(), "Volts");
        const std::vector<std::int16_t> expected = SoxRead15(stem, file.Channels, channel, file.Reduced);
        EXPECT_EQ(descriptor->GetCount(), static_cast<std::int32_t>(expected.size()));
        EXPECT_EQ(PullAll(*reader, 100), expected);
    }
    TRef<TGetWave> beyond(New<TGetWave>(files.Open(Fixture(file.File)), file.File, nullptr));
    EXPECT_EQ(beyond->ReadHeader(file.Channels + 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, DecodedFixtureTest, testing::ValuesIn(kCases), [](const auto& row) {
    std::string name = row.param.File;
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name;
});

TEST(SndFileIn, FullScaleRoundsToNearestAndSaturates)
{
    const struct {
        double Value;
        std::int16_t Expected;
    } rows[] = {{0.0, 0},
                {1.0 / 32768.0, 0},   // half a step: ties to even
                {3.0 / 32768.0, 2},   // one and a half steps: ties to even
                {-3.0 / 32768.0, -2}, //
                {0.99999, 16384 - 1}, // just below full scale
                {1.0, 16383},         // full scale saturates
                {7.5, 16383},         // a float file past full scale
                {-1.0, -16384},       //
                {-7.5, -16384},       //
                {std::nan(""), 0},    //
                {HUGE_VAL, 16383}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Value);
        EXPECT_EQ(FullScaleTo15(row.Value), row.Expected);
    }
}

TEST(SndFileIn, HostileFilesAreRefused)
{
    const std::string good = FileBytes(Fixture("ext16_3ch_8k.wav"));
    const auto spoiled = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        std::string copy = good;
        for (std::uint8_t b : bytes)
            copy[at++] = static_cast<char>(b);
        return copy;
    };
    const struct {
        const char* Name;
        std::string Bytes;
    } rows[] = {
        {"no_channels", spoiled(22, {0, 0})},
        {"no_rate", spoiled(24, {0, 0, 0, 0})},
        {"cut_in_the_header", good.substr(0, 30)},
        {"text", "VK27WaveList\r\nfile.wav\r\n"},
        {"empty", ""},
        // Found by the fuzzer: 1.3 G samples claimed by 1.3 kB, and a LIST chunk of 4 GB in a
        // 124-byte file (before the samples, and after them), which libsndfile walks for minutes.
        {"count_past_what_the_bytes_hold", FileBytes(Fixture("hostile_flac_count.flac"))},
        {"chunk_past_the_end", FileBytes(Fixture("hostile_wav_list.wav"))},
        {"chunk_past_the_end_after_the_samples", FileBytes(Fixture("hostile_wav_list_after_data.wav"))},
        {"chunk_inside_a_list_past_its_end", FileBytes(Fixture("hostile_wav_info_entry.wav"))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TMemoryOpener memory;
        memory.Add("x.wav", row.Bytes);
        TRef<TGetWave> reader(New<TGetWave>(memory.Open("x.wav"), "x.wav", nullptr));
        EXPECT_EQ(reader->ReadHeader(1), 0);
    }
}

TEST(SndFileIn, SampleDataPastTheEndStillOpens)
{
    // A recorder that died leaves a data chunk longer than the file: what is there is read.
    const std::string whole = FileBytes(Fixture("pcm24_mono_8k.wav"));
    TMemoryOpener memory;
    memory.Add("cut.wav", whole.substr(0, whole.size() - 300));
    TRef<TGetWave> reader(New<TGetWave>(memory.Open("cut.wav"), "cut.wav", nullptr));
    ASSERT_EQ(reader->ReadHeader(1), 1);
    const std::vector<std::int16_t> sox = SoxRead15("pcm24_mono_8k", 1, 1, true);
    EXPECT_EQ(PullAll(*reader, 64), std::vector<std::int16_t>(sox.begin(), sox.begin() + 300));
}

TEST(SndFileIn, ManyChannelsOfferTheFirst32)
{
    // A 40-channel float WAVE: libsndfile reads it; the set takes channels 1-32.
    constexpr std::int32_t kChannels = 40, kFrames = 3;
    std::string bytes = FileBytes(Fixture("float32_stereo_8k.wav")).substr(0, 12);
    const auto u16 = [&](std::uint16_t v) {
        bytes.append({static_cast<char>(v), static_cast<char>(v >> 8)});
    };
    const auto u32 = [&](std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v)), u16(static_cast<std::uint16_t>(v >> 16));
    };
    bytes += "fmt ";
    u32(16), u16(3), u16(kChannels), u32(8000), u32(8000 * 4 * kChannels), u16(4 * kChannels), u16(32);
    bytes += "data";
    u32(4 * kChannels * kFrames);
    for (std::int32_t frame = 0; frame < kFrames; ++frame)
        for (std::int32_t c = 0; c < kChannels; ++c) {
            const float value = static_cast<float>(c) / 64.0f;
            bytes.append(reinterpret_cast<const char*>(&value), 4);
        }
    TMemoryOpener memory;
    memory.Add("wide.wav", bytes);
    for (const std::int32_t channel : {1, 32, 33}) {
        SCOPED_TRACE(channel);
        TRef<TGetWave> reader(New<TGetWave>(memory.Open("wide.wav"), "wide.wav", nullptr));
        ASSERT_EQ(reader->ReadHeader(channel), channel <= 32 ? 1 : 0);
        if (channel > 32)
            continue;
        EXPECT_EQ(reader->FileChannelCount(), 32);
        EXPECT_EQ(reader->DecodedFile()->Format().FileChannels, kChannels);
        const auto value = static_cast<std::int16_t>((channel - 1) * 256);
        EXPECT_EQ(PullAll(*reader, 100), std::vector<std::int16_t>(kFrames, value));
    }
}

/// A file whose reads fail past a byte position, as a disk or a network share can midway.
class TFailingStream final : public TByteStream {
public:
    TFailingStream(std::string bytes, std::int64_t failAt) : Bytes(std::move(bytes)), FailAt(failAt) {}
    std::int64_t Size() override { return static_cast<std::int64_t>(Bytes.size()); }
    void Read(void* buffer, std::int64_t count, std::int64_t& got) override
    {
        got = std::clamp<std::int64_t>(std::min(FailAt, Size()) - Position, 0, count);
        std::memcpy(buffer, Bytes.data() + Position, static_cast<std::size_t>(got));
        Position += got;
    }
    void Close() override {}
    bool Seek(std::int64_t position) override
    {
        Position = std::clamp<std::int64_t>(position, 0, Size());
        return true;
    }

private:
    std::string Bytes;
    std::int64_t FailAt;
    std::int64_t Position = 0;
};

TEST(SndFileIn, ReadErrorMidwayGivesZerosPastIt)
{
    // Where the data fails, counted back from the end: past the middle of each file's samples.
    const struct {
        const char* File;
        std::int64_t CutBytes;
    } rows[] = {{"pcm24_mono_8k.wav", 600}, {"flac16_mono_16k.flac", 150}};
    for (const auto& [file, cutBytes] : rows) {
        SCOPED_TRACE(file);
        const std::string bytes = FileBytes(Fixture(file));
        const bool reduced = std::string(file).find("24") != std::string::npos;
        const std::string stem = std::string(file).substr(0, std::string(file).rfind('.'));
        const std::vector<std::int16_t> sox = SoxRead15(stem, 1, 1, reduced);
        TRef<TGetWave> reader(New<TGetWave>(
            std::make_unique<TFailingStream>(bytes, static_cast<std::int64_t>(bytes.size()) - cutBytes), file,
            nullptr));
        ASSERT_EQ(reader->ReadHeader(1), 1);
        const std::vector<std::int16_t> samples = PullAll(*reader, 64);
        ASSERT_EQ(samples.size(), sox.size()) << "the announced count";
        EXPECT_TRUE(reader->DecodedFile()->ReadFailed());
        // What came before the error is the file's (a FLAC frame that fails is lost whole);
        // after it only zeros.
        const auto good = static_cast<std::size_t>(
            std::find_if(samples.rbegin(), samples.rend(), [](std::int16_t s) { return s != 0; }).base() -
            samples.begin());
        EXPECT_LT(good, sox.size());
        EXPECT_TRUE(
            std::equal(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(good), sox.begin()));
    }
}

} // namespace
} // namespace vk27
