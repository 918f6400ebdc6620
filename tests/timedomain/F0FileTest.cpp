// The pitch file: runs written as the window saves them and read back through TGetF0 onto the
// trace's own grid, sample for sample; hostile lines; a failed save that keeps the old file.
#include "timedomain/F0File.h"

#include "tests/FileSizeLimit.h"
#include "tests/ScratchFolder.h"
#include "timedomain/F0Pipes.h"
#include "wave/WaveDescriptor.h"
#include "wave/WaveObj.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace vk27 {
namespace {

/// An F0 channel as the finder describes one: 0..2000 Hz on 16-bit counts.
TRef<TWaveDescriptorC> F0Descriptor(std::int32_t count, double dtMs)
{
    TRef<TWaveDescriptorC> descriptor(New<TWaveDescriptorC>());
    descriptor->SetCount(count);
    descriptor->SetSamplePeriod(dtMs);
    descriptor->SetRange(2000.0);
    descriptor->SetOffset(-1000.0);
    descriptor->SetUnits("Hz");
    descriptor->SetChannelName("F0");
    return descriptor;
}

/// The trace a pipe gives, pulled in requests of step samples as a plot pulls it.
TRef<TWaveObj> Pull(IWavePipe* pipe, std::int32_t step)
{
    TRef<TWaveObj> trace(New<TWaveObj>());
    trace->SetSource(pipe, 0, true);
    IWaveImg* image = trace->GetImage();
    for (std::int32_t i = 0; i < image->GetCount() && image->GetFilled() < image->GetCount(); ++i)
        image->Fill(step);
    return trace;
}

std::vector<std::int16_t> Raw(IWaveImg* image)
{
    std::vector<std::int16_t> raw(static_cast<std::size_t>(image->GetFilled()));
    image->ReadRaw(raw.data(), 1, 0, image->GetFilled());
    return raw;
}

std::vector<TF0Run> ReadText(const std::string& text, double dtMs, std::int32_t count)
{
    TRef<TStrBlock> block(New<TStrBlock>(text));
    TRef<TStrIn> reader(New<TStrIn>(block.Get()));
    return ReadF0Runs(*reader, dtMs, count);
}

TEST(F0File, ManyRunsSurviveWriteAndReadSampleForSample)
{
    // 44.1 kHz decimated by 4: an interval of 0.0907... ms that 3 decimals never hit exactly, so
    // a reader that cut times down put about half of the boundaries a sample early.
    const double dtMs = 4000.0 / 44100.0;
    const std::int32_t count = 400000;
    std::mt19937 random(7);
    std::vector<TF0Run> runs;
    for (std::int32_t start = 0; runs.size() < 2000; start += 1 + static_cast<std::int32_t>(random() % 300)) {
        const float hz =
            runs.size() % 5 == 3 ? 0.0f : 60.0f + static_cast<float>(random() % 400000) / 1000.0f;
        runs.push_back({start, hz});
    }
    TRef<TWaveDescriptorC> grid = F0Descriptor(count, dtMs);
    TRef<TGetF0> made(New<TGetF0>(grid.Get(), runs, "made.F0"));
    TRef<TWaveObj> trace = Pull(made.Get(), 100000);
    const std::vector<TF0Run> stored = F0Runs(*trace->GetImage());
    ASSERT_EQ(stored.size(), 2000u);

    TScratchFolder folder;
    const std::string name = folder / "take.F0";
    ASSERT_TRUE(WriteF0File(name, stored, dtMs));
    TRef<TGetF0> back = TGetF0::Open(name, grid.Get());
    ASSERT_TRUE(back);
    // Every run starts on its own sample; values come back to 3 decimals (and a float's rounding), finer than
    // a count.
    ASSERT_EQ(back->Runs().size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        ASSERT_EQ(back->Runs()[i].Start, stored[i].Start) << i;
        ASSERT_NEAR(back->Runs()[i].Hz, stored[i].Hz, 0.0006f) << i;
    }
    // Pulled in small requests, the last run still reaches the end of the channel.
    TRef<TWaveObj> reread = Pull(back.Get(), 777);
    EXPECT_EQ(reread->GetImage()->GetFilled(), count);
    EXPECT_EQ(Raw(reread->GetImage()), Raw(trace->GetImage()));
    char fileName[kStrLineLength] = {};
    reread->GetImage()->GetFileName(fileName, kStrLineLength);
    EXPECT_EQ(std::string(fileName), name);
}

TEST(F0File, LinesAreOnePerRunWithThreeDecimalsAndCrLf)
{
    TScratchFolder folder;
    const std::string name = folder / "a.F0";
    const std::vector<float> constant(5000, 125.5f);
    ASSERT_TRUE(WriteF0File(name, F0Runs(constant), 0.1));
    EXPECT_EQ(ReadBytes(name), "0.000\t125.500\r\n");

    std::vector<float> oneChange(5000, 0.0f);
    std::fill(oneChange.begin() + 1234, oneChange.end(), 98.25f);
    ASSERT_TRUE(WriteF0File(name, F0Runs(oneChange), 0.1));
    EXPECT_EQ(ReadBytes(name), "0.000\t0.000\r\n123.400\t98.250\r\n");
    EXPECT_TRUE(F0Runs(std::vector<float>{}).empty());
}

/// A pipe that ends early, as the finder does before a last part frame: 60 samples of 100 Hz.
class TShortPipe : public IWavePipe {
public:
    explicit TShortPipe(IWaveDescriptorC* descriptor) : Descriptor(descriptor) {}
    void GetDescriptor(IWaveDescriptorC** descriptor) override
    {
        *descriptor = CopyDescriptor(Descriptor.Get());
        (*descriptor)->AddRef();
    }
    bool Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t) override
    {
        const float value = 100.0f;
        receiver->Receive(&value, kFormatFloat32, 0, 60);
        return false;
    }
    void SetHold(bool) override {}

private:
    TRef<IWaveDescriptorC> Descriptor;
};

TEST(F0File, TraceThatEndedEarlyIsSavedWithZeroToItsEnd)
{
    TRef<TWaveDescriptorC> grid = F0Descriptor(100, 0.1);
    TRef<TShortPipe> pipe(New<TShortPipe>(grid.Get()));
    TRef<TWaveObj> trace = Pull(pipe.Get(), 100);
    ASSERT_EQ(trace->GetImage()->GetFilled(), 60);
    const std::vector<TF0Run> runs = F0Runs(*trace->GetImage());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1], (TF0Run{60, 0.0f}));
}

TEST(F0File, HostileLinesAreSkippedOrClamped)
{
    struct TCase {
        const char* Name;
        std::string Text;
        std::vector<TF0Run> Runs;
    };
    const std::string longLine = "1.000\t" + std::string(400, '7');
    const TCase cases[] = {
        {"empty", "", {{0, 0.0f}}},
        {"late_first_line", "5.000\t100.000\r\n", {{0, 0.0f}, {50, 100.0f}}},
        // Written a hair early or late, a time still lands on its own sample.
        {"nearest_sample", "0.000\t1.000\n4.949\t2.000\n5.051\t3.000\n", {{0, 1.0f}, {49, 2.0f}, {51, 3.0f}}},
        {"backwards",
         "3.000\t100.000\r\n1.000\t200.000\r\n4.000\t300.000\r\n",
         {{0, 0.0f}, {30, 100.0f}, {40, 300.0f}}},
        {"not_numbers",
         "nan\t100\r\n2.0\tinf\r\n2.0 x\r\nhello\r\n3.0\t-5\r\n4.0\t50\r\n",
         {{0, 0.0f}, {40, 50.0f}}},
        {"negative_time", "-7.000\t80.000\r\n", {{0, 80.0f}}},
        {"past_the_end", "1.000\t80.000\r\n1e300\t90.000\r\n", {{0, 0.0f}, {10, 80.0f}}},
        // A value too large for the trace saturates where it is stored; it never overflows here.
        {"huge_value", "1.000\t1e300\r\n", {{0, 0.0f}, {10, 3.40282347e38f}}},
        {"same_sample", "1.000\t80.000\r\n1.001\t90.000\r\n", {{0, 0.0f}, {10, 90.0f}}},
        // The rest of an over-long line is dropped, and the line after it still read.
        {"long_line", longLine + "\r\n2.000\t50.000\r\n", {{0, 0.0f}, {10, 3.40282347e38f}, {20, 50.0f}}},
        {"blanks_and_cr", "  1.0   60\r\r2.0\t70", {{0, 0.0f}, {10, 60.0f}, {20, 70.0f}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReadText(c.Text, 0.1, 100), c.Runs);
    }
    // No grid: nothing to place runs on.
    EXPECT_TRUE(ReadText("1.0\t60", 0.0, 100).empty());
    EXPECT_TRUE(ReadText("1.0\t60", 0.1, 0).empty());
}

TEST(F0File, ReaderGivesZeroBeforeTheFirstRunAndAfterTheChannel)
{
    TRef<TWaveDescriptorC> grid = F0Descriptor(100, 0.1);
    TRef<TGetF0> pipe(New<TGetF0>(grid.Get(), ReadText("5.0\t100\r\n", 0.1, 100), "x.F0"));
    TRef<TWaveObj> trace = Pull(pipe.Get(), 30);
    IWaveImg* image = trace->GetImage();
    ASSERT_EQ(image->GetFilled(), 100);
    EXPECT_EQ(image->GetValue(49), 0.0f);
    EXPECT_NEAR(image->GetValue(50), 100.0f, 0.07f);
    EXPECT_NEAR(image->GetValue(99), 100.0f, 0.07f);
    // Past the channel the pipe goes on with 0.
    struct TSink : IWaveReceiver {
        void Receive(const void* data, std::int32_t, std::int32_t, std::int32_t count) override
        {
            Last = *static_cast<const float*>(data);
            Filled += count;
        }
        std::int32_t GetFilled() override { return Filled; }
        float Last = -1.0f;
        std::int32_t Filled = 0;
    };
    TRef<TSink> sink(New<TSink>());
    EXPECT_TRUE(pipe->Deliver(sink.Get(), 0, 10));
    EXPECT_EQ(sink->Filled, 10);
    EXPECT_EQ(sink->Last, 0.0f);
}

TEST(F0File, FileWrittenElsewhereInLowerCaseIsFound)
{
    TScratchFolder folder;
    WriteBytes(folder / "take.f0", "0.000\t100.000\r\n");
    TRef<TWaveDescriptorC> grid = F0Descriptor(100, 0.1);
    TRef<TGetF0> pipe = TGetF0::Open(folder / "take.F0", grid.Get());
    ASSERT_TRUE(pipe);
    EXPECT_EQ(pipe->Runs(), (std::vector<TF0Run>{{0, 100.0f}}));
    EXPECT_FALSE(TGetF0::Open(folder / "other.F0", grid.Get()));
    EXPECT_FALSE(TGetF0::Open(folder.Path.string(), grid.Get()));
}

TEST(F0File, FailedSaveKeepsTheOldFile)
{
    TScratchFolder folder;
    const std::string name = folder / "take.F0";
    WriteBytes(name, "0.000\t100.000\r\n");
    std::vector<TF0Run> runs;
    for (std::int32_t i = 0; i < 5000; ++i)
        runs.push_back({i * 10, static_cast<float>(100 + i % 7)});
    bool written = true;
    {
        const TFileSizeLimit fullDisk(4096);
        written = WriteF0File(name, runs, 0.1);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(name), "0.000\t100.000\r\n");
    // Only the file remains: the temporary went with the failure.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"take.F0"});
    EXPECT_FALSE(WriteF0File(folder / "missing/take.F0", runs, 0.1));
}

} // namespace
} // namespace vk27
