// The reader behind the real multichannel set, wave objects and images.
#include "wavefile/WaveFileReader.h"

#include "tests/wavefile/WaveBytes.h"
#include "wave/MultiCh.h"
#include "wave/WaveImg.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::Ramp;
using test::WaveBlock;
using test::Words;

// Files and Templates are declared above Reader because Reader is given their addresses; Set comes
// last and reaches the reader through its ports. Destruction runs the other way, so Set and Reader
// go before what they point to.
class WaveFileReaderTest : public testing::Test {
protected:
    WaveFileReaderTest()
    {
        TMultiChPorts ports;
        ports.Reader = Reader.Get();
        Set = New<TMultiCh>(ports);
    }

    // Fills the whole image first and only then reads, since a freshly opened image holds no
    // samples. The vector is sized by what was really filled, so a short fill shows up as a wrong
    // size. Channels count from 1.
    std::vector<std::int16_t> Raw(std::int32_t channel)
    {
        IWaveImg* image = Set->GetChannel(channel)->GetImage();
        image->Fill(image->GetCount());
        std::vector<std::int16_t> raw(static_cast<std::size_t>(image->GetFilled()));
        image->ReadRaw(raw.data(), 1, 0, image->GetFilled());
        return raw;
    }

    TMemoryOpener Files;
    THeaderTemplates Templates;
    TRef<TWaveFileReader> Reader{New<TWaveFileReader>(TWaveReadEnv{&Files, &Templates})};
    TRef<TMultiCh> Set;
};

TEST_F(WaveFileReaderTest, OpenFillsTheImagesLazily)
{
    const std::int32_t n = 5000;
    // Two interleaved channels: frame i holds i and then -i, so a swapped channel or a shifted
    // frame changes the values.
    std::vector<std::int16_t> words(2 * n);
    for (std::int32_t i = 0; i < n; ++i) {
        words[2 * i] = static_cast<std::int16_t>(i);
        words[2 * i + 1] = static_cast<std::int16_t>(-i);
    }
    Files.Add("a.wav", WaveBlock({"NCHAN=2", "sample_ms=0.05", "CH=1", "range=10", "CH=2", "offset=1"}) +
                           Words(words));
    ASSERT_TRUE(Set->OpenWave("a.wav"));
    ASSERT_EQ(Set->GetChannelCount(), 2);
    IWaveImg* second = Set->GetChannel(2)->GetImage();
    EXPECT_EQ(second->GetCount(), n);
    // Nothing is filled straight after opening; the Raw call below brings the samples in.
    EXPECT_EQ(second->GetFilled(), 0);
    EXPECT_DOUBLE_EQ(second->GetSamplePeriod(), 0.05);
    const std::vector<std::int16_t> raw = Raw(2);
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(raw[4999], -4999);
    // value = raw x range / 2^15 - offset; channel 2 inherits channel 1's range.
    EXPECT_FLOAT_EQ(second->GetValue(100), -100.0f * 10.0f / 32768.0f - 1.0f);
    EXPECT_EQ(Raw(1)[4999], 4999);
    // Channel 1 has no offset: 100 x 10 / 32768 is about 0.0305. Channel 2 gives about -1.0305 at
    // the same index.
    EXPECT_FLOAT_EQ(Set->GetChannel(1)->GetImage()->GetValue(100), 100.0f * 10.0f / 32768.0f);
}

TEST_F(WaveFileReaderTest, AddAppendsAndTemplatesRegisterThroughTheSet)
{
    Files.Add("a.wav", WaveBlock({}) + Words({1, 2}));
    Files.Add("egg.hdr", "QMRA92Hdr\r\nrange=4\r\nsample_ms=0.25\r\n");
    // This file is bare words with no header, so it can be added only once a template for its
    // extension is registered. The first AddWave fails for that reason, and the same call succeeds
    // after egg.hdr is opened.
    Files.Add("a.egg", Words({7, 8, 9}));
    ASSERT_TRUE(Set->OpenWave("a.wav"));
    EXPECT_FALSE(Set->AddWave("a.egg"));
    EXPECT_TRUE(Set->OpenHeader("egg.hdr"));
    EXPECT_FALSE(Set->OpenHeader("a.wav"));
    ASSERT_TRUE(Set->AddWave("a.egg"));
    // Two channels, not three: the refused add left nothing behind.
    ASSERT_EQ(Set->GetChannelCount(), 2);
    EXPECT_EQ(Raw(2), (std::vector<std::int16_t>{7, 8, 9}));
    // The range comes from the template, as the file itself has none.
    EXPECT_DOUBLE_EQ(Set->GetChannel(2)->GetImage()->GetRange(), 4.0);
}

TEST_F(WaveFileReaderTest, ExportedHeaderServesAsTemplate)
{
    // CH=2 is left out on purpose. The export gives it the defaults (Volts, 20, 0), while CH=3
    // sets only its range and takes units and offset from CH=1.
    Files.Add("a.wav", WaveBlock({"NCHAN=3", "sample_ms=0.5", "RES=16", "CH=1", "units_name=Pa", "range=3",
                                  "offset=0.5", "CH=3", "range=9"}) +
                           Words(Ramp(9)));
    ASSERT_TRUE(Set->OpenWave("a.wav"));
    // ExportHeader writes to the real disk, while the reader looks only in Files, so the text is
    // read back and added there by hand.
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "vk27_export_hdr";
    std::filesystem::create_directories(dir);
    const std::string name = (dir / "raw.hdr").string();
    ASSERT_TRUE(Set->ExportHeader(name.c_str()));
    std::ifstream in(name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "QMRA92Hdr\r\nNCHAN=3\r\nRES=15\r\nsample_ms=0.500000\r\n"
                    "CH=1\r\nunits_name=Pa\r\nrange=3.000000\r\noffset=0.500000\r\n"
                    "CH=2\r\nunits_name=Volts\r\nrange=20.000000\r\noffset=0.000000\r\n"
                    "CH=3\r\nunits_name=Pa\r\nrange=9.000000\r\noffset=0.500000\r\n");
    Files.Add("raw.hdr", text);
    EXPECT_TRUE(Set->OpenHeader("raw.hdr"));
    ASSERT_EQ(Templates.Count(), 1);
    // The template is found by extension alone and in either case: raw.hdr answers for x.raw and
    // for x.RAW.
    EXPECT_EQ(Templates.Find("x.raw")->Units, "Pa");
    EXPECT_EQ(Templates.Find("x.RAW")->ChannelCount, 3);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace vk27
