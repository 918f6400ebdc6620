#include "spectral/FFBSeq.h"

#include "filters/HPF.h"
#include "text/Numbers.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

namespace vk27 {
namespace {

constexpr double kFormantF0CeilingHz = 2000.0;
constexpr double kFormantHighPassHz = 40.0;
/// Epochs taken in one NextFrame call at most: a finder that keeps answering without a frame
/// (a faulty external one) cannot hold the caller.
constexpr int kMaxEpochsPerCall = 1 << 16;
/// Polls of a worker's state before a side blocks. Kept short: on a loaded machine a longer spin
/// (100-200 us) took processor time the other threads needed and made a run slower, not faster.
constexpr int kSpinPolls = 256;

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

/// Polls until busy reads want; true when it did within the bound.
bool SpinFor(const std::atomic<bool>& busy, bool want)
{
    for (int i = 0; i < kSpinPolls; ++i) {
        if (busy.load(std::memory_order_acquire) == want)
            return true;
        Relax();
    }
    return false;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::int32_t ClampToInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

TFFBThreadWorker::TFFBThreadWorker() : Thread([this] { Loop(); }) {}

TFFBThreadWorker::~TFFBThreadWorker()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Quit = true;
    }
    Changed.notify_all();
    Thread.join();
}

void TFFBThreadWorker::Signal(void (*job)(void*), void* context)
{
    Wait();
    {
        std::lock_guard<std::mutex> guard(Lock);
        Job = job;
        Context = context;
        Busy.store(true, std::memory_order_release);
    }
    Changed.notify_all();
}

void TFFBThreadWorker::Wait()
{
    if (SpinFor(Busy, false))
        return;
    std::unique_lock<std::mutex> guard(Lock);
    Changed.wait(guard, [this] { return !Busy.load(std::memory_order_relaxed); });
}

void TFFBThreadWorker::Loop()
{
    for (;;) {
        SpinFor(Busy, true);
        std::unique_lock<std::mutex> guard(Lock);
        Changed.wait(guard, [this] { return Quit || Busy.load(std::memory_order_relaxed); });
        if (!Busy.load(std::memory_order_relaxed))
            return; // quit with no job left
        void (*job)(void*) = Job;
        void* context = Context;
        guard.unlock();
        job(context);
        guard.lock();
        Busy.store(false, std::memory_order_release);
        guard.unlock();
        Changed.notify_all();
    }
}

bool TFFBRun::Drive(TFFBSequence& sequence, int maxIdle)
{
    int idle = 0;
    while (!sequence.Exhausted()) {
        if (!sequence.NextFrame()) {
            if (++idle >= maxIdle)
                break;
            continue;
        }
        idle = 0;
        auto record = std::make_unique<TFFBFrame>(sequence.FrameCapacity(), sequence.FrameOrder);
        record->FrameStart = sequence.FrameStart;
        record->FrameLength = sequence.FrameLength;
        record->SpanStart = sequence.FrameStart;
        record->SpanLength = sequence.FrameLength;
        if (!Owned.empty()) {
            record->Prev = Owned.back().get();
            Owned.back()->Next = record.get();
        }
        Owned.push_back(std::move(record));
        sequence.ProcessFrame(Owned.back().get(), *this);
    }
    sequence.FlushFrames(*this);
    return sequence.Exhausted();
}

TRef<IWaveImg> CreateFormantImage(IWaveImg* channel)
{
    TRef<IWaveImg> image;
    if (channel == nullptr)
        return image;
    TRef<IWaveFilterC> highPass = TRef<IWaveFilterC>(New<THPF>(kFormantHighPassHz));
    channel->CreateFiltered(highPass.Get(), image.Out());
    return image;
}

TFFBCompute::TFFBCompute(IWaveImg* source, double weight, double alpha, int order, IEpochFinderLoader* loader,
                         bool pipelined)
    : TFFBCompute(source, weight, alpha, order, CreateEpochFinder(kFormantF0CeilingHz, loader),
                  pipelined ? std::unique_ptr<IFFBWorker>(new TFFBThreadWorker)
                            : std::unique_ptr<IFFBWorker>(new TFFBInlineWorker),
                  pipelined ? std::unique_ptr<IFFBWorker>(new TFFBThreadWorker)
                            : std::unique_ptr<IFFBWorker>(new TFFBInlineWorker))
{
}

TFFBCompute::TFFBCompute(IWaveImg* source, double weight, double alpha, int order, TRef<IEpochFinder> finder,
                         std::unique_ptr<IFFBWorker> lpcWorker, std::unique_ptr<IFFBWorker> rootWorker)
    : LpcCalc(source, weight, alpha, order), RootCalc(source, weight, alpha, order),
      Finder(std::move(finder)), LpcWorker(std::move(lpcWorker)), RootWorker(std::move(rootWorker))
{
    FrameOrder = LpcCalc.GetOrder();
    if (!LpcWorker)
        LpcWorker = std::make_unique<TFFBInlineWorker>();
    if (!RootWorker)
        RootWorker = std::make_unique<TFFBInlineWorker>();
    if (Finder && source != nullptr) {
        TRef<IWaveSourceC> input;
        source->CreateSource(input.Out());
        Finder->Connect(input.Get());
    }
}

TFFBCompute::~TFFBCompute()
{
    // The jobs point into this object: they end before anything here goes.
    LpcWorker->Wait();
    RootWorker->Wait();
    LpcWorker.reset();
    RootWorker.reset();
    if (Finder)
        Finder->Connect(nullptr);
    if (Console != nullptr) {
        const double total = ReadSeconds + LpcSeconds + RootSeconds;
        if (total > 0.0) {
            const std::string text = "formant stages: read " + FormatReal(100.0 * ReadSeconds / total, 0, 1) +
                                     " %, lpc " + FormatReal(100.0 * LpcSeconds / total, 0, 1) +
                                     " %, roots " + FormatReal(100.0 * RootSeconds / total, 0, 1) + " %";
            Console->TextOutLn(text.c_str());
        }
        ReleaseSafe(Console);
    }
}

bool TFFBCompute::Exhausted()
{
    return !Deferred && PendingPeriod <= 0 && (!Finder || Finder->AtEnd());
}

bool TFFBCompute::NextFrame()
{
    if (!Deferred) {
        if (!Finder)
            return false;
        if (Finder->AtEnd()) {
            if (PendingPeriod <= 0)
                return false;
            // The closing frame: one more period after the last epoch.
            const std::int32_t p = PendingPeriod;
            FrameLength = p;
            FrameStart = ClampToInt32(std::int64_t{LastEpoch} + p - p / 4);
            EpochPos = ClampToInt32(std::int64_t{LastEpoch} + p);
            EpochPeriod = 0;
            PendingPeriod = 0;
        } else if (!TakeEpoch()) {
            return false;
        }
    }
    // A channel still recording may not hold the frame yet: keep the definition for a later call.
    Deferred = FrameLength > 0 && LpcCalc.FrameReady(FrameStart, FrameLength) == EFrameReady::Later;
    return !Deferred;
}

bool TFFBCompute::TakeEpoch()
{
    for (int calls = 0; calls < kMaxEpochsPerCall; ++calls) {
        std::int32_t t = 0, period = 0, segStart = 0, segLength = 0;
        double f0Hz = 0.0;
        if (!Finder->FindNext(&t, &period, &f0Hz, &segStart, &segLength))
            return false;
        if (PendingPeriod > 0 || period > 0)
            Counter = 3;
        else
            ++Counter;
        if (Counter < 3)
            continue;
        std::int32_t length = 0;
        if (period >= 1) {
            length = PendingPeriod > 0 && PendingPeriod < period ? PendingPeriod : period;
        } else if (PendingPeriod >= 1) {
            t = ClampToInt32(std::int64_t{LastEpoch} + PendingPeriod);
            length = PendingPeriod;
        }
        FrameLength = length;
        FrameStart = ClampToInt32(std::int64_t{t} - length / 4);
        LastEpoch = t;
        PendingPeriod = std::max(period, 0);
        EpochPos = t;
        EpochPeriod = period;
        Counter = 0;
        return true;
    }
    return false;
}

void TFFBCompute::LpcJob(void* self)
{
    auto& s = *static_cast<TFFBCompute*>(self);
    const auto start = std::chrono::steady_clock::now();
    if (s.LpcRecord->FrameLength > 0 && s.BufferCount > 0)
        static_cast<void>(s.LpcCalc.LpcIntoFrame(*s.LpcRecord, s.Buffer, s.BufferCount));
    s.LpcSeconds += SecondsSince(start);
}

void TFFBCompute::RootJob(void* self)
{
    auto& s = *static_cast<TFFBCompute*>(self);
    const auto start = std::chrono::steady_clock::now();
    if (s.RootRecord->CoefCount > 0)
        static_cast<void>(s.RootCalc.FormantsIntoFrame(*s.RootRecord));
    s.RootSeconds += SecondsSince(start);
}

void TFFBCompute::ProcessFrame(TFFBFrame* record, EFFBList& list)
{
    TFFBFrame* analysed = nullptr;
    if (LpcRecord != nullptr) {
        LpcWorker->Wait();
        analysed = LpcRecord;
        LpcRecord = nullptr;
    }
    if (record != nullptr) {
        // The image is read here only, while no job reads the buffer.
        BufferCount =
            record->FrameLength > 0 ? LpcCalc.ReadFrame(record->FrameStart, record->FrameLength, Buffer) : 0;
        LpcRecord = record;
        LpcWorker->Signal(&TFFBCompute::LpcJob, this);
    }
    if (RootRecord != nullptr) {
        RootWorker->Wait();
        TFFBFrame* done = RootRecord;
        RootRecord = nullptr;
        list.FrameDone(*done);
    }
    if (analysed != nullptr) {
        RootRecord = analysed;
        RootWorker->Signal(&TFFBCompute::RootJob, this);
    }
}

void TFFBCompute::FlushFrames(EFFBList& list)
{
    while (LpcRecord != nullptr || RootRecord != nullptr)
        ProcessFrame(nullptr, list);
}

} // namespace vk27
