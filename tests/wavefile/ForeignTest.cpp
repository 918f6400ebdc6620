// Foreign formats: files written by sox (tests/fixtures/wavefile, made by
// make_foreign_fixtures.sh) against sox's own reads, and the binary layouts built in memory
// from their byte tables, hostile values included.
#include "tests/wavefile/FakeSet.h"
#include "tests/wavefile/WaveBytes.h"
#include "wavefile/GetWave.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::PullAll;
using test::Words;

// The unnamed namespace gives this helper internal linkage, so another test source can define the
// same name in the same program.
std::string Fixture(const std::string& name)
{
    return std::string(VK27_WAVEFILE_FIXTURES) + "/" + name;
}

/// sox's read of a channel, shifted from 16 to the 15 bits held inside.
std::vector<std::int16_t> SoxRead15(const std::string& name)
{
    // A file that cannot be opened reads as empty, which is why callers check the result before
    // they compare.
    std::ifstream in(Fixture(name), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto word = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                                    static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
        // The word is made signed before the shift, so the sign is kept: FE FF is -2 and becomes
        // -1, where an unsigned shift would give 32767.
        words[i] = static_cast<std::int16_t>(word >> 1);
    }
    return words;
}

/// Little-endian fields written at their offsets.
class TBytes {
public:
    // Starts as zeros, so a field that a test does not set reads as 0. The setters return the
    // object, which lets a whole header be written as one chain.
    explicit TBytes(std::size_t size) : Text(size, '\0') {}
    TBytes& Put(std::size_t at, const void* value, std::size_t n)
    {
        // Writing past the end grows the text and fills the gap with zeros, so fields may be set
        // in any order, even from size 0.
        if (Text.size() < at + n)
            Text.resize(at + n, '\0');
        std::memcpy(Text.data() + at, value, n);
        return *this;
    }
    // Takes 32 bits and keeps the low 16, so both -1 and 0x8EB8 can be passed as they are.
    TBytes& I16(std::size_t at, std::int32_t v)
    {
        const auto x = static_cast<std::uint16_t>(v);
        const unsigned char b[2] = {static_cast<unsigned char>(x), static_cast<unsigned char>(x >> 8)};
        return Put(at, b, 2);
    }
    TBytes& I32(std::size_t at, std::uint32_t x)
    {
        const unsigned char b[4] = {static_cast<unsigned char>(x), static_cast<unsigned char>(x >> 8),
                                    static_cast<unsigned char>(x >> 16), static_cast<unsigned char>(x >> 24)};
        return Put(at, b, 4);
    }
    // F32 and F64 copy the host's own bytes, unlike I16 and I32, which order theirs; they give
    // little-endian fields on a little-endian host.
    TBytes& F32(std::size_t at, float v) { return Put(at, &v, 4); }
    TBytes& F64(std::size_t at, double v) { return Put(at, &v, 8); }
    // Writes the whole string without its terminator, whatever its length: "CSRE40" takes six
    // bytes.
    TBytes& Text4(std::size_t at, const char* s) { return Put(at, s, std::strlen(s)); }
    // Adds at the current end, not at an offset, so the header must already have its full size, or
    // the samples land too early.
    TBytes& Append(const std::string& bytes)
    {
        Text += bytes;
        return *this;
    }
    std::string Text;
};

// Two environments share one Set and one Templates: OpenFixture reads from disk, OpenBytes reads a
// file built in memory, and both leave their channels for Descriptor and Samples. FormatOf goes
// round the set and asks the reader itself, because the status of an open does not tell which
// format was recognised.
class ForeignTest : public testing::Test {
protected:
    std::int32_t OpenFixture(const std::string& name)
    {
        // Without this, the channels of an earlier file could be taken for those of one that was
        // refused.
        Set->Waves.clear();
        return OpenWaveByName(Set.Get(), Fixture(name), FileEnv);
    }
    std::int32_t OpenBytes(const std::string& bytes)
    {
        Set->Waves.clear();
        Memory.Add("m.dat", bytes);
        return OpenWaveByName(Set.Get(), "m.dat", MemoryEnv);
    }
    TRef<TWaveDescriptorC> Descriptor(std::int32_t channel)
    {
        TRef<IWaveDescriptorC> descriptor;
        Set->Wave(channel).Pipe->GetDescriptor(descriptor.Out());
        return TRef<TWaveDescriptorC>(static_cast<TWaveDescriptorC*>(descriptor.Get()));
    }
    std::vector<std::int16_t> Samples(std::int32_t channel) { return PullAll(*Set->Wave(channel).Pipe, 100); }
    TWaveFormat FormatOf(const std::string& bytes)
    {
        Memory.Add("f.dat", bytes);
        TRef<TGetWave> reader(New<TGetWave>(Memory.Open("f.dat"), "f.dat", nullptr));
        // The result is not needed: for an unknown header the tests expect Format() to give None.
        reader->ReadHeader(1);
        return reader->Format();
    }

    TFileOpener Files;
    THeaderTemplates Templates;
    TWaveReadEnv FileEnv{&Files, &Templates};
    TMemoryOpener Memory;
    // Both environments hold pointers to members declared above them, so the order of these
    // members must be kept for them to be destroyed first.
    TWaveReadEnv MemoryEnv{&Memory, &Templates};
    TRef<test::TFakeSet> Set{New<test::TFakeSet>()};
};

constexpr std::int32_t kOpened = kWaveStatusRead | kWaveStatusNewSet;

TEST_F(ForeignTest, ToolFilesReadAsSoxReadsThem)
{
    struct TFile {
        const char* Name;
        std::int32_t Channels;
        double PeriodMs;
    };
    const TFile files[] = {
        {"riff16_mono", 1, 0.125},        {"riff16_stereo", 2, 1000.0 / 11025},
        {"riff8_mono", 1, 0.125},         {"riff8_stereo", 2, 0.125},
        {"riff16_pipe", 1, 0.125},        {"riff16_ffff", 1, 0.125},
        {"riff_list", 2, 1000.0 / 11025}, {"riff_bext", 2, 1000.0 / 11025},
        {"sphere_le", 2, 0.0625},         {"sphere_be", 1, 0.0625},
        {"kay_praat", 2, 0.125},          {"kay_hdr8", 4, 0.1},
    };
    for (const TFile& file : files) {
        SCOPED_TRACE(file.Name);
        // The two Kay files end in .nsp and the rest in .wav; the expectation files are named from
        // the bare name.
        const std::string name =
            std::string(file.Name) + (std::string(file.Name).starts_with("kay") ? ".nsp" : ".wav");
        ASSERT_EQ(OpenFixture(name), kOpened);
        ASSERT_EQ(Set->GetChannelCount(), file.Channels);
        for (std::int32_t c = 1; c <= file.Channels; ++c) {
            const std::vector<std::int16_t> expected =
                SoxRead15(std::string(file.Name) + ".ch" + std::to_string(c) + ".s16");
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(Descriptor(c)->GetCount(), static_cast<std::int32_t>(expected.size()));
            EXPECT_DOUBLE_EQ(Descriptor(c)->SamplePeriodMs(), file.PeriodMs);
            EXPECT_EQ(Descriptor(c)->UnitsText(), "Volts");
            EXPECT_EQ(Samples(c), expected) << "channel " << c;
        }
    }
}

TEST_F(ForeignTest, HandMadeLayoutFilesOpen)
{
    using TSamples = std::vector<std::int16_t>;
    struct TFile {
        const char* Name;
        TWaveFormat Format;
        std::int32_t Channels;
        TSamples Last; ///< the samples of the last channel
    };
    // Layout D delivers 128 samples for this channel: four values, then zeros to the end of the
    // block.
    std::vector<std::int16_t> d(128, 0);
    d[0] = 0, d[1] = 16383, d[2] = -50, d[3] = 4;
    // The values are those after scaling to 15 bits. The layout E row is the layout A row halved,
    // 32767 to 16383 and 7 to 3. The layout B row is every second value of that same run, halved:
    // 0, 32767, -100, 8 give 0, 16383, -50, 4.
    const TFile files[] = {
        {"csre_12bit.dat", TWaveFormat::Csre, 1, {0, 8, 16, 24, 32, 40, 48, 56}},
        {"layout_a.dat", TWaveFormat::LayoutA, 1, {-4, 0, 4, 32767, 100, -100, 7, 8}},
        {"layout_b.dat", TWaveFormat::LayoutB, 2, {0, 16383, -50, 4}},
        {"layout_c.dat", TWaveFormat::LayoutC, 1, {0, 1, 1, 2, 2, 3, 0, 0, 1, 1, 2, 2, 3, 3}},
        {"layout_d.dat", TWaveFormat::LayoutD, 2, d},
        {"layout_e.dat", TWaveFormat::LayoutE, 1, {-2, 0, 2, 16383, 50, -50, 3, 4}},
    };
    for (const TFile& file : files) {
        SCOPED_TRACE(file.Name);
        // A reader of its own checks which layout was recognised; opening by name afterwards
        // checks the samples through the normal path.
        TRef<TGetWave> reader(New<TGetWave>(Files.Open(Fixture(file.Name)), file.Name, nullptr));
        EXPECT_EQ(reader->ReadHeader(1), 1);
        EXPECT_EQ(reader->Format(), file.Format);
        ASSERT_EQ(OpenFixture(file.Name), kOpened);
        ASSERT_EQ(Set->GetChannelCount(), file.Channels);
        EXPECT_EQ(Samples(file.Channels), file.Last);
    }
}

TEST_F(ForeignTest, KayChannelsNeedTheirPeaks)
{
    TFileOpener files;
    // The file has four channels: 4 is the last that can be read, 5 is just past it and 9 is well
    // past it. A refused channel must still leave the file's count at 4.
    for (const std::int32_t channel : {4, 5, 9}) {
        SCOPED_TRACE(channel);
        TRef<TGetWave> reader(New<TGetWave>(files.Open(Fixture("kay_hdr8.nsp")), "k", nullptr));
        EXPECT_EQ(reader->ReadHeader(channel), channel <= 4 ? 1 : 0);
        EXPECT_EQ(reader->FileChannelCount(), 4);
    }
    // HEDR: channel B absent (negative peak) leaves one channel; a third is never there.
    const auto kay = [](std::int16_t peakB, std::uint32_t declared) {
        TBytes head(0);
        // The HEDR body starts at 20 and is 32 bytes long, so the next chunk starts at 52. Inside
        // it lie the rate at 40, the declared sample count at 44 and the two channel peaks at 48
        // and 50.
        head.Text4(0, "FORM").Text4(4, "DS16").Text4(12, "HEDR").I32(16, 32).I32(40, 8000).I32(44, declared);
        // Six bytes of samples are three words; 2, 4, 6 are read as 1, 2, 3 after the shift to 15
        // bits.
        head.I16(48, 100).I16(50, peakB).Text4(52, "SDA_").I32(56, 6);
        return head.Append(Words({2, 4, 6})).Text;
    };
    ASSERT_EQ(OpenBytes(kay(-1, 1000)), kOpened);
    EXPECT_EQ(Set->GetChannelCount(), 1);
    EXPECT_EQ(Samples(1), (std::vector<std::int16_t>{1, 2, 3})) << "count = what the chunks hold";
    ASSERT_EQ(OpenBytes(kay(5, 2)), kOpened);
    ASSERT_EQ(Set->GetChannelCount(), 2);
    EXPECT_EQ(Samples(1), (std::vector<std::int16_t>{1, 2}))
        << "the header's count when the chunks hold more";
    // The peak alone makes channel B exist; with no chunk for it, the channel stays in the set
    // with no samples.
    EXPECT_EQ(Samples(2).size(), 0u) << "no SD_B chunk";
    // Clears the rate at offset 40. The zeros are given as a counted string because a literal
    // would end at its first zero byte.
    EXPECT_EQ(OpenBytes(kay(-1, 0).replace(40, 4, std::string(4, '\0'))), 0) << "no rate";
}

TEST_F(ForeignTest, UlawSphereIsLeftToLibsndfile)
{
    // Our SPHERE reader takes 16-bit linear samples only; libsndfile decodes the mu-law ones.
    TFileOpener files;
    TRef<TGetWave> reader(New<TGetWave>(files.Open(Fixture("sphere_ulaw.wav")), "u.wav", nullptr));
    EXPECT_EQ(reader->ReadHeader(1), 1);
    EXPECT_EQ(reader->Format(), TWaveFormat::Decoded);
    EXPECT_EQ(OpenFixture("sphere_ulaw.wav"), kOpened);
    EXPECT_EQ(Set->GetChannelCount(), 1);
}

/// A RIFF file: the chunks after "WAVE" as given.
std::string Riff(const std::string& chunks)
{
    // The RIFF size leaves out its own 8-byte header but counts the 4 bytes of "WAVE": 40 bytes of
    // chunks give 44. The text is copied into the result before the temporary TBytes is destroyed.
    return TBytes(0)
        .Text4(0, "RIFF")
        .I32(4, static_cast<std::uint32_t>(chunks.size() + 4))
        .Text4(8, "WAVE")
        .Append(chunks)
        .Text;
}

// The declared length is given apart from the body so that a test can make the two disagree. No
// pad byte is added, so a body of odd length would leave the next chunk at an odd offset.
std::string Chunk(const char* id, const std::string& body, std::uint32_t declared)
{
    return TBytes(8).Text4(0, id).I32(4, declared).Append(body).Text;
}

// The byte rate is worked out from the others, 8000 * 2 = 16000 for 16-bit mono; the rest is
// written as given, so a header can be made to contradict itself.
std::string Fmt(std::int32_t tag, std::int32_t channels, std::int32_t align, std::int32_t bits,
                std::uint32_t rate = 8000)
{
    const std::string body = TBytes(16)
                                 .I16(0, tag)
                                 .I16(2, channels)
                                 .I32(4, rate)
                                 .I32(8, rate * static_cast<std::uint32_t>(align))
                                 .I16(12, align)
                                 .I16(14, bits)
                                 .Text;
    return Chunk("fmt ", body, 16);
}

TEST_F(ForeignTest, RiffFormatsOutsidePcm16AreNotRecognised)
{
    // Our RIFF reader takes 16-bit PCM and narrower only; what it leaves, libsndfile may decode.
    const std::string data = Chunk("data", Words({1, 2, 3, 4}), 8);
    struct TCase {
        const char* Name;
        std::string Fmt;
        TWaveFormat Format;
    };
    // Riff is our own reader, Decoded means libsndfile took the file, and None that neither did.
    // Only a None row must fail to open, so a Decoded row still has to give a working set.
    const TCase cases[] = {
        {"pcm 16", Fmt(1, 1, 2, 16), TWaveFormat::Riff},
        {"pcm 12 in words", Fmt(1, 1, 2, 12), TWaveFormat::Riff},
        {"float", Fmt(3, 1, 4, 32), TWaveFormat::Decoded},
        {"extensible without its extension", Fmt(0xFFFE, 1, 2, 16), TWaveFormat::None},
        {"24 bit", Fmt(1, 1, 3, 24), TWaveFormat::Decoded},
        {"no channels", Fmt(1, 0, 0, 16), TWaveFormat::None},
        {"rate 0", Fmt(1, 1, 2, 16, 0), TWaveFormat::None},
        {"short fmt", Chunk("fmt ", std::string(14, '\0'), 14), TWaveFormat::None},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(FormatOf(Riff(row.Fmt + data)), row.Format);
        EXPECT_EQ(OpenBytes(Riff(row.Fmt + data)), row.Format == TWaveFormat::None ? 0 : kOpened);
    }
    EXPECT_EQ(OpenBytes(Riff(Fmt(1, 1, 2, 16))), 0) << "no data chunk";
}

TEST_F(ForeignTest, RiffChunkWalkEndsOnHostileLengths)
{
    // A length that wraps a 32-bit position back to the start, one that points past the end,
    // and one of 0xFFFFFFFF before `data`: the walk ends, never loops, never reads outside.
    const std::string data = Chunk("data", Words({5, 6}), 4);
    // Added to a position in 32 bits, this length steps backwards. After `fmt ` the chunk starts
    // at 36, and 36 + 8 + 0xFFFFFFF0 wraps to 28; as the first chunk, at 12, it leads to 4. A walk
    // that followed it could come round to the same chunk again.
    const std::string wrap = Chunk("LIST", "", 0xFFFFFFF0u);
    EXPECT_EQ(OpenBytes(Riff(Fmt(1, 1, 2, 16) + wrap + data)), 0);
    EXPECT_EQ(OpenBytes(Riff(wrap + Fmt(1, 1, 2, 16) + data)), 0);
    // For `data` itself a length of 0xFFFFFFFF is accepted and means what is present: the words 5
    // and 6, read as 2 and 3.
    EXPECT_EQ(OpenBytes(Riff(Fmt(1, 1, 2, 16) + Chunk("data", Words({5, 6}), 0xFFFFFFFFu))), kOpened);
    EXPECT_EQ(Samples(1), (std::vector<std::int16_t>{2, 3}));
    // A frame cut by the end of the file is no sample.
    EXPECT_EQ(OpenBytes(Riff(Fmt(1, 2, 4, 16) + Chunk("data", Words({5, 6, 7}), 6))), kOpened);
    // Six bytes hold one whole 4-byte frame and half of the next, so channel 2 has one sample.
    EXPECT_EQ(Descriptor(2)->GetCount(), 1);
}

TEST_F(ForeignTest, SphereCountsAndCoding)
{
    // Builds a header of exactly the 1024 bytes its second line declares, filled up with blanks,
    // so that the samples start where the reader looks for them.
    const auto sphere = [](const std::string& lines, const std::string& samples) {
        std::string head = "NIST_1A\n   1024\n" + lines + "end_head\n";
        head.resize(1024, ' ');
        return head + samples;
    };
    // The system's own SPHERE files carry 15 bits: not shifted.
    ASSERT_EQ(OpenBytes(sphere("sample_n_bytes -i 2\nsample_count -i 1000\nsample_rate -i 8000\n"
                               "sample_sig_bits -i 15\n",
                               Words({100, -100, 7}))),
              kOpened);
    EXPECT_EQ(Samples(1), (std::vector<std::int16_t>{100, -100, 7})) << "count = what is present";
    // Byte format 10 is high byte first, so the words are written that way too. With no line that
    // states 15 bits the samples are halved, 256 to 128 and -2 to -1; read in the wrong order, 256
    // would be 1.
    ASSERT_EQ(OpenBytes(sphere("sample_byte_format -s2 10\nsample_coding -s3 pcm\n", Words({256, -2}, true))),
              kOpened);
    EXPECT_EQ(Samples(1), (std::vector<std::int16_t>{128, -1}));
    // Samples of one byte and shorten-compressed ones must both be refused outright, with no
    // channel made from the raw bytes.
    EXPECT_EQ(OpenBytes(sphere("sample_n_bytes -i 1\n", Words({1, 2}))), 0);
    EXPECT_EQ(OpenBytes(sphere("sample_coding -s26 pcm,embedded-shorten-v2.00\n", Words({1, 2}))), 0);
}

TEST_F(ForeignTest, BinaryLayoutsFromTheirByteTables)
{
    // Shared by the layouts below except CSRE: -4, 0, 4 and 32767 show the sign, the zero and the
    // largest value, and whether a layout halves its samples.
    const std::string samples = Words({-4, 0, 4, 32767});
    struct TCase {
        const char* Name;
        std::string Bytes;
        TWaveFormat Format;
        double PeriodMs;
        std::vector<std::int16_t> Expected;
    };
    std::vector<TCase> cases;
    {
        // CSRE, 12 bits offset binary at 10 kHz, declaring more samples than present.
        TBytes csre(512);
        // In offset binary 2048 stands for zero, and 12 bits are brought to 15 by a factor of 8:
        // 2049 gives 8, 0 gives -2048 * 8 = -16384, and 4095 gives 2047 * 8 = 16376. The header
        // declares 100 samples where only four follow.
        csre.Text4(0, "CSRE40").I32(8, 100).I16(18, 12).I16(20, 1).F32(22, 10.0f);
        cases.push_back({"csre",
                         csre.Append(Words({2048, 2049, 0, 4095})).Text,
                         TWaveFormat::Csre,
                         0.1,
                         {0, 8, -16384, 16376}});
    }
    {
        TBytes a(28);
        a.I16(0, -1).I16(2, 2).F64(4, -0.5).I16(18, 2).F64(20, 0.05);
        // The units are stored with their length in front: a 2, then "mV". The hex escape ends
        // before the m, which is not a hex digit.
        a.Put(12, "\x02mV", 3);
        a.Append(samples);
        // The zeros that fill the file must not be taken for samples; just the four words are
        // expected.
        a.Text.resize(1024, '\0');
        cases.push_back({"layout A", a.Text, TWaveFormat::LayoutA, 0.05, {-4, 0, 4, 32767}});
    }
    {
        TBytes b(12);
        b.I16(0, 6).I16(4, 2).I16(6, 8).I32(8, 4);
        // Two channels interleaved: the second has words 1 and 3, which are 0 and 32767, read as 0
        // and 16383.
        cases.push_back({"layout B", b.Append(samples).Text, TWaveFormat::LayoutB, 0.002, {0, 16383}});
    }
    {
        // 256 words in two channels at 2 * 10^1 Hz.
        TBytes d(512);
        d.I16(10, 1).I16(22, 0).I16(116, 2).I16(120, 1).I16(122, 2).I16(124, 0x8EB8);
        std::string bytes = d.Text + samples;
        // Leaves 512 bytes after the header, which is 256 words or 128 for each channel. The
        // second channel gets 0 and 32767 from the shared samples, and the rest is zeros.
        bytes.resize(1024, '\0');
        std::vector<std::int16_t> second(128, 0);
        second[1] = 16383;
        // 2 * 10^1 Hz is 20 samples a second, so the period is 1000 / 20 = 50 ms.
        cases.push_back({"layout D", bytes, TWaveFormat::LayoutD, 50.0, second});
        TBytes none = d;
        none.I16(10, 0).I16(22, 256); // the high word must be positive
        cases.push_back(
            {"layout D without high word", none.Text + std::string(512, '\0'), TWaveFormat::None, 0.0, {}});
    }
    {
        TBytes e(20);
        // The first field is the rate: 4000 Hz gives the period of 0.25 ms.
        e.I32(0, 4000).I32(4, 1000).I32(16, 0xABCD);
        cases.push_back({"layout E", e.Append(samples).Text, TWaveFormat::LayoutE, 0.25, {-2, 0, 2, 16383}});
    }
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(FormatOf(row.Bytes), row.Format);
        if (row.Format == TWaveFormat::None) {
            EXPECT_EQ(OpenBytes(row.Bytes), 0);
            continue;
        }
        ASSERT_EQ(OpenBytes(row.Bytes), kOpened);
        EXPECT_NEAR(Descriptor(1)->SamplePeriodMs(), row.PeriodMs, 1e-12);
        // Looks at the last channel, so for the two-channel layouts B and D the expected values
        // are those of channel 2.
        EXPECT_EQ(Samples(Set->GetChannelCount()), row.Expected);
    }
    // Index 1 is the layout A row, so a case added before it would move this check to another
    // layout.
    ASSERT_EQ(OpenBytes(cases[1].Bytes), kOpened);
    EXPECT_EQ(Descriptor(1)->UnitsText(), "mV");
    EXPECT_DOUBLE_EQ(Descriptor(1)->RangeValue(), 4.0);
}

/// Big-endian 32-bit fields of layout C.
void PutB32(std::string& bytes, std::size_t at, std::int32_t value)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4, '\0');
    // Made unsigned so that a negative count keeps its two's complement bytes: -1 is written as FF
    // FF FF FF.
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}

/// Layout C with the named records, the chosen one's block bytes, and blocks of (count, samples).
std::string LayoutC(const std::vector<std::string>& names, std::int32_t blockBytes,
                    const std::vector<std::pair<std::int32_t, std::vector<std::int16_t>>>& blocks,
                    std::int32_t declaredRecords = -1)
{
    // By default the header states as many records as there are names; a different number also
    // moves the start of the blocks, which follow the records.
    const auto records = declaredRecords >= 0 ? declaredRecords : static_cast<std::int32_t>(names.size());
    std::string bytes(36 + 116 * names.size(), '\0');
    PutB32(bytes, 0, 0x3C6AA659);
    // Times are counted in ticks of 10 microseconds: the start of 100 is 1 ms, and the period of
    // 25 set below is 0.25 ms.
    PutB32(bytes, 12, 10);  // tick
    PutB32(bytes, 16, 100); // start 1 ms
    PutB32(bytes, 24, records);
    PutB32(bytes, 28, 36 + 116 * records);
    for (std::size_t r = 0; r < names.size(); ++r) {
        const std::size_t at = 36 + 116 * r;
        // Replaces as many bytes as the name has, so the record keeps its size. The name must fit
        // in 24 bytes, where the next field begins.
        bytes.replace(at, names[r].size(), names[r]);
        PutB32(bytes, at + 24, 50); // start + 0.5 ms
        PutB32(bytes, at + 28, 25); // period 0.25 ms
        PutB32(bytes, at + 32, blockBytes);
    }
    bytes.resize(36 + 116 * static_cast<std::size_t>(records), '\0');
    for (const auto& [count, samples] : blocks) {
        // At least 8 bytes, so that the count and the gap before the samples fit even when the
        // header says the block size is 0.
        std::string block(static_cast<std::size_t>(std::max(blockBytes, 8)), '\0');
        PutB32(block, 0, count);
        const std::string words = Words(std::span<const std::int16_t>(samples), true);
        // Samples start at byte 8 and are cut to what the block can hold, so its size never
        // changes: a block of 24 bytes has room for 8 samples, and a shorter list leaves zeros
        // behind it.
        block.replace(8, std::min(words.size(), block.size() - 8), words.substr(0, block.size() - 8));
        bytes += block;
    }
    return bytes;
}

TEST_F(ForeignTest, LayoutCReadsTheAcousticChannelBlockByBlock)
{
    const std::vector<std::pair<std::int32_t, std::vector<std::int16_t>>> blocks = {
        {3, {100, 200, 300}}, {-1, {400, 500, 600}}, {99, {2, 4, 6, 8, 10, 12, 14, 16}}};
    const std::string file = LayoutC({" mic", "acoustic 1\0x", "acoustic2"}, 24, blocks);
    EXPECT_EQ(FormatOf(file), TWaveFormat::LayoutC);
    ASSERT_EQ(OpenBytes(file), kOpened);
    ASSERT_EQ(Set->GetChannelCount(), 1);
    EXPECT_DOUBLE_EQ(Descriptor(1)->SamplePeriodMs(), 0.25);
    // The file's start and the channel's own are added: 100 + 50 ticks of 10 microseconds are 1.5
    // ms.
    EXPECT_DOUBLE_EQ(Descriptor(1)->StartTimeMs(), 1.5);
    // A negative count repeats the previous one; 99 is cut to the 8 samples a block holds.
    EXPECT_EQ(Samples(1), (std::vector<std::int16_t>{50, 100, 150, 200, 250, 300, 1, 2, 3, 4, 5, 6, 7, 8}));

    EXPECT_EQ(OpenBytes(LayoutC({"acoustic"}, 0, blocks)), 0) << "block size 0";
    EXPECT_EQ(OpenBytes(LayoutC({"microphone"}, 24, blocks)), 0) << "no acoustic channel";
    // Records past the 4096 bytes read are not searched.
    std::vector<std::string> many(40, "egg");
    // With 40 records in front, this one starts at 36 + 116 * 40 = 4676, past the part that is
    // searched. The copy put in front of them below starts at 36 and is found.
    many.push_back("acoustic");
    EXPECT_EQ(OpenBytes(LayoutC(many, 24, blocks)), 0);
    many.insert(many.begin(), "acoustic");
    EXPECT_EQ(OpenBytes(LayoutC(many, 24, blocks)), kOpened);
    // The three blocks give 3 + 3 + 8 samples, so the extra records did not shift the place where
    // the blocks are read.
    EXPECT_EQ(Samples(1).size(), 14u);
}

TEST_F(ForeignTest, LayoutsRefuseNonFinitePeriodsAndRanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto layoutA = [](double scale, double period) {
        TBytes a(28);
        a.I16(0, -1).I16(2, 1).F64(4, scale).I16(18, 2).F64(20, period);
        a.Text.resize(1024, '\0');
        return a.Text;
    };
    const auto csre = [](float rate) {
        TBytes c(512);
        c.Text4(0, "CSRE40").I32(8, 2).I16(18, 16).F32(22, rate);
        return c.Append(Words({1, 2})).Text;
    };
    const auto layoutD = [](std::int32_t exponent) {
        TBytes d(512);
        d.I16(10, 1).I16(22, 0).I16(116, 1).I16(120, exponent).I16(122, 2).I16(124, 0x8300);
        std::string bytes = d.Text + std::string(512, '\0');
        bytes.resize(1024, '\0');
        return bytes;
    };
    // The same builders must first be accepted with ordinary values; otherwise a refusal below
    // could come from some other field and prove nothing about the period or the scale.
    ASSERT_EQ(FormatOf(layoutA(-1.0, 0.1)), TWaveFormat::LayoutA);
    ASSERT_EQ(FormatOf(csre(8.0f)), TWaveFormat::Csre);
    ASSERT_EQ(FormatOf(layoutD(3)), TWaveFormat::LayoutD);
    // NaN needs rows of its own because it compares false with everything, so a test such as
    // `period <= 0` would let it pass. An exponent of 400 is beyond the range of a double, about
    // 10^308, so the rate overflows to infinity.
    const std::string hostile[] = {layoutA(-1.0, 0.0),
                                   layoutA(-1.0, nan),
                                   layoutA(-1.0, inf),
                                   layoutA(1.0, 0.1),
                                   layoutA(nan, 0.1),
                                   csre(0.0f),
                                   csre(-8.0f),
                                   csre(static_cast<float>(nan)),
                                   csre(std::numeric_limits<float>::infinity()),
                                   layoutD(400)};
    for (std::size_t i = 0; i < std::size(hostile); ++i) {
        // The rows have no names, so a failure is reported by its index in the list above.
        SCOPED_TRACE(i);
        EXPECT_EQ(OpenBytes(hostile[i]), 0);
    }
}

} // namespace
} // namespace vk27
