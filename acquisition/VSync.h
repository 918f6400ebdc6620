// Frame and position pacing: waiting for the display's next frame, and turning elapsed time into
// an evenly advancing sample position that trails what the device has delivered or played. Both
// run on the user-interface thread, behind a counter and a frame source that tests replace.
#pragma once

#include <cstdint>
#include <memory>

namespace vk27 {

/// A monotonic high-resolution counter.
class IPerfCounter {
public:
    /// Counts per second; 0 when there is no counter.
    virtual std::int64_t Frequency() = 0;
    /// False when the counter cannot be read.
    virtual bool Read(std::int64_t& now) = 0;
    /// Gives up the processor for about that many counts (0: the rest of the time slice).
    virtual void Sleep(std::int64_t counts) = 0;

protected:
    ~IPerfCounter() = default;
};

/// The start of the display's frames.
class IFrameSource {
public:
    /// Blocks until the next frame begins; false when that cannot be known.
    virtual bool WaitForVerticalBlank() = 0;

protected:
    ~IFrameSource() = default;
};

/// steady_clock in nanoseconds; sleeps with the thread's sleep.
IPerfCounter& SteadyCounter();

/// Waits until now - from > period on the counter: sleeps until about 1 ms before, then in
/// shorter sleeps, and reads the counter in a loop for the last 0.2 ms. False when the counter
/// cannot be read.
bool WaitPast(IPerfCounter& counter, std::int64_t from, std::int64_t period);

/// Frames predicted from the screen's refresh rate, which is all a Linux desktop tells a program:
/// a frame begins at every whole period since the source was made.
class TPredictedFrames final : public IFrameSource {
public:
    /// Null when refreshHz is not a usable rate or the counter has no frequency.
    static std::unique_ptr<TPredictedFrames> Make(IPerfCounter& counter, double refreshHz);

    bool WaitForVerticalBlank() override;
    std::int64_t Period() const { return PeriodCounts; }

private:
    TPredictedFrames(IPerfCounter& counter, std::int64_t origin, std::int64_t period)
        : Counter(counter), Origin(origin), PeriodCounts(period)
    {
    }

    IPerfCounter& Counter;
    std::int64_t Origin;
    std::int64_t PeriodCounts;
};

/// Waits for the display's next frame: the first 80 good frames measure the period against real
/// frames; afterwards frames are predicted from the counter and the phase is re-locked to a real
/// frame at states 100, 140, 200 and 300, then every 100 frames.
class VerticalSync {
public:
    /// frames may be null: WaitFrame then returns at once and callers run unpaced.
    VerticalSync(IPerfCounter& counter, IFrameSource* frames);

    /// Starts over: MaxPeriod from the counter's frequency, State 0.
    void Create();
    void WaitFrame();
    /// Forgets the frame phase; keeps the period once it is measured, else measures again.
    void Resync() { State = State > kMeasureFrames ? -1 : 0; }

    std::int64_t GetLastTick() const { return LastTick; }
    std::int64_t GetFramePeriod() const { return FramePeriod; }
    std::int32_t GetState() const { return State; }

    static constexpr std::int32_t kMeasureFrames = 80;

private:
    IPerfCounter& Counter;
    IFrameSource* Frames;

    std::int64_t LastTick = 0;
    std::int64_t RefTick = 0;
    std::int64_t FramePeriod = 0;
    /// Longest interval still counted as one frame, in counts.
    std::int64_t MaxPeriod = 0;
    std::int32_t State = 0;
};

/// Turns elapsed time into the sample position to show, adapting its lag so that the shown
/// position settles just behind the device's.
class RecordPlaySync {
public:
    explicit RecordPlaySync(IPerfCounter& counter) : Counter(counter) {}

    /// samplePeriodMs: the device's sample period; lagMs: how far the shown position starts
    /// behind the clock. A period of 0 or less, or no counter, leaves Pace unpaced.
    void StartClock(double samplePeriodMs, double lagMs);
    /// devicePos: samples delivered or played so far. Returns the position to show.
    std::int64_t Pace(std::int64_t devicePos);

    double GetRate() const { return Rate; }
    std::int32_t GetLag() const { return Lag; }
    std::int32_t GetStep() const { return Step; }

private:
    IPerfCounter& Counter;

    /// Samples per count; 0 when unpaced.
    double Rate = 0.0;
    std::int64_t StartTick = 0;
    std::int32_t Lag = 0;
    std::int32_t Step = 1;
};

} // namespace vk27
