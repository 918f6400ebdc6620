/*
 * Checks the text header of wave files in both directions. Reading goes in two steps:
 * ParseAsciiHeader turns the bytes into a TAsciiHeader, and ResolveChannel combines that with the
 * file size into one channel's start, stride, count and shifts, or refuses the channel. Writing
 * builds a padded binary block or plain header lines from a THeaderWriteGroup, and most writer
 * tests parse the result again. The last test covers the extension rules used for linked files.
 */
#include "wavefile/WFileHdr.h"

#include "tests/wavefile/WaveBytes.h"
#include "text/PathName.h"

#include <gtest/gtest.h>
#include <string>

namespace vk27 {
namespace {

using test::Bytes;
using test::WaveBlock;

// A failed parse is reported but does not stop the test; the header is then returned as the parser
// left it.
TAsciiHeader Parse(const std::string& bytes)
{
    TAsciiHeader header;
    EXPECT_TRUE(ParseAsciiHeader(Bytes(bytes), header));
    return header;
}

/// Channel c of a header on a file of fileBytes; Count -1 when the channel is not provided.
TChannelLayout Resolve(const std::string& bytes, std::int32_t channel, std::int64_t fileBytes)
{
    // The -1 keeps a refused channel apart from one that is provided but has no samples, whose
    // Count is 0.
    TChannelLayout layout;
    if (!ResolveChannel(Parse(bytes), channel, fileBytes, layout))
        layout.Count = -1;
    return layout;
}

TEST(WFileHdr, RunningValuesCarryOverChannelBlocks)
{
    // A value holds from its line onward until replaced. Range 5 from block 1 therefore reaches
    // channels 2 and 3, the name egg reaches channel 3, and the offset given in block 3 does not
    // go back to channel 2. Units stated before the first CH apply to all.
    const std::string block = WaveBlock({"NCHAN=3", "sample_ms=0.5", "units_name=Pa", "CH=1", "range=5",
                                         "CHname=mic", "CH=2", "CHname=egg", "CH=3", "offset=1.25"});
    const TAsciiHeader header = Parse(block);
    EXPECT_EQ(header.Channels[0].Range, 5.0);
    EXPECT_EQ(header.Channels[1].Range, 5.0);
    EXPECT_EQ(header.Channels[0].Name, "mic");
    EXPECT_EQ(header.Channels[1].Name, "egg");
    EXPECT_EQ(header.Channels[2].Name, "egg");
    EXPECT_EQ(header.Channels[2].Offset, 1.25);
    EXPECT_EQ(header.Channels[1].Offset, 0.0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(header.Channels[c].Units, "Pa");
        // Without OCHAN and DCHAN lines, a channel starts at its own number and steps by the
        // number of channels.
        EXPECT_EQ(header.Channels[c].OChan, c + 1);
        EXPECT_EQ(header.Channels[c].DChan, 3);
    }
}

TEST(WFileHdr, HeaderWithoutChannelBlocksGivesEveryChannelTheSameCalibration)
{
    const TAsciiHeader header = Parse(WaveBlock({"NCHAN=2", "range=2.5", "CHname=x"}));
    EXPECT_EQ(header.Channels[1].Range, 2.5);
    EXPECT_EQ(header.Channels[1].Name, "x");
    EXPECT_EQ(header.Channels[1].OChan, 2);
    EXPECT_EQ(header.Channels[1].DChan, 2);
}

TEST(WFileHdr, SeveralRatesInOneScan)
{
    // Word 0 is a fast channel's every word, word 1.. the others: DCHAN 1 has four samples a scan.
    const std::string block =
        WaveBlock({"NCHAN=2", "NSCAN=4", "sample_ms=1.0", "CH=1", "DCHAN=1", "CH=2", "OCHAN=4", "DCHAN=4"});
    // Forty words after the header make ten scans of four.
    const std::int64_t fileBytes = 1024 + 2 * 40;
    const TChannelLayout fast = Resolve(block, 1, fileBytes);
    const TChannelLayout slow = Resolve(block, 2, fileBytes);
    // The sample period is that of a whole scan, scaled by DCHAN / NSCAN: 1.0 ms * 1 / 4 is 0.25
    // ms for the fast channel, and 4 / 4 leaves the slow one at 1.0 ms.
    EXPECT_DOUBLE_EQ(fast.SamplePeriodMs, 0.25);
    EXPECT_DOUBLE_EQ(slow.SamplePeriodMs, 1.0);
    EXPECT_EQ(fast.Count, 40);
    EXPECT_EQ(slow.Count, 10);
    // OCHAN counts from 1, so OCHAN=4 skips three words, or 6 bytes.
    EXPECT_EQ(slow.DataStart, 1024 + 6);
    EXPECT_EQ(slow.StrideWords, 4);
}

TEST(WFileHdr, CountFromFileSizeAndClampedToIt)
{
    // With no NSAMP the size decides: 2000 bytes are 1000 words, 500 for each channel.
    EXPECT_EQ(Resolve(WaveBlock({"NCHAN=2"}), 2, 1024 + 2000).Count, 500);
    // A recorder that died: the header announces more than the file holds.
    EXPECT_EQ(Resolve(WaveBlock({"NCHAN=2", "NSAMP=2147483647"}), 1, 1024 + 2001).Count, 500);
    // NSAMP counts samples per channel. When the file holds more than announced, the announced
    // number stands.
    EXPECT_EQ(Resolve(WaveBlock({"NCHAN=2", "NSAMP=100"}), 1, 1024 + 2000).Count, 100);
    // Channel 2 of an odd word count has one sample fewer than channel 1.
    EXPECT_EQ(Resolve(WaveBlock({"NCHAN=2", "NSAMP=9"}), 1, 1024 + 2 * 5).Count, 3);
    EXPECT_EQ(Resolve(WaveBlock({"NCHAN=2", "NSAMP=9"}), 2, 1024 + 2 * 5).Count, 2);
}

TEST(WFileHdr, StopTimeFromCountWhenNotAfterStart)
{
    const TChannelLayout layout =
        Resolve(WaveBlock({"sample_ms=0.5", "start_ms=10", "stop_ms=3"}), 1, 1024 + 200);
    // A stop of 3 lies before the start of 10, so it is replaced by the time of the last sample:
    // 200 bytes hold 100 samples, and 99 * 0.5 + 10 is 59.5. In the next check 70 lies after the
    // start and is kept, although the data ends at 49.5.
    EXPECT_DOUBLE_EQ(layout.StopMs, 99 * 0.5 + 10);
    EXPECT_DOUBLE_EQ(Resolve(WaveBlock({"sample_ms=0.5", "stop_ms=70"}), 1, 1024 + 200).StopMs, 70.0);
}

TEST(WFileHdr, ResolutionShifts)
{
    struct TRes {
        const char* Entry;
        std::int32_t Right, Left;
    };
    // The shifts bring samples to 15 bits: 12 bits go left by 3 and 1 bit by 14. Anything above 15
    // goes right by one only, so 40 does not produce a shift of 25, and zero or negative values
    // mean no shift.
    const TRes rows[] = {{"RES=16", 1, 0}, {"RES=15", 0, 0}, {"RES=12", 0, 3}, {"RES=0", 0, 0},
                         {"RES=-3", 0, 0}, {"RES=40", 1, 0}, {"RES=1", 0, 14}};
    for (const TRes& row : rows) {
        SCOPED_TRACE(row.Entry);
        const TChannelLayout layout = Resolve(WaveBlock({row.Entry}), 1, 1100);
        EXPECT_EQ(layout.RightShift, row.Right);
        EXPECT_EQ(layout.LeftShift, row.Left);
    }
}

TEST(WFileHdr, SamplePeriodSources)
{
    struct TPeriod {
        std::initializer_list<std::string> Entries;
        double PeriodMs;
    };
    // A period of 0.0 stands for unknown. A sample_ms of 0 leaves the choice to the rate, but a
    // first sample_Hz of 0 still counts as the first, so the 1000 after it is ignored.
    const TPeriod rows[] = {
        {{"sample_Hz=2000", "sample_ms=0.25"}, 0.25}, // sample_ms wins wherever it stands
        {{"sample_Hz=4000", "sample_Hz=1000"}, 0.25}, // the first rate counts
        {{"sample_rate -i 16000"}, 0.0625},
        {{"sample_ms=0", "sample_Hz=500"}, 2.0},
        {{"sample_ms=-1"}, 0.0},
        {{"sample_Hz=0"}, 0.0},
        {{"sample_Hz=0", "sample_Hz=1000"}, 0.0},
        {{}, 0.0},
    };
    for (const TPeriod& row : rows) {
        const TAsciiHeader header = Parse(WaveBlock(row.Entries));
        EXPECT_DOUBLE_EQ(header.SamplePeriodMs, row.PeriodMs) << testing::PrintToString(row.Entries.size());
        // With a single channel the scan is one word long, so the channel's period equals the
        // header's.
        EXPECT_DOUBLE_EQ(ChannelPeriodMs(header, 1), row.PeriodMs);
    }
}

TEST(WFileHdr, ByteOrderLineMustBeExact)
{
    EXPECT_TRUE(Parse(WaveBlock({"byte_order=10"})).BigEndian);
    EXPECT_TRUE(Parse(WaveBlock({"sample_byte_format -s2 10"})).BigEndian);
    // A trailing or leading blank is enough to make the line unknown, and the data is then taken
    // as low byte first.
    EXPECT_FALSE(Parse(WaveBlock({"byte_order=10 "})).BigEndian);
    EXPECT_FALSE(Parse(WaveBlock({" byte_order=10"})).BigEndian);
    EXPECT_FALSE(Parse(WaveBlock({"sample_byte_format -s2 01"})).BigEndian);
}

TEST(WFileHdr, KeysStartInTheFirstColumn)
{
    // Neither NCHAN line matches its key, so the count stays at its default of 1. Blanks after the
    // equals sign belong to the value.
    const TAsciiHeader header = Parse(WaveBlock({" NCHAN=4", "NCHAN =3", "units_name= mV"}));
    EXPECT_EQ(header.NChan, 1);
    EXPECT_EQ(header.Channels[0].Units, " mV");
}

TEST(WFileHdr, SphereKeysInTheSameLoop)
{
    // These keys carry their type between name and value. The end_head line closes the header, so
    // the NCHAN=5 behind it does not override the count of 2.
    const TAsciiHeader header = Parse(WaveBlock(
        {"channel_count -i 2", "sample_count -i 300", "sample_sig_bits -i 16", "end_head", "NCHAN=5"}));
    EXPECT_EQ(header.NChan, 2);
    EXPECT_EQ(header.NSamp, 300);
    EXPECT_EQ(header.Res, 16);
}

TEST(WFileHdr, StandAloneHeaderText)
{
    // The range=9 after the end line must not be read; otherwise it would replace the 4 of channel
    // 2.
    const std::string text = "QMRA92Hdr\r\nNCHAN=2\r\nRES=12\r\nsample_ms=0.1\r\nCH=1\r\nunits_name=l/s\r\n"
                             "range=2\r\nCH=2\r\nrange=4\r\nend_QMRA92Hdr\r\nrange=9\r\n";
    const TAsciiHeader header = Parse(text);
    EXPECT_EQ(header.Form, THeaderForm::StandAlone);
    EXPECT_EQ(header.NChan, 2);
    EXPECT_EQ(header.Res, 12);
    EXPECT_EQ(header.Channels[0].Units, "l/s");
    EXPECT_EQ(header.Channels[1].Units, "l/s");
    EXPECT_EQ(header.Channels[0].Range, 2.0);
    EXPECT_EQ(header.Channels[1].Range, 4.0);
    // A stand-alone header is never read for samples.
    TChannelLayout layout;
    // Refused although the size given is ample, so the form of the header decides here and not the
    // amount of data.
    EXPECT_FALSE(ResolveChannel(header, 1, 1 << 20, layout));
}

TEST(WFileHdr, Signatures)
{
    TAsciiHeader header;
    EXPECT_FALSE(ParseAsciiHeader(Bytes(std::string("QMRA92")), header));
    // The length is passed because the literal contains a zero byte, which belongs to the
    // signature: six letters without it are not enough, and another letter before it spoils the
    // match.
    EXPECT_FALSE(ParseAsciiHeader(Bytes(std::string("QMRA92X\0", 8)), header));
    EXPECT_FALSE(ParseAsciiHeader(Bytes(std::string("RIFF....WAVE")), header));
    EXPECT_FALSE(ParseAsciiHeader({}, header));
    // The failed attempts above share one header object and must leave its form unset.
    EXPECT_EQ(header.Form, THeaderForm::None);
    EXPECT_TRUE(ParseAsciiHeader(Bytes(std::string("QMRA92\0", 7)), header));
}

TEST(WFileHdr, TextPastTheFirst4096BytesIsNotRead)
{
    std::string block = WaveBlock({}, 4096);
    const std::string filler = std::string("CHname=") + std::string(200, 'x');
    // Skips the seven signature bytes.
    std::size_t pos = 7;
    // Each line takes 207 characters plus the byte that separates it from the next. Nineteen of
    // them fit, which leaves pos at 3959.
    while (pos + filler.size() + 1 < 4090) {
        block.replace(pos, filler.size(), filler);
        pos += filler.size() + 1;
    }
    // The rest is filled without a terminator, so the text runs right up to byte 4096 and the
    // NCHAN=7 line begins just behind it.
    block.replace(pos, 4096 - pos, std::string(4096 - pos, 'a'));
    block += std::string("NCHAN=7\0", 8);
    EXPECT_EQ(Parse(block).NChan, 1);
}

TEST(WFileHdr, LongLinesKeep255Characters)
{
    const TAsciiHeader header = Parse(WaveBlock({std::string("CHname=") + std::string(300, 'n'), "NCHAN=2"}));
    // The limit covers the key as well, so 7 of the 255 characters go to CHname= and 248 remain.
    // The cut-off tail is dropped rather than parsed as a new line, and NCHAN=2 is still found.
    EXPECT_EQ(header.Channels[0].Name.size(), 255u - 7u);
    EXPECT_EQ(header.NChan, 2);
}

TEST(WFileHdr, ThirtyTwoChannelEntries)
{
    const TAsciiHeader header = Parse(WaveBlock({"NCHAN=32", "CH=31", "range=3", "CH=32", "range=7"}));
    EXPECT_EQ(header.Channels[30].Range, 3.0);
    // Channel 32 uses the last entry of the table, index 31.
    EXPECT_EQ(header.Channels[31].Range, 7.0);
    EXPECT_EQ(header.Channels[31].OChan, 32);
}

TEST(WFileHdr, OutOfRangeChannelBlockStoresNothing)
{
    const TAsciiHeader header =
        Parse(WaveBlock({"NCHAN=2", "CH=1", "range=5", "CH=99", "range=8", "CHname=bad", "OCHAN=7", "CH=2",
                         "CH=0", "range=9", "CH=-4"}));
    EXPECT_EQ(header.Channels[0].Range, 5.0);
    EXPECT_EQ(header.Channels[1].Range, 5.0);
    EXPECT_EQ(header.Channels[1].Name, "");
    EXPECT_EQ(header.Channels[1].OChan, 2);
    // Entries that no block reached keep the default range of 20.
    for (std::size_t c = 2; c < header.Channels.size(); ++c)
        EXPECT_EQ(header.Channels[c].Range, 20.0);
}

// Entries refers to strings it does not own. The parameter generator copies these structs, which
// works only because the table they come from has static storage.
struct THostile {
    const char* Name;
    std::initializer_list<std::string> Entries;
    std::int32_t Channel;
    std::int64_t FileBytes;
};

// The sizes leave plenty of data behind the 1024-byte header, so a refusal is due to the entries
// and not to an empty file. In beyond_table the header does announce 40 channels, but the table
// ends at 32.
const THostile kHostile[] = {
    {"dchan_zero", {"NCHAN=2", "CH=2", "DCHAN=0"}, 2, 2048},
    {"dchan_negative", {"CH=1", "DCHAN=-3"}, 1, 2048},
    {"dchan_above_nscan", {"NCHAN=2", "CH=1", "DCHAN=3"}, 1, 2048},
    {"ochan_zero", {"NCHAN=2", "CH=1", "OCHAN=0"}, 1, 2048},
    {"ochan_above_nscan", {"NCHAN=2", "CH=2", "OCHAN=3"}, 2, 2048},
    {"nchan_zero", {"NCHAN=0"}, 1, 2048},
    {"nchan_negative", {"NCHAN=-5"}, 1, 2048},
    {"nscan_zero", {"NSCAN=0", "NCHAN=0"}, 1, 2048},
    {"nscan_negative", {"NSCAN=-2"}, 1, 2048},
    {"hdr_negative", {"HDR=-2"}, 1, 2048},
    {"hdr_past_eof", {"HDR=1000000"}, 1, 2048},
    {"beyond_nchan", {"NCHAN=2"}, 3, 2048},
    {"beyond_table", {"NCHAN=40"}, 33, 1 << 20},
    {"compressed", {"nframe_compress=4"}, 1, 2048},
};

class HostileHeader : public testing::TestWithParam<THostile> {};

TEST_P(HostileHeader, ChannelIsNotProvided)
{
    EXPECT_EQ(Resolve(WaveBlock(GetParam().Entries), GetParam().Channel, GetParam().FileBytes).Count, -1);
}

// The row name becomes part of the test name, so it must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(WFileHdr, HostileHeader, testing::ValuesIn(kHostile),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(WFileHdr, HeaderBlockOfOtherSize)
{
    const std::string block = WaveBlock({"HDR=511", "NCHAN=1"}, 512);
    const TChannelLayout layout = Resolve(block, 1, 512 + 20);
    EXPECT_EQ(layout.DataStart, 512); // rounded up to a whole word
    EXPECT_EQ(layout.Count, 10);
    // A file that ends with its header still provides the channel, just with no samples; only a
    // start beyond the end is refused.
    EXPECT_EQ(Resolve(block, 1, 512).Count, 0);
}

THeaderWriteGroup TwoChannels()
{
    THeaderWriteGroup group;
    group.SampleCount = 1234;
    // This period, 0.04535147..., has no short decimal form, so the tests below show how many
    // digits each kind of header keeps.
    group.SamplePeriodMs = 1000.0 / 22050.0;
    group.StartMs = 12.5;
    group.Preset = "voc";
    group.Channels = {{"mic", "Pa", 5.0, 0.0}, {"", "l/s", 2.5, -0.75}};
    return group;
}

TEST(WFileHdrWriter, WaveHeaderReadsBack)
{
    std::vector<std::uint8_t> block;
    // The result is the number of channels placed. Both fit here, and the true argument asks for
    // the link line anyway; with false it appears only when channels are left over.
    ASSERT_EQ(BuildWaveHeader(TwoChannels(), 0, ".wav.2", true, block), 2);
    ASSERT_EQ(block.size(), 1024u);
    EXPECT_EQ(block.back(), 26);
    TAsciiHeader header;
    ASSERT_TRUE(ParseAsciiHeader(block, header));
    EXPECT_EQ(header.Form, THeaderForm::Wave);
    EXPECT_EQ(header.NSamp, 1234);
    EXPECT_EQ(header.NChan, 2);
    EXPECT_EQ(header.Res, 15);
    EXPECT_EQ(header.Preset, "voc");
    EXPECT_EQ(header.LinkExt, ".wav.2");
    EXPECT_NEAR(header.SamplePeriodMs, 1000.0 / 22050.0, 1e-9);
    EXPECT_DOUBLE_EQ(header.StartMs, 12.5);
    // The last of 1234 samples lies 1233 periods after the start. The tolerance allows for the
    // limited digits of the text.
    EXPECT_NEAR(header.StopMs, 1233 * 1000.0 / 22050.0 + 12.5, 1e-6);
    EXPECT_EQ(header.Channels[0].Name, "mic");
    EXPECT_EQ(header.Channels[0].Units, "Pa");
    EXPECT_EQ(header.Channels[0].Range, 5.0);
    // A channel without a name must not inherit the previous channel's.
    EXPECT_EQ(header.Channels[1].Name, "mic");
    EXPECT_EQ(header.Channels[1].Units, "l/s");
    EXPECT_EQ(header.Channels[1].Offset, -0.75);
}

TEST(WFileHdrWriter, SingleChannelHasNoChannelCountOrBlocks)
{
    THeaderWriteGroup group = TwoChannels();
    group.Channels.resize(1);
    group.Preset.clear();
    std::vector<std::uint8_t> block;
    ASSERT_EQ(BuildWaveHeader(group, 0, "", false, block), 1);
    const std::string text(block.begin(), block.end());
    EXPECT_EQ(text.find("NCHAN="), std::string::npos);
    // A CHname= line does not contain this text, so the search finds channel blocks only.
    EXPECT_EQ(text.find("CH="), std::string::npos);
    EXPECT_EQ(text.find("preset="), std::string::npos);
    EXPECT_EQ(text.find("link_ext="), std::string::npos);
    // The remaining channel has an offset of 0, for which no line is written.
    EXPECT_EQ(text.find("offset="), std::string::npos);
    EXPECT_EQ(text.rfind("QMRA92\0NSAMP=1234\0RES=15\0sample_ms=0.045351474\0start_ms=12.500000\0", 0), 0u);
}

TEST(WFileHdrWriter, TenChannelsShareOneHeader)
{
    THeaderWriteGroup group;
    group.SampleCount = 10;
    group.SamplePeriodMs = 0.05;
    for (int i = 0; i < 10; ++i)
        group.Channels.push_back({std::string("c") + std::to_string(i + 1), "Volts", 20.0, 0.0});
    std::vector<std::uint8_t> block;
    ASSERT_EQ(BuildWaveHeader(group, 0, "", false, block), 10);
    const std::string text(block.begin(), block.end());
    // The zero bytes on both sides make the match exact, so CH=1 is not found inside CH=10. The
    // length 4 is needed because the literal begins with one.
    for (int i = 1; i <= 10; ++i)
        EXPECT_NE(text.find(std::string("\0CH=", 4) + std::to_string(i) + '\0'), std::string::npos) << i;
    TAsciiHeader header;
    ASSERT_TRUE(ParseAsciiHeader(block, header));
    EXPECT_EQ(header.Channels[9].Name, "c10");
}

/// 32 channels whose entries cannot all fit in 1024 bytes.
THeaderWriteGroup WideGroup(std::size_t nameLength)
{
    // The name length sets the size of the header. With 30 characters the CHname lines alone take
    // 32 * 38 = 1216 bytes, too many for 1024 but not for 4096; with 200 they take 32 * 208 = 6656
    // and exceed both.
    THeaderWriteGroup group;
    group.SampleCount = 1000;
    group.SamplePeriodMs = 0.05;
    for (int i = 0; i < 32; ++i) {
        std::string name = std::string("channel ") + std::to_string(i + 1) + ' ';
        // The names differ only in their number, and the longest, for channel 32, needs 11
        // characters; a shorter nameLength would cut into it.
        name.resize(nameLength, 'x');
        // Halves and whole numbers survive the decimal text unchanged, which allows the exact
        // comparisons after reading back.
        group.Channels.push_back({name, "mV", 1.0 + i, 0.5 * i});
    }
    return group;
}

TEST(WFileHdrWriter, EntriesAreNeverCutTheBlockGrows)
{
    const THeaderWriteGroup group = WideGroup(30);
    std::vector<std::uint8_t> block;
    ASSERT_EQ(BuildWaveHeader(group, 0, ".w2", false, block), 32);
    EXPECT_GT(block.size(), 1024u);
    EXPECT_LE(block.size(), 4096u);
    EXPECT_EQ(block.size() % 1024, 0u);
    EXPECT_EQ(block.back(), 26);
    TAsciiHeader header;
    ASSERT_TRUE(ParseAsciiHeader(block, header));
    EXPECT_EQ(header.HeaderBytes, static_cast<std::int64_t>(block.size()));
    // The extension was offered but not used, since all the channels fit into this one block.
    EXPECT_TRUE(header.LinkExt.empty());
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(header.Channels[i].Name, group.Channels[i].Name);
        EXPECT_EQ(header.Channels[i].Range, group.Channels[i].Range);
        EXPECT_EQ(header.Channels[i].Offset, group.Channels[i].Offset);
    }
    // The reader honours the size it names.
    TChannelLayout layout;
    // Ten scans of 32 words follow the header. Channel 32 begins after 31 words, 62 bytes into the
    // data.
    ASSERT_TRUE(ResolveChannel(header, 32, static_cast<std::int64_t>(block.size()) + 64 * 10, layout));
    EXPECT_EQ(layout.DataStart, static_cast<std::int64_t>(block.size()) + 62);
    EXPECT_EQ(layout.Count, 10);
}

TEST(WFileHdrWriter, BeyondTheLargestBlockTheGroupChains)
{
    const THeaderWriteGroup group = WideGroup(200);
    std::vector<std::uint8_t> block;
    std::int32_t first = 0;
    std::int32_t files = 0;
    while (first < 32) {
        const std::int32_t placed = BuildWaveHeader(group, first, ".next", false, block);
        // Without progress the loop would never end, so a result of 0 stops the test here.
        ASSERT_GT(placed, 0);
        TAsciiHeader header;
        ASSERT_TRUE(ParseAsciiHeader(block, header));
        // Each header but the last names the next file, and the last one must not, or a reader
        // would go on looking.
        EXPECT_EQ(header.LinkExt, first + placed < 32 ? ".next" : "");
        for (std::int32_t i = 0; i < placed; ++i)
            EXPECT_EQ(header.Channels[i].Name, group.Channels[first + i].Name);
        first += placed;
        ++files;
    }
    EXPECT_GT(files, 1);
    // Without an extension for the rest there is nowhere to go.
    EXPECT_EQ(BuildWaveHeader(group, 0, "", false, block), 0);
}

TEST(WFileHdrWriter, RewriteKeepsTheBlockSize)
{
    const THeaderWriteGroup group = WideGroup(30);
    std::vector<std::uint8_t> first;
    ASSERT_EQ(BuildWaveHeader(group, 0, "", false, first), 32);
    THeaderWriteGroup shorter = group;
    shorter.SampleCount = 7;
    std::vector<std::uint8_t> again;
    // The last argument fixes the block size. The samples follow directly behind the header, so a
    // header rewritten in place may neither grow nor shrink.
    ASSERT_EQ(BuildWaveHeader(shorter, 0, "", false, again, static_cast<std::int64_t>(first.size())), 32);
    EXPECT_EQ(again.size(), first.size());
    // 1024 bytes are too few for these entries, and with the size fixed the writer places nothing
    // instead of growing the block.
    EXPECT_EQ(BuildWaveHeader(shorter, 0, "", false, again, 1024), 0);
}

TEST(WFileHdrWriter, HeaderText)
{
    const std::vector<std::string> lines = BuildHeaderText(TwoChannels());
    // The text form leaves out the names, sample count and times, gives the period six decimals
    // instead of nine, and writes an offset even when it is 0.
    const std::vector<std::string> expected = {
        "QMRA92Hdr", "NCHAN=2",        "RES=15",         "sample_ms=0.045351",
        "CH=1",      "units_name=Pa",  "range=5.000000", "offset=0.000000",
        "CH=2",      "units_name=l/s", "range=2.500000", "offset=-0.750000"};
    EXPECT_EQ(lines, expected);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    const TAsciiHeader header = Parse(text);
    EXPECT_EQ(header.Form, THeaderForm::StandAlone);
    EXPECT_EQ(header.Channels[1].Offset, -0.75);
}

TEST(WFileHdr, Extensions)
{
    EXPECT_TRUE(IsSafeExtension(".wav.2"));
    EXPECT_TRUE(IsSafeExtension(".egg"));
    // An extension must start with a dot and have something after it. Slashes, backslashes and
    // double dots are refused, so a link stays in the directory of the file that names it.
    for (const std::string_view bad : {"", ".", "wav", "./x", ".a/b", "../../etc/passwd", ".a..b", ".a\\b"})
        EXPECT_FALSE(IsSafeExtension(bad)) << bad;
    // The explicit length keeps the zero byte inside the view; a plain literal would end at .a and
    // be accepted.
    EXPECT_FALSE(IsSafeExtension(std::string_view(".a\0b", 4)));
    EXPECT_EQ(WithExtension("dir/a.wav", ".wav.2"), "dir/a.wav.2");
    // Only the part from the last dot is replaced, so .2 goes and the .wav before it stays. In the
    // next line the dot belongs to the directory, so the extension is simply added.
    EXPECT_EQ(WithExtension("dir/a.wav.2", ".wav.3"), "dir/a.wav.wav.3");
    EXPECT_EQ(WithExtension("d.x/a", ".b"), "d.x/a.b");
}

} // namespace
} // namespace vk27
