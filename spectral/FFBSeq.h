// Producers of formant frames: the sequence a formant list drives, and the pitch-synchronous
// computation whose three stages (reading samples, LPC, root finding) overlap on two workers.
#pragma once

#include "spectral/FFBCalc.h"
#include "timedomain/EpchFindFactory.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vk27 {

/// Receives finished records from a sequence, in time order. Owned by its maker.
class EFFBList {
public:
    virtual void AddRecord(TFFBFrame& record) = 0;

protected:
    ~EFFBList() = default;
};

/// Lets one thread sleep until another has published progress. Park polls a little first, which
/// catches progress a few microseconds away without a sleep; Unpark costs a system call only
/// while the other side sleeps.
class TFFBParker {
public:
    /// Returns once ready() holds; ready reads only atomics (sequentially consistent).
    template <class TReady>
    void Park(TReady ready);
    /// Call after publishing what the sleeper's ready() looks at.
    void Unpark();
    [[nodiscard]] bool Asleep() const { return Sleeping.load(); }

private:
    /// Polls before sleeping: a few microseconds of pause instructions.
    static constexpr int kPollsBeforeSleep = 256;

    std::mutex Lock;
    std::condition_variable Wake;
    std::atomic<bool> Sleeping{false};
};

/// One record on its way through the pipeline, with the samples read for it.
struct TFFBSlot {
    TFFBFrame* Record = nullptr;
    std::int32_t Count = 0; ///< frame samples after the history in Buffer; 0 when none were read
    std::array<float, kFrameBufferSize> Buffer{};
};

/// How long TFFBPipeline::Wait blocks.
enum class EFFBWait {
    Batch, ///< until a batch more has finished (or all pushed ones): room in a full ring
    All,   ///< until every pushed record has finished
};

/// The hand-off between the owner's thread, which reads each frame's samples into a slot, and two
/// workers that run the first and the second stage on it. Slots travel a ring in the order they
/// were pushed, so records come out in that order. A worker is woken only when a batch waits for
/// it or the owner waits or idles, so a stage costs no system call per frame.
class TFFBPipeline {
public:
    using TStage = void (*)(void* context, TFFBSlot& slot);
    static constexpr std::uint32_t kSlots = 32; ///< power of two
    static constexpr std::uint32_t kBatch = 8;  ///< records that wake a worker

    /// Starts both workers; null when the threads or the slots cannot be had.
    static std::unique_ptr<TFFBPipeline> Start(TStage first, TStage second, void* context);
    ~TFFBPipeline(); ///< Stop
    TFFBPipeline(const TFFBPipeline&) = delete;
    TFFBPipeline& operator=(const TFFBPipeline&) = delete;

    /// The slot for the next record, or null while the ring is full (Wait, then take records).
    [[nodiscard]] TFFBSlot* FreeSlot();
    /// Hands the slot FreeSlot gave to the first stage; the owner does not touch it or its record
    /// until TakeFinished returns the record.
    void Push();
    /// Blocks as asked (returns at once when nothing is pushed and not finished).
    void Wait(EFFBWait wait);
    /// Lets the records pushed so far through without waiting for full batches, without blocking:
    /// for an owner that has no frame to push for now (a channel still recording).
    void Kick();
    /// The oldest finished record not yet taken, or null; its slot is free again.
    [[nodiscard]] TFFBFrame* TakeFinished();
    /// Hands every finished record to the list, in the order they were pushed.
    void HandOver(EFFBList& list);
    /// Ends both workers, leaving records still inside as they are. After it the seconds each
    /// stage spent working can be read.
    void Stop();
    [[nodiscard]] double StageSeconds(int stage) const { return Stages[stage & 1].Seconds; }
    /// Whether a stage's worker sleeps now (tests: from then on only a wake-up moves it).
    [[nodiscard]] bool Asleep(int stage) const { return Stages[stage & 1].Parker.Asleep(); }

private:
    TFFBPipeline(TStage first, TStage second, void* context);
    void Work(int stage);

    // Each counter counts slots since the start and is written by one thread only; each sits on
    // a cache line of its own so that the three threads do not fight over one line.
    struct alignas(64) TStageState {
        std::atomic<std::uint32_t> Done{0}; ///< slots this stage has finished
        TStage Run = nullptr;
        TFFBParker Parker;
        double Seconds = 0.0; ///< written by the worker, read after Stop
        std::thread Thread;
    };

    std::unique_ptr<TFFBSlot[]> Slots;
    void* Context = nullptr;
    alignas(64) std::atomic<std::uint32_t> Pushed{0}; // written per frame: a line of its own
    // Written only when the owner waits or stops.
    alignas(64) std::atomic<std::uint32_t> Wanted{0}; ///< the second stage's count the owner waits for
    /// Slots up to this count go on without waiting for a full batch (the owner waits or idles).
    std::atomic<std::uint32_t> FlushTo{0};
    std::atomic<bool> Quit{false};
    std::uint32_t Taken = 0;    // owner only
    std::uint32_t Finished = 0; // owner only: the second stage's count last seen
    TFFBParker Owner;
    TStageState Stages[2];
};

/// A producer of frame definitions for a formant list.
class TFFBSequence {
public:
    virtual ~TFFBSequence() = default;

    virtual bool NextFrame() = 0; // 0: false when none is available now
    virtual bool Exhausted() = 0; // 1: no further frame will come
    /// 2: FrameOrder, or 0 when the record needs no values.
    virtual int FrameCapacity() { return FrameLength <= 0 || FrameAvgWidth < 0 ? 0 : FrameOrder; }
    /// 3: analyses the record created for the current frame and hands finished records to list.
    virtual void ProcessFrame(TFFBFrame* record, EFFBList& list)
    {
        if (record != nullptr)
            list.AddRecord(*record);
    }
    virtual void FlushFrames(EFFBList& /*list*/) {} // 4

    std::int32_t EpochPos = 0;
    std::int32_t EpochPeriod = 0;
    std::int32_t FrameStart = 0;
    std::int32_t FrameLength = 0;
    std::int32_t FrameAvgWidth = 0;
    std::int32_t FrameOrder = 0;
};

/// Pitch-synchronous frames from the epoch finder: each covers one period from a quarter period
/// before its epoch. Records are read in the calling thread, their LPC computed on one worker and
/// their roots on the other; finished records are handed to the list in time order, a few frames
/// after they went in, and all of them by FlushFrames.
class TFFBCompute : public TFFBSequence {
public:
    /// source is the analysed image (the channel behind the 40 Hz high-pass, see
    /// CreateFormantImage); the finder is the external component when loader gives one, else the
    /// built-in one with a 2000 Hz ceiling. With pipelined false (or when the workers cannot be
    /// started) both stages run in the calling thread, with the same results, and each record is
    /// handed over at once.
    TFFBCompute(IWaveImg* source, double weight, double alpha, int order, IEpochFinderLoader* loader,
                bool pipelined = true);
    /// The finder given (tests, benchmarks).
    TFFBCompute(IWaveImg* source, double weight, double alpha, int order, TRef<IEpochFinder> finder,
                bool pipelined);
    ~TFFBCompute() override;
    TFFBCompute(const TFFBCompute&) = delete;
    TFFBCompute& operator=(const TFFBCompute&) = delete;

    bool NextFrame() override;
    bool Exhausted() override;
    void ProcessFrame(TFFBFrame* record, EFFBList& list) override;
    void FlushFrames(EFFBList& list) override;

    [[nodiscard]] double GetSamplePeriod() const { return ReadCalc.GetSamplePeriod(); }
    /// The workers' hand-off, null when the stages run in the calling thread.
    [[nodiscard]] const TFFBPipeline* GetPipeline() const { return Pipe.get(); }

    /// Where the shares of time spent reading, in LPC and in root finding go when the sequence is
    /// freed (diagnostics); null writes nothing.
    void SetConsole(IConsoleOutC* console) { Console.Reset(console); }

private:
    static void LpcStage(void* self, TFFBSlot& slot);
    static void RootStage(void* self, TFFBSlot& slot);
    bool NextDefinition();
    bool TakeEpoch();

    // One calculator per thread: reading (and the readiness checks) in the calling thread, the
    // predictor on the first worker, the roots on the second.
    TFFBCalc ReadCalc;
    TFFBCalc LpcCalc;
    TFFBCalc RootCalc;
    TRef<IEpochFinder> Finder;
    std::unique_ptr<TFFBSlot> Serial;   // the one slot of the serial form
    std::unique_ptr<TFFBPipeline> Pipe; // last: its workers use the calculators above

    std::int32_t LastEpoch = 0;
    std::int32_t PendingPeriod = 0;
    int Counter = 2;       ///< epochs since the last record: 2, so the first epoch gives one
    bool Deferred = false; ///< the current definition waits for a growing channel

    double ReadSeconds = 0.0; // the serial stages add theirs to these two
    double LpcSeconds = 0.0;
    double RootSeconds = 0.0;
    TRef<IConsoleOutC> Console;
};

/// Drives a sequence to its end as a formant list does, owning the records it creates and linking
/// them in time order: a record per frame with the sequence's capacity and order, then the
/// flush. Finished records are kept in the order they were handed over.
class TFFBRun final : public EFFBList {
public:
    /// Stops early after maxIdle NextFrame calls in a row that gave no frame (a stalled source);
    /// true when the sequence came to its end.
    bool Drive(TFFBSequence& sequence, int maxIdle = 1000);

    void AddRecord(TFFBFrame& record) override { Done.push_back(&record); }

    [[nodiscard]] const std::vector<TFFBFrame*>& Finished() const { return Done; }
    [[nodiscard]] const std::vector<std::unique_ptr<TFFBFrame>>& Records() const { return Owned; }

private:
    std::vector<std::unique_ptr<TFFBFrame>> Owned;
    std::vector<TFFBFrame*> Done;
};

template <class TReady>
void TFFBParker::Park(TReady ready)
{
    for (int i = 0; i < kPollsBeforeSleep; ++i) {
        if (ready())
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    std::unique_lock<std::mutex> guard(Lock);
    // Sleeping is stored before ready() looks again, and Unpark reads it after its caller
    // published: one of the two sees the other, so a wake-up is never lost.
    Sleeping.store(true);
    while (!ready())
        Wake.wait(guard);
    Sleeping.store(false);
}

/// The channel image behind the default 40 Hz high-pass, as formants are computed on it; null
/// when it cannot be made.
TRef<IWaveImg> CreateFormantImage(IWaveImg* channel);

} // namespace vk27
