// Producers of formant frames: the sequence a formant list drives, and the pitch-synchronous
// computation whose three stages (reading samples, LPC, root finding) overlap on two workers.
#pragma once

#include "spectral/FFBCalc.h"
#include "timedomain/EpchFind.h"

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
    virtual void FrameDone(TFFBFrame& record) = 0;

protected:
    ~EFFBList() = default;
};

/// Runs one job at a time when signalled and can be waited for. A record handed to a job is read
/// by its owner only after Wait has returned.
class IFFBWorker {
public:
    virtual ~IFFBWorker() = default;
    /// Starts job(context); the previous job must have been waited for.
    virtual void Signal(void (*job)(void*), void* context) = 0;
    /// Blocks until the last job has ended.
    virtual void Wait() = 0;
};

/// Runs the job in the calling thread at once: the serial form of the pipeline.
class TFFBInlineWorker final : public IFFBWorker {
public:
    void Signal(void (*job)(void*), void* context) override { job(context); }
    void Wait() override {}
};

/// Runs the jobs on a thread of its own, started at construction and joined at destruction. Both
/// sides poll the state briefly before they block, which catches a job that ends within a few
/// microseconds without a sleep and a wake-up.
class TFFBThreadWorker final : public IFFBWorker {
public:
    TFFBThreadWorker();
    ~TFFBThreadWorker() override;
    TFFBThreadWorker(const TFFBThreadWorker&) = delete;
    TFFBThreadWorker& operator=(const TFFBThreadWorker&) = delete;

    void Signal(void (*job)(void*), void* context) override;
    void Wait() override;

private:
    void Loop();

    std::mutex Lock;
    std::condition_variable Changed;
    void (*Job)(void*) = nullptr;
    void* Context = nullptr;
    std::atomic<bool> Busy{false}; // written under Lock; polled without it
    bool Quit = false;
    std::thread Thread; // last: starts once the state above exists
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
            list.FrameDone(*record);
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
/// their roots on the other.
class TFFBCompute : public TFFBSequence {
public:
    /// source is the analysed image (the channel behind the 40 Hz high-pass, see
    /// CreateFormantImage); the finder is the external component when loader gives one, else the
    /// built-in one with a 2000 Hz ceiling. With pipelined false both stages run in the calling
    /// thread, in the same order and with the same results.
    TFFBCompute(IWaveImg* source, double weight, double alpha, int order, IEpochFinderLoader* loader,
                bool pipelined = true);
    /// The finder given, with the workers given (tests, benchmarks).
    TFFBCompute(IWaveImg* source, double weight, double alpha, int order, TRef<IEpochFinder> finder,
                std::unique_ptr<IFFBWorker> lpcWorker, std::unique_ptr<IFFBWorker> rootWorker);
    ~TFFBCompute() override;

    bool NextFrame() override;
    bool Exhausted() override;
    void ProcessFrame(TFFBFrame* record, EFFBList& list) override;
    void FlushFrames(EFFBList& list) override;

    [[nodiscard]] double GetSamplePeriod() const { return LpcCalc.GetSamplePeriod(); }

    /// Where the shares of time spent reading, in LPC and in root finding go when the sequence is
    /// freed (diagnostics); nil writes nothing.
    void SetConsole(IConsoleOutC* console) { AssignRef(Console, console); }

private:
    static void LpcJob(void* self);
    static void RootJob(void* self);
    bool TakeEpoch();

    TFFBCalc LpcCalc;  // the LPC worker's state and the calling thread's reading
    TFFBCalc RootCalc; // the root worker's state
    TRef<IEpochFinder> Finder;
    std::unique_ptr<IFFBWorker> LpcWorker;
    std::unique_ptr<IFFBWorker> RootWorker;
    std::array<float, kFrameBufferSize> Buffer{};
    std::int32_t BufferCount = 0;
    TFFBFrame* LpcRecord = nullptr;
    TFFBFrame* RootRecord = nullptr;

    std::int32_t LastEpoch = 0;
    std::int32_t PendingPeriod = 0;
    int Counter = 2;
    bool Deferred = false; ///< the current definition waits for a growing channel

    // Seconds per stage; each written only by the thread that runs the stage, read after both
    // workers were waited for.
    double ReadSeconds = 0.0;
    double LpcSeconds = 0.0;
    double RootSeconds = 0.0;
    IConsoleOutC* Console = nullptr; // counted
};

/// Drives a sequence to its end as a formant list does, owning the records it creates and linking
/// them in time order: a record per frame with the sequence's capacity and order, then the
/// flush. Finished records are kept in the order they were handed over.
class TFFBRun final : public EFFBList {
public:
    /// Stops early after maxIdle NextFrame calls in a row that gave no frame (a stalled source);
    /// true when the sequence came to its end.
    bool Drive(TFFBSequence& sequence, int maxIdle = 1000);

    void FrameDone(TFFBFrame& record) override { Done.push_back(&record); }

    [[nodiscard]] const std::vector<TFFBFrame*>& Finished() const { return Done; }
    [[nodiscard]] const std::vector<std::unique_ptr<TFFBFrame>>& Records() const { return Owned; }

private:
    std::vector<std::unique_ptr<TFFBFrame>> Owned;
    std::vector<TFFBFrame*> Done;
};

/// The channel image behind the default 40 Hz high-pass, as formants are computed on it; nil
/// when it cannot be made.
TRef<IWaveImg> CreateFormantImage(IWaveImg* channel);

} // namespace vk27
