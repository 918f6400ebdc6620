/*
 * Checks wave reading from raw bytes up to a filled set of channels: picking one channel out of
 * interleaved data, buffering, links between files, header templates and synthesis scripts. The
 * tests mostly build files in memory from a text header block followed by 16-bit words. They then
 * either read one channel through TGetWave, calling ReadHeader before any samples are pulled, or
 * go through ReadWaveFile, OpenWaveByName and AddWaveByName, which add channels to a fake set. The
 * status bits, the set's contents and the count of opened streams show what happened.
 */
#include "wavefile/GetWave.h"

#include "filters/HPF.h"
#include "tests/wavefile/FakeSet.h"
#include "tests/wavefile/WaveBytes.h"
#include "wave/WavePipe.h"
#include "wavefile/WaveSynth.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::PullAll;
using test::Ramp;
using test::TCollectReceiver;
using test::TFakeSet;
using test::WaveBlock;
using test::Words;

/// Memory files and a template table of their own for each test.
class GetWaveTest : public testing::Test {
protected:
    // Opens name on a stream of its own and reads the header for one 1-based channel. expected is
    // the answer wanted from ReadHeader: 1 for a readable channel, 2 for a stand-alone header. A
    // wrong answer fails the test, but the reader is still returned.
    TRef<TGetWave> Reader(const std::string& name, std::int32_t channel, std::int32_t expected = 1)
    {
        TRef<TGetWave> reader(New<TGetWave>(Files.Open(name), name, &Templates));
        EXPECT_EQ(reader->ReadHeader(channel), expected);
        return reader;
    }

    // The static_cast checks nothing at run time, so pass only pipes whose descriptor really is a
    // TWaveDescriptorC. The new_plot tests stay with the IWaveDescriptorC interface instead.
    TRef<TWaveDescriptorC> Descriptor(IWavePipe& pipe)
    {
        TRef<IWaveDescriptorC> descriptor;
        pipe.GetDescriptor(descriptor.Out());
        return TRef<TWaveDescriptorC>(static_cast<TWaveDescriptorC*>(descriptor.Get()));
    }

    /// Samples of channel (1-based) of the set.
    std::vector<std::int16_t> Samples(std::int32_t channel) { return PullAll(*Set->Wave(channel).Pipe); }

    TMemoryOpener Files;
    THeaderTemplates Templates;
    // Points at this fixture's own Files and Templates, so a template registered through Env is
    // also seen by the readers that Reader makes.
    TWaveReadEnv Env{&Files, &Templates};
    // Declared last and so destroyed first: the set lets go of its pipes while Files and Templates
    // still exist.
    TRef<TFakeSet> Set{New<TFakeSet>()};
};

TEST_F(GetWaveTest, DeliversOneChannelOfAnInterleavedFile)
{
    // Channel 2 owns every second word, -1, -2 and -3. The first Deliver takes two of them and
    // returns true because one is left; the next asks for ten, gets that one and returns false.
    Files.Add("a.wav", WaveBlock({"NCHAN=2", "NSAMP=3"}) + Words({1, -1, 2, -2, 3, -3}));
    TRef<TGetWave> second = Reader("a.wav", 2);
    TRef<TCollectReceiver> receiver(New<TCollectReceiver>());
    EXPECT_TRUE(second->Deliver(receiver.Get(), 2, 2));
    EXPECT_FALSE(second->Deliver(receiver.Get(), 2, 10)); // the data ends and the file closes
    EXPECT_FALSE(second->Deliver(receiver.Get(), 2, 10));
    EXPECT_EQ(receiver->Samples, (std::vector<std::int16_t>{-1, -2, -3}));
    // Two entries for three calls: a Deliver after the end hands the receiver nothing, not even an
    // empty buffer. The strides are 1 although the file's own stride is 2, so samples arrive
    // already packed.
    EXPECT_EQ(receiver->Formats, (std::vector<std::int32_t>{kFormatRaw16, kFormatRaw16}));
    EXPECT_EQ(receiver->Strides, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(PullAll(*Reader("a.wav", 1)), (std::vector<std::int16_t>{1, 2, 3}));
    EXPECT_EQ(second->FileChannelCount(), 2);
}

TEST_F(GetWaveTest, DescriptorCarriesTheChannelsCalibration)
{
    // Entries ahead of the first CH line hold for the whole file, while those after CH=2 calibrate
    // channel 2 only. The 20 words over two channels give the count of 10, as no NSAMP is present.
    Files.Add("dir/a.wav",
              WaveBlock({"NCHAN=2", "sample_ms=0.5", "start_ms=100", "RES=16", "preset=voc", "CH=1", "CH=2",
                         "range=5", "offset=-1.5", "units_name=Pa", "CHname=mic"}) +
                  Words(Ramp(20)));
    TRef<TGetWave> reader = Reader("dir/a.wav", 2);
    TRef<TWaveDescriptorC> descriptor = Descriptor(*reader);
    EXPECT_EQ(descriptor->GetCount(), 10);
    EXPECT_EQ(descriptor->GetLog2Range(), 15);
    EXPECT_EQ(descriptor->SamplePeriodMs(), 0.5);
    EXPECT_EQ(descriptor->StartTimeMs(), 100.0);
    EXPECT_EQ(descriptor->RangeValue(), 5.0);
    EXPECT_EQ(descriptor->OffsetValue(), -1.5);
    EXPECT_EQ(descriptor->UnitsText(), "Pa");
    EXPECT_EQ(descriptor->ChannelNameText(), "mic");
    EXPECT_EQ(descriptor->PresetNameText(), "voc");
    EXPECT_EQ(descriptor->FileNameText(), "dir/a.wav");
    EXPECT_EQ(reader->Resolution(), 16);

    // A rate of zero has no period, so the default period must be used rather than the result of a
    // division by zero.
    Files.Add("b.wav", WaveBlock({"sample_Hz=0"}) + Words({1}));
    EXPECT_EQ(Descriptor(*Reader("b.wav", 1))->SamplePeriodMs(), kDefaultSamplePeriodMs);
}

TEST_F(GetWaveTest, SamplesAreShiftedToFifteenBits)
{
    struct TRow {
        const char* Name;
        std::initializer_list<std::string> Entries;
        bool BigEndian;
        std::vector<std::int16_t> Expected;
    };
    const std::initializer_list<std::int16_t> raw = {-32768, -3, 3, 300, 32767};
    // Without RES the words pass unchanged. RES=16 shifts right by one and rounds down, so -3
    // becomes -2 and 3 becomes 1. RES=8 shifts left by seven: 3 becomes 384, while 300 would
    // become 38400 and is held at 32767.
    const TRow rows[] = {
        {"res15", {}, false, {-32768, -3, 3, 300, 32767}},
        {"res16_halved", {"RES=16"}, false, {-16384, -2, 1, 150, 16383}},
        {"big_endian", {"byte_order=10"}, true, {-32768, -3, 3, 300, 32767}},
        {"res8_saturates", {"RES=8"}, false, {-32768, -384, 384, 32767, 32767}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Adding a name again replaces its earlier bytes, so each row is read from its own data.
        Files.Add("s.wav", WaveBlock(row.Entries) + Words(raw, row.BigEndian));
        EXPECT_EQ(PullAll(*Reader("s.wav", 1)), row.Expected);
    }
}

TEST_F(GetWaveTest, StridesAcrossTheSlidingBuffer)
{
    // Three channels over several buffers; the middle one starts mid-scan.
    const std::int32_t scans = static_cast<std::int32_t>(TBlockCache::kBlockBytes / 2) + 777;
    // Three words a scan make the data a little over three blocks long. Neighbouring channels
    // differ by 1 and neighbouring scans by 7, so a slip of either kind at a block edge shows up
    // as a wrong value. The mask keeps the values within 0 to 32767.
    std::vector<std::int16_t> words(static_cast<std::size_t>(3 * scans));
    for (std::int32_t i = 0; i < scans; ++i)
        for (std::int32_t c = 0; c < 3; ++c)
            words[static_cast<std::size_t>(3 * i + c)] = static_cast<std::int16_t>((i * 7 + c) & 0x7FFF);
    Files.Add("long.wav", WaveBlock({"NCHAN=3"}) + Words(words));
    for (std::int32_t c = 1; c <= 3; ++c) {
        SCOPED_TRACE(c);
        const std::vector<std::int16_t> got = PullAll(*Reader("long.wav", c), 999);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(scans));
        for (std::int32_t i = 0; i < scans; ++i)
            ASSERT_EQ(got[static_cast<std::size_t>(i)], static_cast<std::int16_t>((i * 7 + c - 1) & 0x7FFF))
                << i;
    }
}

TEST_F(GetWaveTest, StrideWiderThanTheBuffer)
{
    // One scan takes kBlockBytes + 10 bytes, so two successive samples of the channel can never
    // lie in the same block and the reader has to skip ahead for each one.
    const std::int32_t scan = static_cast<std::int32_t>(TBlockCache::kBlockBytes / 2) + 5;
    std::vector<std::int16_t> words(static_cast<std::size_t>(3 * scan), 0);
    for (std::int32_t i = 0; i < 3; ++i)
        words[static_cast<std::size_t>(i * scan + scan - 2)] = static_cast<std::int16_t>(100 + i);
    const std::string nscan = "NSCAN=" + std::to_string(scan);
    // OCHAN counts from 1: scan - 1 names the word at index scan - 2, which is where the loop
    // above put 100, 101 and 102. All other words are zero, so a wrong offset or stride reads
    // zeros.
    const std::string ochan = "OCHAN=" + std::to_string(scan - 1);
    const std::string dchan = "DCHAN=" + std::to_string(scan);
    Files.Add("wide.wav", WaveBlock({nscan, "CH=1", ochan, dchan}) + Words(words));
    EXPECT_EQ(PullAll(*Reader("wide.wav", 1)), (std::vector<std::int16_t>{100, 101, 102}));
}

/// Counts the bytes its streams read.
class TCountingOpener final : public EStreamOpener {
public:
    class TStream final : public TByteStream {
    public:
        // total is held by reference and belongs to the opener, so a stream must not read once its
        // opener is gone. The bytes are shared and have no such limit.
        TStream(std::shared_ptr<const std::string> bytes, std::int64_t& total)
            : Inner(std::move(bytes)), Total(total)
        {
        }
        std::int64_t Size() override { return Inner.Size(); }
        void Read(void* buffer, std::int64_t count, std::int64_t& got) override
        {
            Inner.Read(buffer, count, got);
            // Adds what was really delivered, not what was asked for, so a short read at the end
            // of the file is not overcounted.
            Total += got;
        }
        void Close() override { Inner.Close(); }
        bool Seek(std::int64_t position) override { return Inner.Seek(position); }

    private:
        TMemoryStream Inner;
        std::int64_t& Total;
    };

    explicit TCountingOpener(std::string bytes) : Bytes(std::make_shared<const std::string>(std::move(bytes)))
    {
    }
    std::unique_ptr<TByteStream> Open(const std::string&) override
    {
        return std::make_unique<TStream>(Bytes, Total);
    }

    std::shared_ptr<const std::string> Bytes;
    // One sum over all the streams this opener has handed out, which lets a test see when several
    // channels fetch the same block again.
    std::int64_t Total = 0;
};

TEST_F(GetWaveTest, ChannelsFilledInTurnReadEachBlockOnce)
{
    const std::int32_t channels = 8;
    // A scan of eight channels takes 16 bytes, so this many scans fill three blocks of sample
    // data.
    const std::int32_t scans = 3 * static_cast<std::int32_t>(TBlockCache::kBlockBytes) / (2 * channels);
    TCountingOpener files(WaveBlock({"NCHAN=8"}) + Words(Ramp(channels * scans)));
    // The template table is optional: with a null one, a file that has its own header still reads.
    const TWaveReadEnv env{&files, nullptr};
    ASSERT_EQ(ReadWaveFile(Set.Get(), "a.wav", false, env), kWaveStatusRead | kWaveStatusNewSet);
    // Taken after all channels are open, so that the sum checked below covers sample reads only.
    const std::int64_t headerBytes = files.Total;
    TRef<TCollectReceiver> receiver(New<TCollectReceiver>());
    for (bool more = true; more;) {
        more = false;
        // The channels advance in step, 5000 samples each per round. Deliver stands to the left of
        // || on purpose: the other way round, a true more would skip the call and the remaining
        // channels would fall behind.
        for (std::int32_t c = 1; c <= channels; ++c)
            more = Set->Wave(c).Pipe->Deliver(receiver.Get(), c, 5000) || more;
    }
    EXPECT_EQ(receiver->Samples.size(), static_cast<std::size_t>(channels * scans));
    // If the channels did not share blocks, each of the eight would read nearly the whole data and
    // the sum would come to about eight times the file.
    EXPECT_LE(files.Total - headerBytes, static_cast<std::int64_t>(files.Bytes->size()));
}

TEST_F(GetWaveTest, AnnouncedCountPastTheEndGivesWhatIsThere)
{
    // The header announces far more than the file holds. The count is cut to the whole words
    // present, 1500, and the odd byte at the end does not make another sample.
    Files.Add("short.wav", WaveBlock({"NSAMP=2147483647"}) + Words(Ramp(1500)) + "x");
    TRef<TGetWave> reader = Reader("short.wav", 1);
    EXPECT_EQ(Descriptor(*reader)->GetCount(), 1500);
    EXPECT_EQ(PullAll(*reader), Ramp(1500));
}

TEST_F(GetWaveTest, HostileHeadersProvideNoChannel)
{
    const std::string rows[] = {WaveBlock({"NCHAN=2", "CH=2", "DCHAN=0"}), WaveBlock({"HDR=999999"}),
                                WaveBlock({"CH=99", "range=3"}), WaveBlock({"NCHAN=0"})};
    // A row may be refused or read with defaults; both are accepted. What must hold is that no
    // channel yields more than the ten words in the file.
    for (const std::string& block : rows) {
        Files.Add("bad.wav", block + Words(Ramp(10)));
        const std::int32_t status = ReadWaveFile(Set.Get(), "bad.wav", false, Env);
        // CH=99 alone still leaves channel 1 its defaults.
        EXPECT_TRUE(status == 0 || status == (kWaveStatusRead | kWaveStatusNewSet)) << status;
        for (std::int32_t c = 1; c <= Set->GetChannelCount(); ++c)
            EXPECT_LE(Samples(c).size(), 10u);
    }
}

TEST_F(GetWaveTest, StatusBits)
{
    Files.Add("a.wav", WaveBlock({"NCHAN=2"}) + Words(Ramp(8)));
    Files.Add("text.txt", "hello");
    // Three outcomes are kept apart: a file that can't be opened gives the negative
    // kWaveStatusFailed, one that opens but is no wave gives 0, and a wave gives a mix of positive
    // bits.
    EXPECT_EQ(ReadWaveFile(Set.Get(), "", false, Env), kWaveStatusFailed);
    EXPECT_EQ(ReadWaveFile(Set.Get(), "missing.wav", false, Env), kWaveStatusFailed);
    EXPECT_LT(kWaveStatusFailed, 0);
    EXPECT_EQ(ReadWaveFile(Set.Get(), "text.txt", false, Env), 0);
    EXPECT_EQ(Set->GetChannelCount(), 0);
    EXPECT_EQ(ReadWaveFile(Set.Get(), "a.wav", false, Env), kWaveStatusRead | kWaveStatusNewSet);
    EXPECT_EQ(Set->BeginNewCalls, 1);
    EXPECT_EQ(Set->GetChannelCount(), 2);
    // With true the file is appended: no new set begins, its bit is missing from the status, and
    // the two channels become numbers 3 and 4. Wave(4) still asks its pipe for channel 2, the
    // number inside the file, and so gets the odd words 1, 3, 5 and 7.
    EXPECT_EQ(ReadWaveFile(Set.Get(), "a.wav", true, Env), kWaveStatusRead);
    EXPECT_EQ(Set->BeginNewCalls, 1);
    EXPECT_EQ(Set->GetChannelCount(), 4);
    EXPECT_EQ(Samples(4), (std::vector<std::int16_t>{1, 3, 5, 7}));
    EXPECT_EQ(Set->Wave(4).PipeChannel, 2);
    EXPECT_TRUE(Set->Wave(4).Reset);
    // Each channel reads through its own stream.
    EXPECT_EQ(Files.OpenCount("a.wav"), 4);
}

TEST_F(GetWaveTest, SetThatRefusesTheNewWaveStopsTheRead)
{
    Files.Add("a.wav", WaveBlock({"NCHAN=3"}) + Words(Ramp(9)));
    Set->RefuseNew = true;
    // The status still reports a read and a new set although the set refused the channel. The
    // single open shows that channels 2 and 3 were not tried.
    EXPECT_EQ(ReadWaveFile(Set.Get(), "a.wav", false, Env), kWaveStatusRead | kWaveStatusNewSet);
    EXPECT_EQ(Set->BeginNewCalls, 1);
    EXPECT_EQ(Files.OpenCount("a.wav"), 1);
}

TEST_F(GetWaveTest, LinkedFilesContinueTheChannels)
{
    // The link replaces the extension: d/a.wav leads to d/a.wav.2, and that file to d/a.wav.3, not
    // to d/a.wav.wav.3. Channels are numbered on through the chain, 2 + 1 + 1, and each file keeps
    // its own header values and name.
    Files.Add("d/a.wav", WaveBlock({"NCHAN=2", "link_ext=.wav.2"}) + Words({1, 2, 1, 2}));
    Files.Add("d/a.wav.2", WaveBlock({"NCHAN=1", "sample_ms=2", "link_ext=.wav.3"}) + Words({3, 3, 3}));
    Files.Add("d/a.wav.3", WaveBlock({}) + Words({4}));
    EXPECT_EQ(ReadWaveFile(Set.Get(), "d/a.wav", false, Env), kWaveStatusRead | kWaveStatusNewSet);
    ASSERT_EQ(Set->GetChannelCount(), 4);
    EXPECT_EQ(Samples(2), (std::vector<std::int16_t>{2, 2}));
    EXPECT_EQ(Samples(3), (std::vector<std::int16_t>{3, 3, 3}));
    EXPECT_EQ(Samples(4), (std::vector<std::int16_t>{4}));
    EXPECT_EQ(Descriptor(*Set->Wave(3).Pipe)->FileNameText(), "d/a.wav.2");
    EXPECT_EQ(Descriptor(*Set->Wave(3).Pipe)->SamplePeriodMs(), 2.0);
}

TEST_F(GetWaveTest, LinkCycleEndsAtTheFirstRepeat)
{
    Files.Add("a.wav", WaveBlock({"link_ext=.b"}) + Words({1}));
    Files.Add("a.b", WaveBlock({"link_ext=.wav"}) + Words({2}));
    EXPECT_EQ(ReadWaveFile(Set.Get(), "a.wav", false, Env), kWaveStatusRead | kWaveStatusNewSet);
    EXPECT_EQ(Set->GetChannelCount(), 2);
    // One open per file means the repeated name is recognised before it is opened again. The file
    // that links to itself below is the shortest such cycle.
    EXPECT_EQ(Files.OpenCount("a.wav"), 1);
    EXPECT_EQ(Files.OpenCount("a.b"), 1);
    Files.Add("self.wav", WaveBlock({"link_ext=.wav"}) + Words({1}));
    EXPECT_EQ(ReadWaveFile(Set.Get(), "self.wav", false, Env), kWaveStatusRead | kWaveStatusNewSet);
    EXPECT_EQ(Set->GetChannelCount(), 1);
}

TEST_F(GetWaveTest, ChainPastThirtyTwoChannelsStopsWhenTheSetRefuses)
{
    Files.Add("a.w1", WaveBlock({"NCHAN=20", "link_ext=.w2"}) + Words(Ramp(40)));
    Files.Add("a.w2", WaveBlock({"NCHAN=20", "link_ext=.w3"}) + Words(Ramp(40)));
    Files.Add("a.w3", WaveBlock({"NCHAN=20"}) + Words(Ramp(40)));
    EXPECT_EQ(ReadWaveFile(Set.Get(), "a.w1", false, Env), kWaveStatusRead | kWaveStatusNewSet);
    // The first file fills 20 places and the second the remaining 12. Each channel opens its own
    // stream, so the refused 13th accounts for the 13th open, and the refusal also ends the chain
    // before a.w3.
    EXPECT_EQ(Set->GetChannelCount(), 32);
    EXPECT_EQ(Files.OpenCount("a.w2"), 13); // the 13th channel of the file is refused
    EXPECT_EQ(Files.OpenCount("a.w3"), 0);
}

TEST_F(GetWaveTest, LinksThatAreNotPlainExtensionsAreNotFollowed)
{
    // A link must start with a dot and hold no path separator; ".a/../../b" passes the first test
    // and fails the second. A rejected link costs only the continuation, and the file's own
    // channel is still read.
    for (const char* link :
         {"link_ext=/../../etc/passwd", "link_ext=../x", "link_ext=.a/../../b", "link_ext=x"}) {
        SCOPED_TRACE(link);
        Files.Add("a.wav", WaveBlock({link}) + Words({1}));
        EXPECT_EQ(ReadWaveFile(Set.Get(), "a.wav", false, Env), kWaveStatusRead | kWaveStatusNewSet);
        EXPECT_EQ(Set->GetChannelCount(), 1);
    }
}

TEST_F(GetWaveTest, HeaderTemplatesMakeRawFilesReadable)
{
    Files.Add("cal/egg.hdr", "QMRA92Hdr\r\nNCHAN=1\r\nRES=16\r\nsample_ms=0.1\r\nunits_name=mV\r\nrange=2\r\n"
                             "offset=0.5\r\nCHname=EGG\r\nbyte_order=10\r\n");
    // These words have no header. The template egg.hdr is matched to the extension EGG without
    // regard to case and supplies byte order, resolution and calibration. RES=16 halves the
    // samples, so 200 becomes 100 and 7 becomes 3.
    Files.Add("rec.EGG", Words({200, -200, 7}, true));
    EXPECT_EQ(ReadWaveFile(Set.Get(), "rec.EGG", false, Env), 0);
    EXPECT_TRUE(RegisterHeaderTemplate("cal/egg.hdr", Env));
    ASSERT_EQ(ReadWaveFile(Set.Get(), "rec.EGG", false, Env), kWaveStatusRead | kWaveStatusNewSet);
    ASSERT_EQ(Set->GetChannelCount(), 1);
    TRef<TWaveDescriptorC> descriptor = Descriptor(*Set->Wave(1).Pipe);
    EXPECT_EQ(descriptor->GetCount(), 3);
    EXPECT_EQ(descriptor->UnitsText(), "mV");
    EXPECT_EQ(descriptor->ChannelNameText(), "EGG");
    EXPECT_EQ(descriptor->RangeValue(), 2.0);
    EXPECT_EQ(descriptor->OffsetValue(), 0.5);
    EXPECT_EQ(descriptor->SamplePeriodMs(), 0.1);
    EXPECT_EQ(Samples(1), (std::vector<std::int16_t>{100, -100, 3}));
}

TEST_F(GetWaveTest, NewerTemplateWinsAndTheTableHoldsSixtyFour)
{
    Files.Add("a/egg.hdr", "QMRA92Hdr\r\nrange=2\r\n");
    Files.Add("b/egg.hdr", "QMRA92Hdr\r\nrange=3\r\n");
    Files.Add("x.egg", Words({1, 2}));
    ASSERT_TRUE(RegisterHeaderTemplate("a/egg.hdr", Env));
    ASSERT_TRUE(RegisterHeaderTemplate("b/egg.hdr", Env));
    EXPECT_EQ(Templates.Count(), 2);
    ASSERT_EQ(ReadWaveFile(Set.Get(), "x.egg", false, Env), kWaveStatusRead | kWaveStatusNewSet);
    EXPECT_EQ(Descriptor(*Set->Wave(1).Pipe)->RangeValue(), 3.0);
    // Fills the table with the range=2 template. The next registration of b/egg.hdr still answers
    // true but is not stored, so the newest entry stays a/egg.hdr and the range read below is 2,
    // not 3.
    while (Templates.Count() < kMaxHeaderTemplates)
        ASSERT_TRUE(RegisterHeaderTemplate("a/egg.hdr", Env));
    // A full table leaves the answer alone.
    EXPECT_TRUE(RegisterHeaderTemplate("b/egg.hdr", Env));
    EXPECT_EQ(Templates.Count(), kMaxHeaderTemplates);
    ASSERT_EQ(ReadWaveFile(Set.Get(), "x.egg", false, Env), kWaveStatusRead | kWaveStatusNewSet);
    EXPECT_EQ(Descriptor(*Set->Wave(1).Pipe)->RangeValue(), 2.0);
}

TEST_F(GetWaveTest, OnlyStandAloneHeadersRegister)
{
    Files.Add("a.wav", WaveBlock({}) + Words({1}));
    // Only the start of the signature, which is not enough to count as a header.
    Files.Add("t.txt", "QMRA92H");
    EXPECT_FALSE(RegisterHeaderTemplate("a.wav", Env));
    EXPECT_FALSE(RegisterHeaderTemplate("t.txt", Env));
    EXPECT_FALSE(RegisterHeaderTemplate("missing.hdr", Env));
    EXPECT_EQ(Templates.Count(), 0);
    // A stand-alone header is no wave: its reader says so.
    Files.Add("h.hdr", "QMRA92Hdr\r\n");
    Reader("h.hdr", 1, 2);
    EXPECT_EQ(ReadWaveFile(Set.Get(), "h.hdr", false, Env), 0);
}

TEST_F(GetWaveTest, ScriptWhoseFirstLinkIsMissingReadsNothing)
{
    Files.Add("s.syn", "VK27WaveSynthesis\r\nlink_ext=.none\r\ncopy\r\n");
    // A missing link is not a failure of the script: the script bit stands alone, without
    // kWaveStatusFailed, and the copy that follows adds no channel.
    EXPECT_EQ(OpenWaveByName(Set.Get(), "s.syn", Env), kWaveStatusScript);
    EXPECT_EQ(Set->GetChannelCount(), 0);
}

TEST_F(GetWaveTest, ScriptBuildsChannelsFromFilesCopiesAndFilters)
{
    Files.Add("d/s.syn", "VK27WaveSynthesis\r\n"
                         "link_ext=.wav\r\n" // channels 1-2
                         "add_ext=.egg\r\n"  // channel 3, from channel 1's name
                         "ch=1\r\n"
                         "copy\r\n" // channel 4 = identity of channel 1
                         "append\r\n"
                         "HPF=50\r\n" // channel 5 = high-pass of channel 4
                         "ch=2\r\n"
                         "link_ext=../../x\r\n" // not an extension: skipped
                         "add_ext=.a/../../b\r\n"
                         "new_plot\r\nchannels=2\r\nend_new_plot\r\n"
                         "module:track\r\nfilt=x\r\nend_module\r\n");
    Files.Add("d/s.wav", WaveBlock({"NCHAN=2", "sample_ms=0.05"}) + Words(Ramp(8)));
    Files.Add("d/s.egg", WaveBlock({}) + Words({9}));
    const std::int32_t status = OpenWaveByName(Set.Get(), "d/s.syn", Env);
    // The result joins the script's own bit with those of the files it read.
    EXPECT_EQ(status, kWaveStatusScript | kWaveStatusRead | kWaveStatusNewSet);
    // Two channels from s.wav, one from s.egg, one copy and one high-pass. The unusable links and
    // the last two blocks add nothing, and they don't stop the script either.
    ASSERT_EQ(Set->GetChannelCount(), 5);
    EXPECT_EQ(Samples(3), (std::vector<std::int16_t>{9}));
    EXPECT_TRUE(Set->Wave(4).Filter);
    // Filtered channels form a chain: 5 reads from 4, which reads from 1. The sources are compared
    // by address, so they must be the set's own entries and not copies of them.
    EXPECT_EQ(Set->Wave(4).FilterSource, &Set->Wave(1));
    ASSERT_TRUE(Set->Wave(5).Filter);
    EXPECT_EQ(Set->Wave(5).FilterSource, &Set->Wave(4));
    auto* highPass = dynamic_cast<THPF*>(Set->Wave(5).Filter.Get());
    ASSERT_NE(highPass, nullptr);
    EXPECT_DOUBLE_EQ(highPass->GetWindowMs(), 40.0);
}

TEST_F(GetWaveTest, NewPlotLaysOutASilentChannelCalibratedByTheScript)
{
    Files.Add("s.syn",
              "VK27WaveSynthesis\r\n"
              "cal\r\nCHname=flow\r\nrange=2.5\r\nunits_name=l/s\r\nend_cal\r\n"
              "new_plot\r\nNCHAN=1\r\nsample_ms=0.5\r\nbufsec=0.01\r\nCH=1\r\nCHname=flow\r\nend_new_plot\r\n"
              "append\r\n"
              "new_plot\r\nNCHAN=1\r\nsample_ms=0.25\r\nbufsec=0.01\r\nCHname=x\r\nend_new_plot\r\n");
    // No kWaveStatusRead here: a new set was begun, but no wave file was read.
    EXPECT_EQ(OpenWaveByName(Set.Get(), "s.syn", Env), kWaveStatusScript | kWaveStatusNewSet);
    // The first began a new set; its channel is then current, so the second lays that channel out
    // again (without a reset) instead of adding one.
    ASSERT_EQ(Set->GetChannelCount(), 1);
    ASSERT_TRUE(Set->Wave(1).Pipe);
    EXPECT_FALSE(Set->Wave(1).Reset);
    TRef<IWaveDescriptorC> descriptor;
    Set->Wave(1).Pipe->GetDescriptor(descriptor.Out());
    double periodMs = 0.0;
    descriptor->GetSamplePeriod(&periodMs);
    EXPECT_DOUBLE_EQ(periodMs, 0.25);
    // bufsec=0.01 is 10 ms, and at 0.25 ms a sample that makes 40. The first plot would have had
    // 20, so this also shows that the second layout replaced it.
    EXPECT_EQ(descriptor->GetCount(), 40);
    char text[64] = {};
    descriptor->GetFileName(text, sizeof text);
    EXPECT_STREQ(text, "s.syn");
    EXPECT_NE(dynamic_cast<TWavePipe*>(Set->Wave(1).Pipe.Get()), nullptr); // the silent pipe
}

TEST_F(GetWaveTest, NewPlotTakesTheScriptsCalibration)
{
    // The cal block comes first and is tied to the plot's channel by the same CHname, flow; that
    // is how range and units reach a channel whose own block gives neither.
    Files.Add(
        "s.syn",
        "VK27WaveSynthesis\r\n"
        "cal\r\nCHname=flow\r\nrange=2.5\r\nunits_name=l/s\r\nend_cal\r\n"
        "new_plot\r\nNCHAN=1\r\nsample_ms=0.5\r\nbufsec=0.01\r\nCH=1\r\nCHname=flow\r\nend_new_plot\r\n");
    EXPECT_EQ(OpenWaveByName(Set.Get(), "s.syn", Env), kWaveStatusScript | kWaveStatusNewSet);
    ASSERT_EQ(Set->GetChannelCount(), 1);
    // A newly added channel is reset, unlike one that is laid out a second time.
    EXPECT_TRUE(Set->Wave(1).Reset);
    TRef<IWaveDescriptorC> descriptor;
    Set->Wave(1).Pipe->GetDescriptor(descriptor.Out());
    double range = 0.0;
    descriptor->GetRange(&range);
    EXPECT_DOUBLE_EQ(range, 2.5);
    char units[16] = {};
    descriptor->GetUnits(units, sizeof units);
    EXPECT_STREQ(units, "l/s");
    EXPECT_EQ(descriptor->GetCount(), 20);
}

TEST_F(GetWaveTest, HighPassWithoutAppendFiltersTheCurrentChannelInPlace)
{
    // Without append, the filter takes the current channel as its own source and adds none. The
    // values 0 and -5 that follow neither add a channel nor change that source.
    Files.Add("s.syn", "VK27WaveSynthesis\r\nlink_ext=.wav\r\nch=1\r\nHPF=100\r\nHPF=0\r\nHPF=-5\r\n");
    Files.Add("s.wav", WaveBlock({"NCHAN=2"}) + Words(Ramp(8)));
    EXPECT_EQ(OpenWaveByName(Set.Get(), "s.syn", Env),
              kWaveStatusScript | kWaveStatusRead | kWaveStatusNewSet);
    ASSERT_EQ(Set->GetChannelCount(), 2);
    EXPECT_EQ(Set->Wave(1).FilterSource, &Set->Wave(1));
    EXPECT_FALSE(Set->Wave(1).Reset);
    EXPECT_FALSE(Set->Wave(2).Filter);
}

TEST_F(GetWaveTest, AddWaveAppendsAScriptsFiles)
{
    Files.Add("s.wav", WaveBlock({}) + Words({5}));
    Files.Add("s.syn", "VK27WaveSynthesis\r\nlink_ext=.wav\r\n");
    ASSERT_EQ(ReadWaveFile(Set.Get(), "s.wav", false, Env), kWaveStatusRead | kWaveStatusNewSet);
    // Adding through a script keeps the channel already in the set: the new-set bit is absent and
    // BeginNewCalls stays at the 1 from the first read.
    EXPECT_EQ(AddWaveByName(Set.Get(), "s.syn", Env), kWaveStatusScript | kWaveStatusRead);
    EXPECT_EQ(Set->GetChannelCount(), 2);
    EXPECT_EQ(Set->BeginNewCalls, 1);
    // Neither a wave nor a script.
    Files.Add("n.txt", "VK27WaveList\r\n");
    EXPECT_EQ(OpenWaveByName(Set.Get(), "n.txt", Env), 0);
}

} // namespace
} // namespace vk27
