#include "acquisition/VSync.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace vk27 {

namespace {

/// The longest interval still counted as one frame is a 55th of a second: no display refreshes
/// slower, so a longer wait means frames were missed.
constexpr std::int64_t kSlowestFramesPerSecond = 55;
/// Once measured, the phase is re-locked to a real frame at every multiple of this state, and
/// once more at kEarlyRelock, soon after the first, while the measured period is still young.
constexpr std::int32_t kRelockEvery = 100;
constexpr std::int32_t kEarlyRelock = 140;
/// The period is then refined over a baseline of real frames that restarts at kBaselineStart
/// each time the state passes kBaselineEnd: it spans at most 100 frames, so it follows drift.
constexpr std::int32_t kBaselineStart = 201;
constexpr std::int32_t kBaselineEnd = 300;

class TSteadyCounter final : public IPerfCounter {
public:
    std::int64_t Frequency() override { return 1000000000; }
    bool Read(std::int64_t& now) override
    {
        now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
        return true;
    }
    void Sleep(std::int64_t counts) override
    {
        if (counts <= 0) {
            std::this_thread::yield();
            return;
        }
        std::this_thread::sleep_for(std::chrono::nanoseconds(counts));
    }
};

std::int32_t ClampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

IPerfCounter& SteadyCounter()
{
    static TSteadyCounter counter;
    return counter;
}

bool WaitPast(IPerfCounter& counter, std::int64_t from, std::int64_t period)
{
    // Sleeping the whole wait would overshoot by the scheduler's slack (tens of microseconds);
    // spinning all of it would hold a core. Sleep until a millisecond before, then in halves
    // while a half is still well above the slack, and spin only the last fifth of a millisecond.
    const std::int64_t margin = counter.Frequency() / 1000;
    const std::int64_t spinFrom = margin / 5;
    for (;;) {
        std::int64_t now = 0;
        if (!counter.Read(now))
            return false;
        const std::int64_t elapsed = now - from;
        if (elapsed > period)
            return true;
        const std::int64_t left = period - elapsed;
        if (left > margin)
            counter.Sleep(left - margin);
        else if (left > spinFrom)
            counter.Sleep(left / 2);
        else
            counter.Sleep(0);
    }
}

std::unique_ptr<TPredictedFrames> TPredictedFrames::Make(IPerfCounter& counter, double refreshHz)
{
    const std::int64_t frequency = counter.Frequency();
    // Screens report 0 (unknown) or odd values; below 1 Hz or above 1 kHz is not a display rate.
    if (frequency <= 0 || !std::isfinite(refreshHz) || refreshHz < 1.0 || refreshHz > 1000.0)
        return nullptr;
    const auto period = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(frequency) / refreshHz));
    std::int64_t origin = 0;
    if (period <= 0 || !counter.Read(origin))
        return nullptr;
    return std::unique_ptr<TPredictedFrames>(new TPredictedFrames(counter, origin, period));
}

bool TPredictedFrames::WaitForVerticalBlank()
{
    std::int64_t now = 0;
    if (!Counter.Read(now))
        return false;
    const std::int64_t elapsed = std::max<std::int64_t>(now - Origin, 0);
    // The next frame strictly after now, so that two calls never land on the same frame.
    const std::int64_t next = Origin + (elapsed / PeriodCounts + 1) * PeriodCounts;
    return WaitPast(Counter, now, next - now - 1);
}

VerticalSync::VerticalSync(IPerfCounter& counter, IFrameSource* frames) : Counter(counter), Frames(frames)
{
    Create();
}

void VerticalSync::Create()
{
    const std::int64_t frequency = Counter.Frequency();
    MaxPeriod = frequency > 0 ? frequency / kSlowestFramesPerSecond : 0;
    State = 0;
}

void VerticalSync::WaitFrame()
{
    if (Frames == nullptr)
        return;
    const bool predicted = State > kMeasureFrames && State != kEarlyRelock && State % kRelockEvery != 0;
    // A period of 0 cannot be predicted from (a frame source that answered at once); the real
    // frame below measures it again.
    if (predicted && FramePeriod > 0) {
        if (!WaitPast(Counter, LastTick, FramePeriod))
            return;
        LastTick += FramePeriod;
        ++State;
        return;
    }
    if (!Frames->WaitForVerticalBlank())
        return;
    std::int64_t now = 0;
    if (!Counter.Read(now))
        return;
    if (State <= 0)
        RefTick = now;
    if (State < 0) {
        State = kBaselineStart;
    } else if (State == 0) {
        FramePeriod = 0;
        State = 1;
    } else if (State <= kMeasureFrames) {
        // Missed frames (longer than one period) are not counted.
        if (now - LastTick < MaxPeriod) {
            FramePeriod += now - LastTick;
            ++State;
        }
        if (State > kMeasureFrames)
            FramePeriod /= kMeasureFrames;
    } else if (FramePeriod <= 0) {
        FramePeriod = 0;
        State = 1;
        RefTick = now;
    } else {
        // Whole frames since the baseline began; at least one, so that the period stays finite.
        const std::int64_t span = now - RefTick;
        const auto frames =
            std::max<std::int64_t>(static_cast<std::int64_t>(std::nearbyint(
                                       static_cast<double>(span) / static_cast<double>(FramePeriod))),
                                   1);
        if (span > 0)
            FramePeriod = span / frames;
        ++State;
        if (State > kBaselineEnd) {
            RefTick = now;
            State = kBaselineStart;
        }
    }
    LastTick = now;
}

void RecordPlaySync::StartClock(double samplePeriodMs, double lagMs)
{
    Step = 1;
    Lag = 0;
    Rate = 0.0;
    if (!std::isfinite(samplePeriodMs) || samplePeriodMs <= 0.0)
        return;
    if (std::isfinite(lagMs))
        Lag = ClampToInt32(static_cast<std::int64_t>(
            std::clamp(std::nearbyint(lagMs / samplePeriodMs), -2147483648.0, 2147483647.0)));
    const std::int64_t frequency = Counter.Frequency();
    std::int64_t now = 0;
    if (frequency <= 0 || !Counter.Read(now))
        return;
    Rate = 1000.0 / (samplePeriodMs * static_cast<double>(frequency));
    StartTick = now;
}

std::int64_t RecordPlaySync::Pace(std::int64_t devicePos)
{
    if (Rate <= 0.0)
        return devicePos;
    std::int64_t now = 0;
    if (!Counter.Read(now))
        return devicePos;
    const double clock = std::nearbyint(static_cast<double>(now - StartTick) * Rate);
    const std::int64_t shown = static_cast<std::int64_t>(std::clamp(clock, -9.0e18, 9.0e18)) - Lag;
    // The step grows while the error keeps its sign and is halved and reversed when it changes.
    if (devicePos > shown)
        Step = Step > 0 ? static_cast<std::int32_t>(-((static_cast<std::int64_t>(Step) + 1) / 2))
                        : ClampToInt32(static_cast<std::int64_t>(Step) - 1);
    else
        Step = Step < 0 ? static_cast<std::int32_t>((1 - static_cast<std::int64_t>(Step)) / 2)
                        : ClampToInt32(static_cast<std::int64_t>(Step) + 1);
    Lag = ClampToInt32(static_cast<std::int64_t>(Lag) + Step);
    return shown;
}

} // namespace vk27
