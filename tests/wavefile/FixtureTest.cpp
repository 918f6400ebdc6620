// The committed fixtures (tests/fixtures/wavefile, made by make_fixtures.sh and
// make_foreign_fixtures.sh) read from disk: every channel must equal sox's own read of the same
// bytes.
#include "tests/wavefile/FakeSet.h"
#include "wavefile/GetWave.h"
#include "wavefile/WaveSynth.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::PullAll;
using test::TFakeSet;

// The build must define VK27_WAVEFILE_FIXTURES as the fixture directory; the slash is added here,
// so it needs none at its end.
std::string Fixture(const std::string& name)
{
    return std::string(VK27_WAVEFILE_FIXTURES) + "/" + name;
}

// Builds each word from two bytes, low byte first, so the result does not depend on the host's
// byte order: FE FF gives -2. Going through uint8_t keeps a low byte of 0x80 or more from
// sign-extending over the high one. An odd last byte is dropped, and a file that cannot be opened
// gives an empty vector, not an error.
std::vector<std::int16_t> ReadWords(const std::string& name)
{
    std::ifstream in(Fixture(name), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                             static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
    return words;
}

// Open fills Set through Env and returns status bits, 0 for a refused file; Descriptor and Samples
// then look at one channel of Set, counted from 1. GoogleTest builds a new object for each test,
// so a template registered in one test is not in the Templates of the next, while several Open
// calls inside one test share both Set and Templates.
class FixtureTest : public testing::Test {
protected:
    std::int32_t Open(const std::string& name) { return OpenWaveByName(Set.Get(), Fixture(name), Env); }
    std::vector<std::int16_t> Samples(std::int32_t channel) { return PullAll(*Set->Wave(channel).Pipe, 333); }
    // The pipe hands out the interface, but the tests need the concrete class for its value
    // accessors. The static_cast is unchecked, so it holds only while the pipes in Set carry a
    // TWaveDescriptorC.
    TRef<TWaveDescriptorC> Descriptor(std::int32_t channel)
    {
        TRef<IWaveDescriptorC> descriptor;
        Set->Wave(channel).Pipe->GetDescriptor(descriptor.Out());
        return TRef<TWaveDescriptorC>(static_cast<TWaveDescriptorC*>(descriptor.Get()));
    }

    TFileOpener Files;
    THeaderTemplates Templates;
    // Points at the two members above, so it must not outlive them; being declared after them, it
    // is destroyed first.
    TWaveReadEnv Env{&Files, &Templates};
    TRef<TFakeSet> Set{New<TFakeSet>()};
};

TEST_F(FixtureTest, SamplesAgreeWithAnIndependentRead)
{
    struct TFile {
        const char* Name;
        std::vector<const char*> Channels;
    };
    const TFile files[] = {
        {"tone_2ch_8k.wav", {"tone_2ch_8k.ch1.raw", "tone_2ch_8k.ch2.raw"}},
        {"multirate.wav", {"multirate.ch1.raw", "multirate.ch2.raw", "multirate.ch3.raw"}},
    };
    // Both files go into the same Set without clearing it. The second must show 3 channels, not 5,
    // so a successful open has to replace the waves of the one before.
    for (const TFile& file : files) {
        SCOPED_TRACE(file.Name);
        ASSERT_EQ(Open(file.Name), kWaveStatusRead | kWaveStatusNewSet);
        ASSERT_EQ(Set->GetChannelCount(), static_cast<std::int32_t>(file.Channels.size()));
        for (std::size_t c = 0; c < file.Channels.size(); ++c) {
            const std::vector<std::int16_t> expected = ReadWords(file.Channels[c]);
            // A missing .raw file reads as empty, and without this check it would match a channel
            // that delivers nothing.
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(Samples(static_cast<std::int32_t>(c + 1)), expected) << file.Channels[c];
        }
    }
}

// RIFF and SPHERE files from sndfile-convert and ffmpeg (make_foreign_fixtures.sh) against sox's
// read of each channel (RES 16 there, shifted to the 15 bits inside): ffmpeg puts a LIST chunk
// between `fmt ` and `data`, and its 8-bit mono data has an odd length; sndfile-convert pads its
// SPHERE header with blanks and writes either byte order.
TEST_F(FixtureTest, OtherWritersFilesReadAsSoxReadsThem)
{
    struct TFile {
        const char* Name;
        std::int32_t Channels;
        double PeriodMs;
        bool ListBeforeData;
    };
    const TFile files[] = {
        {"sf_riff16_mono", 1, 1000.0 / 11025, false}, {"sf_riff16_stereo", 2, 0.0625, false},
        {"sf_riff8_stereo", 2, 0.0625, false},        {"sf_sphere_le", 2, 0.0625, false},
        {"sf_sphere_be", 1, 1000.0 / 11025, false},   {"ff_riff16_stereo", 2, 0.0625, true},
        {"ff_riff8_stereo", 2, 0.0625, true},         {"ff_riff8_mono", 1, 1000.0 / 11025, true},
    };
    for (const TFile& file : files) {
        SCOPED_TRACE(file.Name);
        const std::string name = std::string(file.Name) + ".wav";
        std::ifstream in(Fixture(name), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t list = bytes.find("LIST");
        // Checks the fixture rather than the reader: were the files made again without the early
        // LIST chunk, these rows would still pass but no longer test that the chunk is skipped.
        EXPECT_EQ(list != std::string::npos && list < bytes.find("data"), file.ListBeforeData);
        ASSERT_EQ(Open(name), kWaveStatusRead | kWaveStatusNewSet);
        ASSERT_EQ(Set->GetChannelCount(), file.Channels);
        for (std::int32_t c = 1; c <= file.Channels; ++c) {
            std::vector<std::int16_t> expected =
                ReadWords(std::string(file.Name) + ".ch" + std::to_string(c) + ".s16");
            // Stops on a missing or cut-off expectation file before it is compared.
            ASSERT_GT(expected.size(), 300u);
            // Halves sox's 16-bit values as the reader does. The shift rounds towards minus
            // infinity, so -3 becomes -2; a division would give -1 and fail on odd negative
            // samples.
            for (std::int16_t& sample : expected)
                sample = static_cast<std::int16_t>(sample >> 1);
            EXPECT_EQ(Descriptor(c)->GetCount(), static_cast<std::int32_t>(expected.size()));
            EXPECT_DOUBLE_EQ(Descriptor(c)->SamplePeriodMs(), file.PeriodMs);
            EXPECT_EQ(Samples(c), expected) << "channel " << c;
        }
    }
}

// Each channel keeps its own calibration: channel 2 is in Volts while channel 1 of the same file
// is in Pa. The range and offset can be compared exactly because 2.0 and 0.25 have exact binary
// forms.
TEST_F(FixtureTest, OwnWaveCalibration)
{
    ASSERT_EQ(Open("tone_2ch_8k.wav"), kWaveStatusRead | kWaveStatusNewSet);
    const TRef<TWaveDescriptorC> egg = Descriptor(2);
    EXPECT_EQ(egg->GetCount(), 800);
    EXPECT_DOUBLE_EQ(egg->SamplePeriodMs(), 0.125);
    EXPECT_EQ(egg->ChannelNameText(), "egg");
    EXPECT_EQ(egg->UnitsText(), "Volts");
    EXPECT_EQ(egg->RangeValue(), 2.0);
    EXPECT_EQ(egg->OffsetValue(), 0.25);
    EXPECT_EQ(Descriptor(1)->UnitsText(), "Pa");
}

// The period belongs to the channel, not to the file: 0.25 ms is 4000 samples a second, and 0.5 ms
// is 2000.
TEST_F(FixtureTest, MultiRatePeriods)
{
    ASSERT_EQ(Open("multirate.wav"), kWaveStatusRead | kWaveStatusNewSet);
    EXPECT_DOUBLE_EQ(Descriptor(1)->SamplePeriodMs(), 0.25);
    EXPECT_DOUBLE_EQ(Descriptor(2)->SamplePeriodMs(), 0.5);
    EXPECT_DOUBLE_EQ(Descriptor(3)->SamplePeriodMs(), 0.5);
    EXPECT_EQ(Descriptor(3)->ChannelNameText(), "slow2");
}

TEST_F(FixtureTest, TemplateForTheHeaderlessFile)
{
    // The order matters: the file must be refused while no template is known, which shows that the
    // later success comes from the registration alone.
    EXPECT_EQ(Open("take.egg"), 0);
    ASSERT_TRUE(RegisterHeaderTemplate(Fixture("egg.hdr"), Env));
    ASSERT_EQ(Open("take.egg"), kWaveStatusRead | kWaveStatusNewSet);
    std::vector<std::int16_t> expected = ReadWords("take.egg.ch1.raw");
    for (std::int16_t& sample : expected)
        sample = static_cast<std::int16_t>(sample >> 1); // RES 16 to the 15 bits inside
    EXPECT_EQ(Samples(1), expected);
    EXPECT_EQ(Descriptor(1)->UnitsText(), "mV");
}

TEST_F(FixtureTest, LinkChainAndScript)
{
    ASSERT_EQ(Open("chain.wav"), kWaveStatusRead | kWaveStatusNewSet);
    ASSERT_EQ(Set->GetChannelCount(), 3);
    EXPECT_EQ(Descriptor(3)->ChannelNameText(), "c");
    EXPECT_DOUBLE_EQ(Descriptor(3)->SamplePeriodMs(), 0.25);
    const std::vector<std::int16_t> third = ReadWords("take.egg.ch1.raw");
    // Compared without a shift, unlike the template test, which halves the words of the same .raw
    // file: here the channel must deliver them unchanged, and only the first 200.
    EXPECT_EQ(Samples(3), std::vector<std::int16_t>(third.begin(), third.begin() + 200));
    EXPECT_EQ(Samples(1).size(), 400u);

    ASSERT_EQ(Open("chain.syn"), kWaveStatusScript | kWaveStatusRead | kWaveStatusNewSet);
    // Five channels, not eight: the script's set replaces the three channels left by chain.wav.
    ASSERT_EQ(Set->GetChannelCount(), 5);
    // Addresses are compared, so a filtered wave must refer to the wave object in this same set,
    // not to a copy. Channel 5 filters channel 4, which itself filters channel 1.
    EXPECT_EQ(Set->Wave(4).FilterSource, &Set->Wave(1));
    EXPECT_EQ(Set->Wave(5).FilterSource, &Set->Wave(4));
}

TEST_F(FixtureTest, EveryLinkOfALongChainIsNamedFromTheFirstFile)
{
    // chain3.wav names .wav.2, which names .wav.3: chain3.wav.3, never chain3.wav.wav.3.
    ASSERT_EQ(Open("chain3.wav"), kWaveStatusRead | kWaveStatusNewSet);
    ASSERT_EQ(Set->GetChannelCount(), 3);
    EXPECT_EQ(Descriptor(3)->ChannelNameText(), "third");
    const std::vector<std::int16_t> third = ReadWords("take.egg.ch1.raw");
    EXPECT_EQ(Samples(3), std::vector<std::int16_t>(third.begin(), third.begin() + 30));

    // Compressed files written by the system: one channel a file, the same samples as the source.
    TRef<TFakeSet> source(New<TFakeSet>());
    // Opened into a set of its own, because opening multirate.acc replaces what Set holds and both
    // are needed side by side below.
    ASSERT_GT(OpenWaveByName(source.Get(), Fixture("multirate.wav"), Env), 0);
    ASSERT_EQ(Open("multirate.acc"), kWaveStatusRead | kWaveStatusNewSet);
    ASSERT_EQ(Set->GetChannelCount(), 3);
    for (std::int32_t c = 1; c <= 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(Samples(c), PullAll(*source->Wave(c).Pipe, 333));
    }
}

TEST_F(FixtureTest, HostileHeaders)
{
    struct THostile {
        const char* Name;
        std::int32_t Channels;
        std::int32_t Count;
    };
    // A row with 0 channels is a file that must be refused with status 0; the others must open
    // with just the channels and samples given.
    const THostile rows[] = {
        {"hostile_dchan0.wav", 1, 16},    {"hostile_ch99.wav", 2, 16},        {"hostile_nsamp2g.wav", 1, 32},
        {"hostile_nsamp2g_1.wav", 1, 32}, {"hostile_hdr_past_eof.wav", 0, 0}, {"hostile_nscan0.wav", 0, 0},
    };
    for (const THostile& row : rows) {
        SCOPED_TRACE(row.Name);
        // A refused file is checked for 0 channels, so the waves of the row before must be gone
        // first.
        Set->Waves.clear();
        const std::int32_t status = Open(row.Name);
        EXPECT_EQ(status, row.Channels > 0 ? kWaveStatusRead | kWaveStatusNewSet : 0);
        ASSERT_EQ(Set->GetChannelCount(), row.Channels);
        for (std::int32_t c = 1; c <= row.Channels; ++c) {
            EXPECT_EQ(Descriptor(c)->GetCount(), row.Count);
            // Pulls the samples as well as reading the count, so a descriptor that promises more
            // than the pipe can deliver fails here.
            EXPECT_EQ(Samples(c).size(), static_cast<std::size_t>(row.Count));
        }
    }
    // Opened again because the loop ended on a refused file and left no channel to look at.
    ASSERT_EQ(Open("hostile_ch99.wav"), kWaveStatusRead | kWaveStatusNewSet);
    EXPECT_EQ(Descriptor(2)->RangeValue(), 5.0);
    EXPECT_EQ(Descriptor(2)->ChannelNameText(), "");
}

} // namespace
} // namespace vk27
