// Frame and position pacing on a fake counter and a fake frame source: 60 counts a millisecond,
// frames every 1000 counts (60 Hz).
#include "acquisition/VSync.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace vk27 {
namespace {

class TFakeCounter final : public IPerfCounter {
public:
    std::int64_t Frequency() override { return Freq; }
    bool Read(std::int64_t& now) override
    {
        ++Reads;
        now = Now;
        return Readable;
    }
    void Sleep(std::int64_t counts) override
    {
        if (counts <= 0) {
            ++Spins;
            Now += 1;
            return;
        }
        Slept.push_back(counts);
        Now += counts;
    }

    std::int64_t Freq = 60000;
    std::int64_t Now = 0;
    bool Readable = true;
    int Reads = 0;
    int Spins = 0;
    std::vector<std::int64_t> Slept;
};

class TFakeFrames final : public IFrameSource {
public:
    explicit TFakeFrames(TFakeCounter& counter) : Counter(counter) {}

    bool WaitForVerticalBlank() override
    {
        ++Calls;
        if (OnWait)
            OnWait();
        if (Instant)
            return true;
        // The display keeps its own frame clock: the next frame after now, one period apart.
        while (LastFrame <= Counter.Now)
            LastFrame += Period;
        LastFrame += SkipNext * Period;
        SkipNext = 0;
        Counter.Now = LastFrame;
        return true;
    }

    TFakeCounter& Counter;
    std::int64_t Period = 1000;
    std::int64_t LastFrame = 0;
    int SkipNext = 0;     ///< frames missed by the next wait
    bool Instant = false; ///< answers without time passing
    int Calls = 0;
    std::function<void()> OnWait;
};

class VSyncTest : public testing::Test {
protected:
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Sync.WaitFrame();
    }

    TFakeCounter Counter;
    TFakeFrames Source{Counter};
    VerticalSync Sync{Counter, &Source};
};

TEST_F(VSyncTest, WithoutAFrameSourceReturnsAtOnce)
{
    VerticalSync unpaced(Counter, nullptr);
    for (int i = 0; i < 100; ++i)
        unpaced.WaitFrame();
    EXPECT_EQ(Counter.Reads, 0);
    EXPECT_EQ(Counter.Now, 0);
}

TEST_F(VSyncTest, MeasuresEightyFramesAndIgnoresMissedOnes)
{
    Frames(1 + 40);
    EXPECT_EQ(Sync.GetState(), 41);
    // Two frames in one wait (longer than frequency / 55) are not counted.
    Source.SkipNext = 1;
    Frames(1);
    EXPECT_EQ(Sync.GetState(), 41);
    Frames(40);
    EXPECT_EQ(Sync.GetState(), 81);
    EXPECT_EQ(Sync.GetFramePeriod(), 1000);
    EXPECT_EQ(Source.Calls, 82);
}

TEST_F(VSyncTest, PredictedFramesSleepUntilAMillisecondBeforeAndSpinTheRest)
{
    Frames(81);
    const std::int64_t last = Sync.GetLastTick();
    Counter.Slept.clear();
    Counter.Spins = 0;
    Frames(1);
    EXPECT_EQ(Source.Calls, 81);
    EXPECT_EQ(Sync.GetState(), 82);
    EXPECT_EQ(Sync.GetLastTick(), last + 1000);
    // A millisecond before the frame, then halves of what is left down to a fifth of it.
    EXPECT_EQ(Counter.Slept, (std::vector<std::int64_t>{1000 - 60, 30, 15, 7}));
    // The spin ends past the predicted frame, at most one read late.
    EXPECT_EQ(Counter.Now, last + 1001);
    EXPECT_LE(Counter.Spins, 12);
}

TEST_F(VSyncTest, RelocksToRealFramesAtTheSpecifiedStates)
{
    std::vector<std::int32_t> realAt;
    Source.OnWait = [&] { realAt.push_back(Sync.GetState()); };
    Frames(1 + 80 + 420);
    realAt.erase(realAt.begin(), realAt.begin() + 81);
    EXPECT_EQ(realAt, (std::vector<std::int32_t>{100, 140, 200, 300, 300, 300}));
    EXPECT_EQ(Sync.GetFramePeriod(), 1000);
}

TEST_F(VSyncTest, RelockFollowsADriftingDisplay)
{
    Frames(81);
    // A fifth of a percent: the predicted frames fall behind by a fifth of a frame each 100.
    Source.Period = 1002;
    Frames(400);
    EXPECT_EQ(Sync.GetFramePeriod(), 1002);
}

TEST_F(VSyncTest, ResyncAfterMeasuringKeepsThePeriod)
{
    Frames(90);
    Sync.Resync();
    EXPECT_EQ(Sync.GetState(), -1);
    const int calls = Source.Calls;
    Frames(1);
    EXPECT_EQ(Source.Calls, calls + 1);
    EXPECT_EQ(Sync.GetState(), 201);
    EXPECT_EQ(Sync.GetFramePeriod(), 1000);
    Frames(1);
    EXPECT_EQ(Source.Calls, calls + 1);
}

TEST_F(VSyncTest, ResyncDuringMeasuringStartsAgain)
{
    Frames(30);
    Sync.Resync();
    EXPECT_EQ(Sync.GetState(), 0);
    Frames(1);
    EXPECT_EQ(Sync.GetState(), 1);
    EXPECT_EQ(Sync.GetFramePeriod(), 0);
    Frames(80);
    EXPECT_EQ(Sync.GetState(), 81);
    EXPECT_EQ(Sync.GetFramePeriod(), 1000);
}

TEST_F(VSyncTest, SourceWithoutTimeNeverDividesByZero)
{
    Source.Instant = true;
    Frames(500);
    EXPECT_GE(Sync.GetFramePeriod(), 0);
    EXPECT_LE(Sync.GetState(), 81);
}

TEST_F(VSyncTest, CounterGoingBackAtARelockKeepsAPositivePeriod)
{
    Frames(99);
    Source.OnWait = [&] { Counter.Now = 0; };
    Source.Instant = true;
    Frames(1);
    EXPECT_GT(Sync.GetFramePeriod(), 0);
    Source.OnWait = nullptr;
    Source.Instant = false;
    Frames(300);
    EXPECT_GT(Sync.GetFramePeriod(), 0);
}

TEST_F(VSyncTest, UnreadableCounterReturnsAtOnce)
{
    Frames(81);
    Counter.Readable = false;
    const std::int64_t now = Counter.Now;
    Frames(5);
    EXPECT_EQ(Counter.Now, now);
}

TEST(PredictedFramesTest, FramesLandOnWholePeriodsSinceTheStart)
{
    TFakeCounter counter;
    counter.Now = 500;
    auto frames = TPredictedFrames::Make(counter, 60.0);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->Period(), 1000);
    ASSERT_TRUE(frames->WaitForVerticalBlank());
    EXPECT_EQ(counter.Now, 1500);
    ASSERT_TRUE(frames->WaitForVerticalBlank());
    EXPECT_EQ(counter.Now, 2500);
    counter.Now = 4100;
    ASSERT_TRUE(frames->WaitForVerticalBlank());
    EXPECT_EQ(counter.Now, 4500);
}

TEST(PredictedFramesTest, UnusableRatesMakeNoSource)
{
    TFakeCounter counter;
    for (double hz : {0.0, -60.0, 0.5, std::nan(""), std::numeric_limits<double>::infinity(), 1.0e6}) {
        SCOPED_TRACE(hz);
        EXPECT_EQ(TPredictedFrames::Make(counter, hz), nullptr);
    }
    counter.Freq = 0;
    EXPECT_EQ(TPredictedFrames::Make(counter, 60.0), nullptr);
}

struct TPaceRow {
    std::int64_t Now;
    std::int64_t DevicePos;
    std::int64_t Shown;
    std::int32_t Step;
    std::int32_t Lag;
};

TEST(RecordPlaySyncTest, PaceStepSequence)
{
    TFakeCounter counter;
    counter.Freq = 1000; // a count is 1 ms: one sample a count at T = 1 ms
    RecordPlaySync sync(counter);
    sync.StartClock(1.0, 0.0);
    const TPaceRow kRows[] = {
        {10, 20, 10, -1, -1},  // device ahead: the step reverses
        {20, 30, 21, -2, -3},  // still ahead: it grows
        {30, 40, 33, -3, -6},  //
        {40, 40, 46, 2, -4},   // shown ahead: (1 - -3) / 2
        {50, 50, 54, 3, -1},   // grows
        {60, 70, 61, -2, -3},  // -((3 + 1) / 2)
        {70, 60, 73, 1, -2},   // (1 - -2) / 2 truncates toward zero
        {80, 100, 82, -1, -3}, // -((1 + 1) / 2)
    };
    for (const TPaceRow& row : kRows) {
        SCOPED_TRACE(row.Now);
        counter.Now = row.Now;
        EXPECT_EQ(sync.Pace(row.DevicePos), row.Shown);
        EXPECT_EQ(sync.GetStep(), row.Step);
        EXPECT_EQ(sync.GetLag(), row.Lag);
    }
}

TEST(RecordPlaySyncTest, StartClockSetsRateAndLag)
{
    TFakeCounter counter;
    counter.Freq = 1000000;
    RecordPlaySync sync(counter);
    sync.StartClock(0.05, 100.0);
    EXPECT_EQ(sync.GetLag(), 2000);
    EXPECT_EQ(sync.GetStep(), 1);
    EXPECT_DOUBLE_EQ(sync.GetRate(), 1000.0 / (0.05 * 1.0e6));
}

TEST(RecordPlaySyncTest, UnpacedCasesReturnTheDevicePosition)
{
    struct TCase {
        const char* Name;
        std::int64_t Freq;
        double PeriodMs;
    };
    const TCase kCases[] = {{"no_counter", 0, 0.05},
                            {"zero_period", 1000, 0.0},
                            {"negative_period", 1000, -1.0},
                            {"nan_period", 1000, std::nan("")}};
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        TFakeCounter counter;
        counter.Freq = c.Freq;
        RecordPlaySync sync(counter);
        sync.StartClock(c.PeriodMs, 100.0);
        counter.Now = 12345;
        EXPECT_EQ(sync.Pace(777), 777);
        EXPECT_EQ(sync.GetRate(), 0.0);
    }
}

TEST(RecordPlaySyncTest, RunawayDeviceKeepsTheLagInRange)
{
    TFakeCounter counter;
    counter.Freq = 1000;
    RecordPlaySync sync(counter);
    sync.StartClock(1.0, 0.0);
    // A device position far ahead of the clock (a driver that reports garbage): the step shrinks
    // every call, and the lag must stop at its range instead of overflowing.
    for (int i = 0; i < 200000; ++i) {
        counter.Now += 1;
        sync.Pace(std::int64_t{1} << 50);
    }
    EXPECT_EQ(sync.GetLag(), std::numeric_limits<std::int32_t>::min());
}

} // namespace
} // namespace vk27
