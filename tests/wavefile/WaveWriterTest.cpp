// The wave writer and SaveWave over channels held in memory, written to a temporary folder
// and read back through the reader, byte by byte where the layout matters.
#include "tests/FileSizeLimit.h"
#include "tests/ScratchFolder.h"
#include "tests/wavefile/FakeSet.h"
#include "text/FileReplace.h"
#include "wavefile/GetWave.h"
#include "wavefile/SaveWave.h"
#include "wavefile/WFileOut.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vk27 {
namespace {

using test::PullAll;

/// One channel's samples in memory, filled on demand as a lazy image is.
class TMemImg : public IWaveImg {
public:
    std::vector<std::int16_t> Samples;
    // Samples before this index can be read; ReadRaw gives 0 for the others. It starts at 0, so
    // code that reads without calling Fill first sees only silence.
    std::int32_t FilledCount = 0;
    // Milliseconds between samples: 0.125 means 1000 / 0.125 = 8000 samples a second.
    double PeriodMs = 0.125;
    double StartMs = 0.0;
    std::string Units = "Pa";
    std::string Name;
    std::string Preset;

    void GetUnits(char* b, std::int32_t n) override { CopyTextOut(Units, b, n); }
    void GetFileName(char*, std::int32_t) override {}
    void GetChannelName(char* b, std::int32_t n) override { CopyTextOut(Name, b, n); }
    void GetPresetName(char* b, std::int32_t n) override { CopyTextOut(Preset, b, n); }
    double GetSamplePeriod() override { return PeriodMs; }
    double GetStartTime() override { return StartMs; }
    double GetRange() override { return 2.5; }
    double GetOffset() override { return 0.0; }
    std::int32_t GetLog2Range() override { return 15; }
    std::int32_t GetFilled() override { return FilledCount; }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Samples.size()); }
    // Adds at most 777 samples a call, whatever is asked, so a caller must loop while the result
    // is true. For 3000 samples the filled count goes 777, 1554, 2331, 3000, and the fourth call
    // returns false.
    bool Fill(std::int32_t count) override
    {
        FilledCount = std::min<std::int32_t>(GetCount(), FilledCount + std::min(count, 777));
        return FilledCount < GetCount();
    }
    float GetValue(std::int32_t) override { return 0.0f; }
    std::int32_t ReadValues(float*, std::int32_t, std::int32_t) override { return 0; }
    // Puts sample start + i into buffer[i * stride] and leaves the slots between untouched, so
    // that several channels can be interleaved by calls with shifted buffers. An index below 0 or
    // not yet filled gives 0, and the result is count even then.
    std::int32_t ReadRaw(std::int16_t* buffer, std::int32_t stride, std::int32_t start,
                         std::int32_t count) override
    {
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t index = start + i;
            buffer[static_cast<std::size_t>(i) * static_cast<std::size_t>(stride)] =
                index >= 0 && index < FilledCount ? Samples[static_cast<std::size_t>(index)] : 0;
        }
        return count;
    }
    std::int32_t MinMax(std::int16_t&, std::int16_t&, std::int32_t, std::int32_t) override { return 0; }
    void CreateSource(IWaveSourceC** s) override { *s = nullptr; }
    void CreateFiltered(IWaveFilterC*, IWaveImg** i) override { *i = nullptr; }
    void GetDescriptor(IWaveDescriptorC** d) override { *d = nullptr; }
    void CreateSourceAt(std::int32_t, IWaveSourceC** s) override { *s = nullptr; }
};

// A wave object over a TMemImg whose cursors, view and file name are plain fields, so that a test
// can set the range to save and see which name the save gave back.
class TMemWave : public test::TFakeWaveObj {
public:
    TRef<TMemImg> Img{New<TMemImg>()};
    // Sample indexes. The last one of a range belongs to it: cursors at 10 and 20 span 11 samples.
    std::int32_t Cursor1 = 0, Cursor2 = 0, ViewFirst = 0, ViewLast = 0;
    std::string FileName;

    IWaveImg* GetImage() override { return Img.Get(); }
    std::int32_t GetCount() override { return Img->GetCount(); }
    double GetSamplePeriod() override { return Img->PeriodMs; }
    std::int32_t GetCursor1() override { return Cursor1; }
    std::int32_t GetCursor2() override { return Cursor2; }
    std::int32_t GetViewFirst() override { return ViewFirst; }
    std::int32_t GetViewLast() override { return ViewLast; }
    void SetFileName(const char* text) override { FileName = text; }
};

// Reads in binary, so no byte is translated. A file that cannot be opened gives an empty string,
// the same as an empty file, so tests that care about the difference check for existence or size.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before the function returns. An existing file is truncated but stays the
    // same file, with its permissions.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Joins two bytes, low one first: FE 7F gives 0x7FFE = 32766, and FF FF gives -1. The shift binds
// tighter than the |. Nothing checks the index, so callers check the size first or know the
// layout.
std::int16_t WordAt(const std::string& bytes, std::size_t at)
{
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                     static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

std::uint32_t U32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    // Runs from the highest byte down, since the number is stored low byte first: 40 1F 00 00
    // gives 0x1F40 = 8000.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

class WaveWriterTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return (Folder / name).string(); }

    /// A channel of samples at periodMs; the view spans it and the cursors sit at its ends.
    TMemWave& AddChannel(std::vector<std::int16_t> samples, double periodMs = 0.125)
    {
        TRef<TMemWave> wave(New<TMemWave>());
        wave->Img->Samples = std::move(samples);
        wave->Img->PeriodMs = periodMs;
        // Counted before the wave is added, so the first channel is ch1, matching the numbers
        // Channel takes.
        wave->Img->Name = "ch" + std::to_string(Set->Waves.size() + 1);
        // Both ends are inclusive, hence the - 1. With no samples they become -1 while the starts
        // stay at 0, which makes the range empty; the failed save test relies on that.
        wave->ViewLast = wave->Cursor2 = wave->GetCount() - 1;
        TMemWave& ref = *wave;
        Set->Waves.emplace_back(wave.Get());
        return ref;
    }
    // Channels count from 1. The cast is unchecked and holds because the waves in Set are the ones
    // AddChannel made.
    TMemWave& Channel(std::int32_t c) { return static_cast<TMemWave&>(Set->Wave(c)); }

    // Saves the channels of Set with a default recording, apart from the Recorded flag. Tests that
    // need converter bits or the failure text call SaveWaveChannels themselves.
    bool Save(const std::string& name, std::int32_t format, bool recorded = false)
    {
        TSaveRecording recording;
        recording.Recorded = recorded;
        return SaveWaveChannels(*Set, Path(name), format, recording);
    }

    /// The channels of a file the reader opens, as 15-bit samples.
    std::vector<std::vector<std::int16_t>> ReadBack(const std::string& name)
    {
        // A new set for each call, so the result comes from the file alone and not from the
        // samples held in Set.
        TRef<test::TFakeSet> set(New<test::TFakeSet>());
        TFileOpener files;
        THeaderTemplates templates;
        TWaveReadEnv env{&files, &templates};
        std::vector<std::vector<std::int16_t>> out;
        // A file the reader refuses gives an empty list, so a test can check for refusal by
        // comparing the size with 0.
        if (OpenWaveByName(set.Get(), Path(name), env) <= 0)
            return out;
        // Channel numbers start at 1 but the list at 0: channel 1 is out[0]. Channels from chained
        // files follow in the same list.
        for (std::int32_t c = 1; c <= set->GetChannelCount(); ++c)
            out.push_back(PullAll(*set->Wave(c).Pipe));
        return out;
    }

    // A folder of its own: another build may run the same test at the same time.
    TScratchFolder Scratch;
    // Refers into Scratch, so it must be declared after it: members are initialised in the order
    // of declaration.
    const std::filesystem::path& Folder = Scratch.Path;
    TRef<test::TFakeSet> Set{New<test::TFakeSet>()};
};

// Zero, the smallest steps to both sides, the ends of the 15-bit range (16383 and -16384), values
// past those ends that saturate when doubled, and an ordinary one.
const std::vector<std::int16_t> kEdgeValues = {0, 1, -1, 16383, -16384, 20000, -20000, 12345};

TEST_F(WaveWriterTest, EveryFormatStoresItsScaleAndReadsBack)
{
    AddChannel(kEdgeValues);
    struct TCase {
        std::int32_t Format;
        std::size_t HeaderBytes;
        std::vector<std::int16_t> Stored;
        bool Readable;
    };
    // RIFF uses the full 16 bits: 16383 becomes 32766; what does not fit saturates.
    const std::vector<std::int16_t> riff = {0, 2, -2, 32766, -32768, 32767, -32768, 24690};
    // Format number, header size, the words expected after the header, and whether the reader can
    // open the result. Format 4 has a header of 0 bytes, so there is nothing for the reader to
    // recognise.
    const TCase cases[] = {
        {0, 1024, kEdgeValues, true}, {2, 44, riff, true},          {3, 1024, kEdgeValues, true},
        {4, 0, kEdgeValues, false},   {9, 1024, kEdgeValues, true}, // any other number is the own format
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Format);
        const std::string name = "f" + std::to_string(row.Format) + ".wav";
        ASSERT_TRUE(Save(name, row.Format));
        const std::string bytes = ReadFile(Path(name));
        // Eight samples take 16 bytes, so the sizes are 1040 for the 1024-byte headers, 60 for
        // RIFF and 16 without a header. This must stop the test on a mismatch, because WordAt
        // below indexes without a check.
        ASSERT_EQ(bytes.size(), row.HeaderBytes + 2 * kEdgeValues.size());
        for (std::size_t i = 0; i < row.Stored.size(); ++i)
            EXPECT_EQ(WordAt(bytes, row.HeaderBytes + 2 * i), row.Stored[i]) << i;
        if (!row.Readable)
            continue;
        const auto back = ReadBack(name);
        ASSERT_EQ(back.size(), 1u);
        std::vector<std::int16_t> expected = row.Stored;
        // The reader halves RIFF words back to the 15-bit scale. Values that saturated do not
        // return: 20000 is stored as 32767 and reads as 16383, and -20000 is stored as -32768 and
        // reads as -16384.
        if (row.Format == 2)
            for (std::int16_t& v : expected)
                v = static_cast<std::int16_t>(v >> 1);
        EXPECT_EQ(back[0], expected);
    }
}

TEST_F(WaveWriterTest, HeadersSayWhatTheSpecifiedLayoutsSay)
{
    AddChannel(std::vector<std::int16_t>(5, 7));
    AddChannel(std::vector<std::int16_t>(5, 9));
    ASSERT_TRUE(Save("r.wav", 2));
    const std::string riff = ReadFile(Path("r.wav"));
    EXPECT_EQ(riff.substr(0, 4), "RIFF");
    // Two channels of five 16-bit samples make 20 data bytes. The RIFF size leaves out its own
    // first 8 bytes, so of the 44-byte header 36 are counted.
    EXPECT_EQ(U32At(riff, 4), 20u + 36u);
    EXPECT_EQ(U32At(riff, 24), 8000u);
    // Bytes a second: 8000 frames of 2 channels with 2 bytes each.
    EXPECT_EQ(U32At(riff, 28), 32000u);
    EXPECT_EQ(U32At(riff, 40), 20u);
    ASSERT_TRUE(Save("s.wav", 3));
    const std::string sphere = ReadFile(Path("s.wav"));
    // The expected text is 150 bytes long. Cutting at 160 and then at the first zero byte makes
    // the comparison fail both when text follows end_head and when the padding does not start
    // right after it.
    EXPECT_EQ(sphere.substr(0, 160).substr(0, sphere.find('\0')),
              "NIST_1A\n   1024\nsample_n_bytes -i 2\nsample_byte_format -s2 01\nsample_count -i 5\n"
              "sample_rate -i 8000\nchannel_count -i 2\nsample_sig_bits -i 15\nend_head\n");
    // The header fills 1024 bytes, and its last byte is 26, after the zero padding.
    EXPECT_EQ(sphere[1023], 26);
    // The second word of the data is the first sample of channel 2, which shows that the channels
    // are interleaved.
    EXPECT_EQ(WordAt(sphere, 1026), 9);
}

TEST_F(WaveWriterTest, ChannelsShareAFileOrFormAChain)
{
    AddChannel(std::vector<std::int16_t>(300, 1));
    AddChannel(std::vector<std::int16_t>(300, 2));
    AddChannel(std::vector<std::int16_t>(300, 3));
    ASSERT_TRUE(Save("three.wav", 0));
    std::string header = ReadFile(Path("three.wav")).substr(0, 1024);
    // The explicit length 8 takes the closing zero byte into the search, so that NCHAN=30, for
    // example, would not match.
    EXPECT_NE(header.find(std::string("NCHAN=3\0", 8)), std::string::npos);
    EXPECT_EQ(header.find("link_ext="), std::string::npos);
    EXPECT_EQ(ReadBack("three.wav").size(), 3u);

    // A file has one sampling rate, so channel 3 now needs a file of its own. Channels 1 and 2
    // still share the first, which is why there is a .2 but no .3.
    Channel(3).Img->PeriodMs = 0.25;
    for (const std::int32_t format : {0, 2}) {
        SCOPED_TRACE(format);
        const std::string name = "a" + std::to_string(format) + ".wav";
        ASSERT_TRUE(Save(name, format));
        ASSERT_TRUE(std::filesystem::exists(Path(name + ".2")));
        EXPECT_FALSE(std::filesystem::exists(Path(name + ".3")));
        header = ReadFile(Path(name)).substr(0, 1024);
        // Both formats write the second file, but only the own format names it in its header. The
        // length 16 includes the zero byte that ends the value.
        EXPECT_EQ(header.find(std::string("link_ext=.wav.2\0", 16)) != std::string::npos, format == 0);
    }
    // Opening the first file alone must follow the link and yield the channel in the second one
    // too.
    const auto chain = ReadBack("a0.wav");
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[2], std::vector<std::int16_t>(300, 3));
}

TEST_F(WaveWriterTest, ManyChannelsReopenWholeFromEveryChainingFormat)
{
    // Neighbouring channels differ in rate, so that the own format too needs a file for each.
    for (const std::int32_t channels : {4, 32}) {
        Set->Waves.clear();
        std::vector<std::vector<std::int16_t>> written;
        for (std::int32_t c = 0; c < channels; ++c) {
            // Lengths and values both depend on the channel (50 + c samples starting at 1000 * c),
            // so files joined in the wrong order or cut short cannot compare equal. The largest
            // value, 31080 for channel 31, still fits 16 bits.
            std::vector<std::int16_t> samples(static_cast<std::size_t>(50 + c));
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<std::int16_t>(1000 * c + static_cast<std::int32_t>(i));
            AddChannel(samples, c % 2 == 0 ? 0.125 : 0.25);
            written.push_back(samples);
        }
        for (const char* name : {"many.wav", "many.acc"}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + name);
            ASSERT_TRUE(Save(name, std::string(name).ends_with(".acc") ? 1 : 0));
            // The last file carries the channel count as its number, many.wav.32 for 32 channels,
            // which shows that no two channels shared a file.
            EXPECT_TRUE(std::filesystem::exists(Path(name + std::string(".") + std::to_string(channels))));
            EXPECT_EQ(ReadBack(name), written);
        }
    }
}

TEST_F(WaveWriterTest, CompressedFilesHoldOneChannelEachAndReadBackExactly)
{
    std::vector<std::int16_t> a(3000), b(3000);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // A smooth wave with a peak of 12000, next to a jumpy one below whose values are multiples
        // of 8 from -16384 to 16376. The low three bits of the second are therefore zero and can
        // be dropped without loss.
        a[i] = static_cast<std::int16_t>(std::lround(12000 * std::sin(0.02 * static_cast<double>(i))));
        b[i] = static_cast<std::int16_t>(8 * (static_cast<std::int32_t>(i * 37 % 4096) - 2048)); // 12 bits
    }
    AddChannel(a);
    AddChannel(b);
    ASSERT_TRUE(Save("a.acc", 1));
    const std::string first = ReadFile(Path("a.acc"));
    EXPECT_NE(first.find(std::string("link_ext=.acc.2\0", 16)), std::string::npos);
    EXPECT_NE(first.find(std::string("RES=15\0", 7)), std::string::npos) << "no recording: no bits dropped";
    // 3000 samples take 6000 bytes uncompressed. After 512 bytes of header the limit leaves one
    // byte a sample, so this asks for at least half the size.
    EXPECT_LT(first.size(), 512 + a.size()) << "well under 16 bits a sample";
    const auto back = ReadBack("a.acc");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], a);
    EXPECT_EQ(back[1], b);
    // A fresh recording from a 12-bit converter drops three bits and still reads back exactly.
    TSaveRecording recording;
    recording.Recorded = true;
    // From 15 bits to 12 is three bits. Only b is compared after this save, since the sine in a
    // uses its low bits and would not come back the same.
    recording.Bits.fill(12);
    ASSERT_TRUE(SaveWaveChannels(*Set, Path("r.acc"), 1, recording));
    EXPECT_NE(ReadFile(Path("r.acc.2")).find(std::string("RES=12\0", 7)), std::string::npos);
    // Opening the second file of the chain directly starts there, so its first channel is b.
    EXPECT_EQ(ReadBack("r.acc.2")[0], b);
    // A 16-bit converter drops nothing.
    recording.Bits.fill(16);
    ASSERT_TRUE(SaveWaveChannels(*Set, Path("s.acc"), 1, recording));
    EXPECT_NE(ReadFile(Path("s.acc")).find(std::string("RES=15\0", 7)), std::string::npos);
    EXPECT_EQ(ReadBack("s.acc")[0], a);
}

TEST_F(WaveWriterTest, HostileCompressedHeadersAreRefused)
{
    AddChannel(std::vector<std::int16_t>(100, 3));
    ASSERT_TRUE(Save("h.acc", 1));
    const std::string good = ReadFile(Path("h.acc"));
    // Changes one header value in a good file, writes the result as x.acc and returns how many
    // channels the reader finds; 0 means the file was refused. The samples behind the header are
    // untouched, so a refusal comes from the changed value.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string bytes = good;
        const std::size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        bytes.replace(at, from.size(), to); // same length: the block stays 512 bytes
        WriteFile(Path("x.acc"), bytes);
        return ReadBack("x.acc").size();
    };
    EXPECT_EQ(replaced("nblock=1024", "nblock=0000"), 0u);
    EXPECT_EQ(replaced("nblock=1024", "nblock=-100"), 0u);
    EXPECT_EQ(replaced("ncoef=12", "ncoef=65"), 0u);
    EXPECT_EQ(replaced("ncoef=12", "ncoef=-1"), 0u);
    EXPECT_EQ(replaced("log2_area_scale=8", "log2_area_scale=0"), 0u);
    // Replacing a value by itself is the counter-check: the file must still open, or the zeros
    // above would prove nothing about the values.
    EXPECT_EQ(replaced("ncoef=12", "ncoef=12"), 1u);
}

TEST_F(WaveWriterTest, CursorsChooseTheRangeAndFreshRecordingsAreRenamedOnlyWhenWhole)
{
    std::vector<std::int16_t> ramp(100);
    // Each value equals its index, so the samples read back tell which range was saved.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(i);
    AddChannel(ramp);
    AddChannel(ramp, 0.0625); // twice the rate: the cursors scale to its indexes
    // The cursors still span the whole channel and the save counts as a fresh recording, so the
    // waves take the names of their files. Channel 2 has another rate and so gets the second file.
    ASSERT_TRUE(Save("whole.wav", 0, true));
    EXPECT_EQ(Channel(1).FileName, Path("whole.wav"));
    EXPECT_EQ(Channel(2).FileName, Path("whole.wav.2"));
    // Cleared so that a name set by the partial save below would show.
    Channel(1).FileName.clear();
    // Only channel 1's cursors move; channel 2 keeps its own at its ends. The range read back from
    // channel 2 therefore shows that channel 1's cursors decide for both.
    Channel(1).Cursor1 = 10;
    Channel(1).Cursor2 = 20;
    ASSERT_TRUE(Save("part.wav", 0, true));
    EXPECT_EQ(Channel(1).FileName, "");
    const auto part = ReadBack("part.wav");
    ASSERT_EQ(part.size(), 2u);
    // Indexes 10 to 20 inclusive are 11 samples; the end iterator points one past the last, hence
    // 21.
    EXPECT_EQ(part[0], std::vector<std::int16_t>(ramp.begin() + 10, ramp.begin() + 21));
    // The same moments at 0.0625 ms a sample: 10 * 0.125 / 0.0625 = 20 and 20 * 0.125 / 0.0625 =
    // 40, so 21 samples.
    EXPECT_EQ(part[1], std::vector<std::int16_t>(ramp.begin() + 20, ramp.begin() + 41));
}

TEST_F(WaveWriterTest, SamplesGoOutInBufferPieces)
{
    struct TCase {
        std::int32_t Channels;
        std::int32_t Flushes;
    };
    // 10000 frames: 8192 + 1808 words of one channel; of three, pieces of 2730 frames.
    for (const TCase row : {TCase{1, 2}, TCase{3, 4}}) {
        SCOPED_TRACE(row.Channels);
        std::vector<TRef<TMemImg>> images;
        // Plain pointers for WriteGroup; images holds the references that keep the objects alive
        // until the file is written.
        std::vector<IWaveImg*> raw;
        for (std::int32_t c = 0; c < row.Channels; ++c) {
            images.emplace_back(New<TMemImg>());
            // The samples are not filled yet, so WriteGroup has to fill the images as it goes.
            // With three channels the last word of the file must be 2, and an unfilled image would
            // give 0.
            images.back()->Samples.assign(10000, static_cast<std::int16_t>(c));
            raw.push_back(images.back().Get());
        }
        // The constant counts bytes while the vector counts 16-bit words, hence the half.
        // OpenWriter is given the size in bytes, and the vector must outlive the writer's use of
        // it.
        std::vector<std::int16_t> buffer(kWriterBufferBytes / 2);
        TWaveWriter writer;
        ASSERT_TRUE(writer.OpenWriter(Path("p.raw"), buffer.data(), kWriterBufferBytes));
        ASSERT_TRUE(WriteGroup(writer, raw.data(), row.Channels, TWaveFileFormat::Headerless, "", 0, 9999));
        ASSERT_TRUE(writer.CloseWriter());
        EXPECT_EQ(writer.Flushes(), row.Flushes);
        const std::string bytes = ReadFile(Path("p.raw"));
        ASSERT_EQ(bytes.size(), 20000u * static_cast<std::size_t>(row.Channels));
        EXPECT_EQ(WordAt(bytes, bytes.size() - 2), row.Channels - 1);
    }
}

TEST_F(WaveWriterTest, CloseSettlesTheCount)
{
    std::vector<std::int16_t> buffer(kWriterBufferBytes / 2);
    THeaderWriteGroup group;
    group.SamplePeriodMs = 0.125;
    group.Channels.resize(2);
    // Three frames of two channels: channel 1 holds 1, 3, 5 and channel 2 holds 2, 4, 6.
    const std::int16_t frames[] = {1, 2, 3, 4, 5, 6};
    // Fewer frames than announced: zeros follow. More: the header is written again.
    struct TCase {
        std::int32_t Announced;
        std::int32_t Written;
        std::int32_t InFile;
    };
    // With 10 announced and 2 written, eight zero frames bring the file to 10. With 1 announced
    // and 3 written, the count in the header has to become 3.
    for (const TCase row : {TCase{10, 2, 10}, TCase{1, 3, 3}}) {
        for (const std::int32_t format : {0, 2, 3}) {
            SCOPED_TRACE(std::to_string(format) + "/" + std::to_string(row.Announced));
            group.SampleCount = row.Announced;
            TWaveWriter writer;
            ASSERT_TRUE(writer.OpenWriter(Path("c.wav"), buffer.data(), kWriterBufferBytes));
            const bool header = format == 0   ? writer.WriteOwnHeader(group, "")
                                : format == 2 ? writer.WriteRiffHeader(group)
                                              : writer.WriteSphereHeader(group);
            ASSERT_TRUE(header);
            writer.WriteFrames(frames, row.Written);
            ASSERT_TRUE(writer.CloseWriter());
            const auto back = ReadBack("c.wav");
            ASSERT_EQ(back.size(), 2u);
            EXPECT_EQ(back[1].size(), static_cast<std::size_t>(row.InFile));
            EXPECT_EQ(back[1][1], format == 2 ? 4 : 4);
            // The last sample of channel 2 is 0 where zeros were added, and 6, from the third
            // frame, where more came than announced.
            EXPECT_EQ(back[1].back(), row.InFile > row.Written ? 0 : 6);
        }
    }
}

TEST_F(WaveWriterTest, FailedSavesLeaveTheOldFileWhole)
{
    // 20000 samples are 40000 bytes, far past the 4096 allowed below, so the save must fail
    // partway through the data.
    AddChannel(std::vector<std::int16_t>(20000, 5));
    const std::string old = "old contents";
    WriteFile(Path("keep.wav"), old);
    // A file that may not grow past 4096 bytes fails its writes as a full disk does.
    bool saved20000 = true;
    {
        // The block ends the limit before the checks run, so that it applies to the save alone;
        // the result is carried out in saved20000. That starts as true, so the test passes only if
        // Save reports the failure.
        const TFileSizeLimit fullDisk(4096);
        saved20000 = Save("keep.wav", 0);
    }
    EXPECT_FALSE(saved20000);
    EXPECT_EQ(ReadFile(Path("keep.wav")), old);
    // One entry, keep.wav itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder), {}), 1) << "no temporary file left";

    // An empty range writes nothing.
    Set->Waves.clear();
    // No samples, so the range runs from 0 to -1.
    AddChannel({});
    EXPECT_FALSE(Save("keep.wav", 2));
    EXPECT_EQ(ReadFile(Path("keep.wav")), old);

    // A RIFF file cannot announce more than 4 GiB.
    std::vector<std::int16_t> buffer(kWriterBufferBytes / 2);
    THeaderWriteGroup group;
    group.Channels.resize(2);
    // 2^30 frames of 2 channels with 2 bytes each are exactly 2^32 bytes, one more than a 32-bit
    // size field can state. No samples are needed, as the header alone must be refused.
    group.SampleCount = 1 << 30;
    TWaveWriter writer;
    ASSERT_TRUE(writer.OpenWriter(Path("keep.wav"), buffer.data(), kWriterBufferBytes));
    EXPECT_FALSE(writer.WriteRiffHeader(group));
    // Once the header has failed, closing reports failure too and leaves the target as it was.
    // Opening the writer must therefore not have truncated keep.wav.
    EXPECT_FALSE(writer.CloseWriter());
    EXPECT_EQ(ReadFile(Path("keep.wav")), old);
}

TEST_F(WaveWriterTest, SavingOverTheShownFileLeavesItsReaderWhole)
{
    std::vector<std::int16_t> first(3000, 111);
    AddChannel(first);
    ASSERT_TRUE(Save("shown.wav", 0));
    // The shown wave reads its file lazily while the user saves over it.
    TRef<TGetWave> reader(New<TGetWave>(TFileStream::Open(Path("shown.wav")), Path("shown.wav"), nullptr));
    ASSERT_EQ(reader->ReadHeader(1), 1);
    Channel(1).Img->Samples.assign(10, -5);
    // Has to go back together with the samples. ReadRaw trusts this count, and the old 3000 would
    // let it index past the ten samples now there.
    Channel(1).Img->FilledCount = 0;
    Channel(1).ViewLast = Channel(1).Cursor2 = 9;
    ASSERT_TRUE(Save("shown.wav", 0));
    // The reader goes on with the file it opened, 3000 samples of 111, although the name now leads
    // to another one. Writing into the existing file instead of replacing it would change what
    // this returns.
    EXPECT_EQ(PullAll(*reader), first);
    EXPECT_EQ(ReadBack("shown.wav")[0], std::vector<std::int16_t>(10, -5));
}

/// The names in folder, sorted.
std::vector<std::string> Listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order; sorting lets two listings be compared with ==.
    // Names that start with a dot are included, so temporaries and journals show.
    std::sort(names.begin(), names.end());
    return names;
}

/// A process id that no process has: one that has just ended.
pid_t EndedPid()
{
    // The child leaves by _exit, so it neither runs the exit handlers nor flushes output buffers
    // copied from the test process.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    // An ended child keeps its process id until it is waited for, so without this the id would
    // still count as taken.
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(WaveWriterTest, SavingOntoASymbolicLinkWritesTheFileItNames)
{
    AddChannel(std::vector<std::int16_t>(40, 9));
    std::filesystem::create_directories(Folder / "takes");
    WriteFile(Path("takes/real.wav"), "old");
    // The target is relative to the folder of the link, not to the working directory of the test.
    std::filesystem::create_symlink("takes/real.wav", Folder / "link.wav");
    ASSERT_TRUE(Save("link.wav", 0));
    // The link must survive: renaming a new file over link.wav would replace the link and leave
    // takes/real.wav old.
    EXPECT_TRUE(std::filesystem::is_symlink(Folder / "link.wav"));
    EXPECT_EQ(ReadBack("takes/real.wav"),
              std::vector<std::vector<std::int16_t>>{std::vector<std::int16_t>(40, 9)});
    // A link to a file not yet there makes it.
    std::filesystem::create_symlink("takes/new.wav", Folder / "dangling.wav");
    ASSERT_TRUE(Save("dangling.wav", 2));
    EXPECT_TRUE(std::filesystem::is_symlink(Folder / "dangling.wav"));
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder / "takes/new.wav"));
}

TEST_F(WaveWriterTest, ASaveKeepsThePermissionsOfTheFileItReplaces)
{
    namespace fs = std::filesystem;
    AddChannel(std::vector<std::int16_t>(40, 9));
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0666)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        WriteFile(Path("p.wav"), "old");
        // Set explicitly, because the mode of a newly created file depends on the umask. 0666 in
        // particular is not what a new file gets under a umask of 0022, so it shows that the mode
        // is carried over.
        fs::permissions(Path("p.wav"), mode);
        ASSERT_TRUE(Save("p.wav", 0));
        EXPECT_EQ(fs::status(Path("p.wav")).permissions(), mode);
    }
    // A new file gets 0666 with the umask bits cleared, and with 0022 that is 0644. The mask
    // belongs to the whole process, so the earlier one is put back afterwards.
    const mode_t mask = umask(0022);
    ASSERT_TRUE(Save("new.wav", 0));
    umask(mask);
    EXPECT_EQ(fs::status(Path("new.wav")).permissions(), fs::perms(0644));
}

TEST_F(WaveWriterTest, ASaveOfSeveralFilesReplacesAllOrNone)
{
    AddChannel(std::vector<std::int16_t>(100, 1));
    // Three different periods force three files. This one takes 1024 + 10000 bytes, while the
    // other two take 1024 + 200 and fit under the limit, so the failure comes after one file has
    // already been written.
    AddChannel(std::vector<std::int16_t>(5000, 2), 0.25);
    AddChannel(std::vector<std::int16_t>(100, 3), 0.5);
    for (const char* name : {"set.wav", "set.wav.2", "set.wav.3"})
        WriteFile(Path(name), std::string("old ") + name);
    const std::vector<std::string> before = Listing(Folder);
    // The second file outgrows a limit of 4096 bytes, as on a full disk.
    std::string why;
    TSaveRecording recording;
    bool written = true;
    {
        const TFileSizeLimit fullDisk(4096);
        written = SaveWaveChannels(*Set, Path("set.wav"), 0, recording, &why);
    }
    EXPECT_FALSE(written);
    for (const char* name : {"set.wav", "set.wav.2", "set.wav.3"})
        EXPECT_EQ(ReadFile(Path(name)), std::string("old ") + name);
    EXPECT_EQ(Listing(Folder), before) << "no temporary file left";
    // The name comes without its folder, and the reason is the system's text for a write past the
    // file size limit.
    EXPECT_EQ(why, "set.wav.2: File too large") << "the file that failed, and why";

    ASSERT_TRUE(SaveWaveChannels(*Set, Path("set.wav"), 0, recording, &why));
    EXPECT_EQ(ReadBack("set.wav").size(), 3u);
    // The set has the same three names as before: the successful save leaves neither temporaries
    // nor a journal.
    EXPECT_EQ(Listing(Folder), before);
}

TEST_F(WaveWriterTest, APeriodNoWholeRateCanSayIsRefusedByRiffAndSphere)
{
    AddChannel(std::vector<std::int16_t>(30, 4), 2500.0); // a 0.4 Hz physiological channel
    for (const std::int32_t format : {2, 3}) {
        SCOPED_TRACE(format);
        std::string why;
        EXPECT_FALSE(SaveWaveChannels(*Set, Path("slow.wav"), format, {}, &why));
        // The text names the format that refused and the period, and points to the formats that
        // can store it.
        EXPECT_EQ(why,
                  std::string(format == 2 ? "RIFF WAVE" : "NIST SPHERE") +
                      " states whole sampling rates of 1 Hz or more, and the channel has one sample every "
                      "2500.000 ms; the own, compressed and headerless formats can hold it");
        EXPECT_FALSE(std::filesystem::exists(Path("slow.wav")));
    }
    // 2000 ms rounds to a rate of 0 as well; just below, 1 Hz is said.
    Channel(1).Img->PeriodMs = 2000.0;
    EXPECT_FALSE(Save("slow.wav", 2));
    // 1000 / 1999 is just over 0.5 and rounds to 1, while 1000 / 2000 is 0.5 exactly and is
    // refused.
    Channel(1).Img->PeriodMs = 1999.0;
    EXPECT_TRUE(Save("slow.wav", 2));
    Channel(1).Img->PeriodMs = 2500.0;
    for (const std::int32_t format : {0, 1, 4})
        EXPECT_TRUE(Save("slow" + std::to_string(format), format)) << format;
    EXPECT_EQ(ReadBack("slow0").size(), 1u);
}

TEST_F(WaveWriterTest, AKilledSaveLeavesTheOldSetOrTheNewOneAndNoTemporary)
{
    // Four files of 3 MB: long enough that the kills fall inside the save.
    const std::vector<std::int16_t> oldSamples(1000, 7);
    for (std::int32_t c = 0; c < 4; ++c)
        AddChannel(oldSamples, 0.125 * (c + 1));
    ASSERT_TRUE(Save("k.wav", 0));
    std::vector<std::string> oldBytes;
    for (const char* name : {"k.wav", "k.wav.2", "k.wav.3", "k.wav.4"})
        oldBytes.push_back(ReadFile(Path(name)));
    const std::vector<std::string> names = Listing(Folder);
    for (std::int32_t c = 1; c <= 4; ++c) {
        // New values are 1 to 4 and the old one is 7, so a channel read back shows at once which
        // set it came from.
        Channel(c).Img->Samples.assign(1500000, static_cast<std::int16_t>(c));
        Channel(c).Img->FilledCount = 0;
        Channel(c).ViewLast = Channel(c).Cursor2 = 1499999;
    }
    const auto saveInChild = [&] {
        // The child works on a copy of the memory. What it fills there does not reach the parent,
        // so each child starts with unfilled images and has the same work to do.
        const pid_t child = fork();
        if (child == 0)
            _exit(Save("k.wav", 0) ? 0 : 1);
        return child;
    };
    // The moments are fractions of the quicker of two whole saves. Where they fall (and so how
    // many kills leave the old set and how many the new) varies with the machine's load; what
    // each leaves must hold whatever it is.
    int status = 0;
    auto duration = std::chrono::steady_clock::duration::max();
    for (int run = 0; run < 2; ++run) {
        const auto started = std::chrono::steady_clock::now();
        const pid_t timed = saveInChild();
        waitpid(timed, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        duration = std::min(duration, std::chrono::steady_clock::now() - started);
    }
    // Put the old set back, then kill the save at ten moments from its start to just past its end.
    const auto restore = [&] {
        std::int32_t i = 0;
        for (const char* name : {"k.wav", "k.wav.2", "k.wav.3", "k.wav.4"})
            WriteFile(Path(name), oldBytes[static_cast<std::size_t>(i++)]);
    };
    restore();
    const int signals[] = {SIGKILL, SIGTERM, SIGHUP};
    std::int32_t oldSets = 0, newSets = 0;
    for (int moment = 0; moment < 10; ++moment) {
        SCOPED_TRACE(moment);
        const pid_t child = saveInChild();
        // The waits run from 1/9 of the measured duration at moment 0 through the whole of it at
        // moment 8 to 10/9 at moment 9.
        std::this_thread::sleep_for(duration * (moment + 1) / 9);
        // If the child has already finished, it still holds its process id until the waitpid
        // below, so the signal cannot reach another process.
        kill(child, signals[moment % 3]);
        waitpid(child, &status, 0);
        // The next open of the set finishes what a kill between two renames left.
        const auto back = ReadBack("k.wav");
        EXPECT_EQ(Listing(Folder), names) << "no temporary file left";
        // ... and so would the next save into the folder.
        FinishInterruptedSaves(Folder.string());
        EXPECT_EQ(Listing(Folder), names);
        ASSERT_EQ(back.size(), 4u);
        bool isOld = true;
        std::int32_t i = 0;
        // Compares bytes and demands that all four files are old. A mixture counts as new here and
        // then fails the comparison of the channels below.
        for (const char* name : {"k.wav", "k.wav.2", "k.wav.3", "k.wav.4"})
            isOld = isOld && ReadFile(Path(name)) == oldBytes[static_cast<std::size_t>(i++)];
        if (isOld) {
            ++oldSets;
            continue;
        }
        ++newSets;
        for (std::int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(back[static_cast<std::size_t>(c)],
                      std::vector<std::int16_t>(1500000, static_cast<std::int16_t>(c + 1)));
        // The next kill must again start from the old set. When the old set survived, nothing
        // needs putting back.
        restore();
    }
    // Only reported, not checked, because the split depends on the timing of the machine.
    RecordProperty("old_sets", oldSets);
    RecordProperty("new_sets", newSets);
}

TEST_F(WaveWriterTest, WhatAKilledSaveLeftIsFinishedOrRemoved)
{
    AddChannel(std::vector<std::int16_t>(10, 1));
    const std::string dead = std::to_string(EndedPid());
    // The test's own process, which is certain to be running.
    const std::string live = std::to_string(getpid());
    // A save killed between its renames: the first file is new, the second still waits.
    WriteFile(Path("j.wav"), "new first");
    WriteFile(Path("j.wav.2"), "old second");
    WriteFile(Path(".j.wav.2." + dead + "-0.vk27tmp"), "new second");
    // The journal starts with the process id of the save and then has one line for each rename:
    // temporary, tab, target. The first temporary does not exist, as its rename is already done,
    // so finishing must pass over it and still move the second.
    WriteFile(Path(".j.wav.vk27save"), dead + " R\n" + Path(".j.wav." + dead + "-1.vk27tmp") + "\t" +
                                           Path("j.wav") + "\n" + Path(".j.wav.2." + dead + "-0.vk27tmp") +
                                           "\t" + Path("j.wav.2") + "\n");
    // A journal may move only the temporaries a save made for its own targets.
    WriteFile(Path("keep.txt"), "mine");
    WriteFile(Path("other"), "not a temporary");
    // Neither line may be carried out: "other" is not named as a temporary, and the second
    // temporary is named for j.wav.2, not for keep.txt.
    WriteFile(Path(".h.wav.vk27save"), dead + " R\n" + Path("other") + "\t" + Path("keep.txt") + "\n" +
                                           Path(".j.wav.2." + dead + "-7.vk27tmp") + "\t" + Path("keep.txt") +
                                           "\n");
    WriteFile(Path(".j.wav.2." + dead + "-7.vk27tmp"), "not for keep.txt");
    // Temporaries of an ended save and of one still running.
    WriteFile(Path(".x.wav." + dead + "-3.vk27tmp"), "stale");
    WriteFile(Path(".x.wav." + live + "-3.vk27tmp"), "in use");

    TFileOpener files;
    // Opening j.wav finds its journal, makes the waiting rename of j.wav.2 and removes the
    // journal.
    ASSERT_NE(files.Open(Path("j.wav")), nullptr);
    EXPECT_EQ(ReadFile(Path("j.wav.2")), "new second");
    EXPECT_FALSE(std::filesystem::exists(Path(".j.wav.vk27save")));
    EXPECT_TRUE(std::filesystem::exists(Path(".x.wav." + dead + "-3.vk27tmp")))
        << "an open touches only its journal";
    // There is no h.wav, so the open fails, yet its journal is still dealt with: removed, with
    // keep.txt unchanged.
    EXPECT_EQ(files.Open(Path("h.wav")), nullptr);
    EXPECT_EQ(ReadFile(Path("keep.txt")), "mine");
    EXPECT_FALSE(std::filesystem::exists(Path(".h.wav.vk27save")));

    ASSERT_TRUE(Save("other.wav", 0));
    // The save also clears the folder of the dead process's temporaries, both the stale one and
    // the one meant for j.wav.2. The temporary of the running process stays, and so does "other",
    // which does not have a temporary's name.
    EXPECT_EQ(Listing(Folder), (std::vector<std::string>{".x.wav." + live + "-3.vk27tmp", "j.wav", "j.wav.2",
                                                         "keep.txt", "other", "other.wav"}));
}

/// The 16-bit samples a command prints on its standard output; empty when it fails.
std::vector<std::int16_t> ToolRead(const std::string& command)
{
    // Messages on the error stream are thrown away, so that only samples arrive through the pipe.
    std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    std::vector<std::int16_t> out;
    if (pipe == nullptr)
        return out;
    unsigned char b[2];
    // Takes whole pairs of bytes, low one first; a single byte left at the end is dropped.
    while (std::fread(b, 1, 2, pipe) == 2)
        out.push_back(static_cast<std::int16_t>(b[0] | b[1] << 8));
    pclose(pipe);
    return out;
}

bool HasTool(const char* probe)
{
    // The shell returns 0 when the probe command ran and succeeded, so a tool that is not
    // installed gives false.
    return std::system((std::string(probe) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(WaveWriterTest, OtherToolsReadWhatWeWrite)
{
    const bool sox = HasTool("sox --version");
    const bool ffmpeg = HasTool("ffmpeg -version");
    // Asks the shell whether the program can be found, without running it.
    const bool sndfile = HasTool("command -v sndfile-convert");
    if (!sox && !ffmpeg && !sndfile)
        GTEST_SKIP() << "none of sox, ffmpeg, sndfile-convert is installed";
    std::vector<std::int16_t> samples(500);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((static_cast<std::int32_t>(i) * 131) % 32768 - 16384);
    AddChannel(samples);
    // The same samples backwards, so that swapped or merged channels would show in the interleaved
    // comparison.
    AddChannel(std::vector<std::int16_t>(samples.rbegin(), samples.rend()));
    std::vector<std::int16_t> interleaved;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        interleaved.push_back(samples[i]);
        interleaved.push_back(samples[samples.size() - 1 - i]);
    }
    std::vector<std::int16_t> riff = interleaved;
    for (std::int16_t& v : riff)
        v = static_cast<std::int16_t>(v * 2);
    ASSERT_TRUE(Save("x.wav", 2));
    ASSERT_TRUE(Save("x.sph", 3));
    ASSERT_TRUE(Save("x.raw", 4));
    // Quoted for the shell, so that a space in the folder's path does not split the name.
    const std::string wav = "'" + Path("x.wav") + "'";
    const std::string sph = "'" + Path("x.sph") + "'";
    const std::string raw = "'" + Path("x.raw") + "'";
    // The SPHERE and headerless words are taken as 16-bit values: the 15-bit scale as it is.
    if (sox) {
        EXPECT_EQ(ToolRead("sox " + wav + " -t s16 -"), riff);
        EXPECT_EQ(ToolRead("sox -t sph " + sph + " -t s16 -"), interleaved);
        // The file has no header, so rate, channels, sample type and byte order all have to be
        // given.
        EXPECT_EQ(ToolRead("sox -t raw -r 8000 -c 2 -e signed -b 16 -L " + raw + " -t s16 -"), interleaved);
    }
    if (ffmpeg) {
        EXPECT_EQ(ToolRead("ffmpeg -v quiet -i " + wav + " -f s16le -"), riff);
        EXPECT_EQ(ToolRead("ffmpeg -v quiet -f nistsphere -i " + sph + " -f s16le -"), interleaved);
        EXPECT_EQ(ToolRead("ffmpeg -v quiet -f s16le -ar 8000 -ac 2 -i " + raw + " -f s16le -"), interleaved);
    }
    if (sndfile) {
        const std::string out = Path("sf.raw");
        for (const auto& [file, expected] : {std::pair{wav, riff}, std::pair{sph, interleaved}}) {
            // Without this, a conversion that wrote nothing could be judged by the output of the
            // one before.
            std::filesystem::remove(out);
            ASSERT_EQ(
                std::system(("sndfile-convert -pcm16 " + file + " '" + out + "' >/dev/null 2>&1").c_str()),
                0);
            EXPECT_EQ(ToolRead("cat '" + out + "'"), expected) << file;
        }
    }
}

} // namespace
} // namespace vk27
