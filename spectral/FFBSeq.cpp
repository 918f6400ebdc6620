/*
 * Turns epochs into formant frames, with sample reading, LPC and root finding overlapped on three
 * threads. A caller asks NextFrame for a definition, creates a record for it and passes that to
 * ProcessFrame; the samples go into a ring slot, two workers process the slot in turn, and the
 * owner's thread collects finished records for the list. FlushFrames comes last, since records may
 * still be inside until then. The threads share free-running 32-bit counters: taken, done by the
 * second stage, done by the first and pushed, each at most the next, with at most 32 between the
 * ends.
 */
#include "spectral/FFBSeq.h"

#include "filters/HPF.h"
#include "text/Numbers.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <string>

namespace vk27 {
namespace {

constexpr double kFormantF0CeilingHz = 2000.0;
constexpr double kFormantHighPassHz = 40.0;
/// Epochs taken in one NextFrame call at most: a finder that keeps answering without a frame
/// (a faulty external one) cannot hold the caller.
constexpr int kMaxEpochsPerCall = 1 << 16;
/// In an unvoiced stretch only every third epoch gives a record: the finder's unvoiced epochs
/// come far closer together than the frames a formant track needs there.
constexpr int kUnvoicedEpochsPerFrame = 3;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frame positions are summed in 64 bits and saturate here, so an epoch near the end of the 32-bit
// range cannot wrap to a negative start.
std::int32_t ClampToInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

void TFFBParker::Unpark()
{
    if (!Sleeping.load())
        return;
    // Taking the lock once waits for a sleeper that is between its last look and its wait.
    {
        std::lock_guard<std::mutex> guard(Lock);
    }
    Wake.notify_one();
}

TFFBPipeline::TFFBPipeline(TStage first, TStage second, void* context)
    : Slots(new TFFBSlot[kSlots]), Context(context)
{
    // Both functions are set before a thread exists, so the workers can read Run without
    // synchronisation.
    Stages[0].Run = first;
    Stages[1].Run = second;
}

std::unique_ptr<TFFBPipeline> TFFBPipeline::Start(TStage first, TStage second, void* context)
{
    std::unique_ptr<TFFBPipeline> pipe;
    try {
        pipe.reset(new TFFBPipeline(first, second, context));
        for (int stage = 0; stage < 2; ++stage)
            pipe->Stages[stage].Thread = std::thread([p = pipe.get(), stage] { p->Work(stage); });
    } catch (const std::exception&) {
        // No memory or no threads: the caller computes serially. Stop joins what was started.
        pipe.reset();
    }
    return pipe;
}

TFFBPipeline::~TFFBPipeline()
{
    Stop();
}

void TFFBPipeline::Stop()
{
    // Quit goes first because the parked worker's condition reads it; woken earlier, the worker
    // would go back to sleep and the join would hang. A second call finds no joinable thread and
    // changes nothing.
    Quit.store(true);
    for (TStageState& stage : Stages) {
        stage.Parker.Unpark();
        if (stage.Thread.joinable())
            stage.Thread.join();
    }
}

// Reserves nothing: the same slot comes back until Push advances the counter. The unsigned
// difference stays right when the counters wrap, and because the ring size is a power of two the
// slot index also runs on without a jump.
TFFBSlot* TFFBPipeline::FreeSlot()
{
    const std::uint32_t pushed = Pushed.load(std::memory_order_relaxed);
    if (pushed - Taken >= kSlots)
        return nullptr;
    return &Slots[pushed % kSlots];
}

void TFFBPipeline::Push()
{
    const std::uint32_t pushed = Pushed.load(std::memory_order_relaxed) + 1;
    // This store publishes the slot's contents. It is sequentially consistent because Unpark reads
    // Sleeping right after it; with a weaker order both sides could miss each other.
    Pushed.store(pushed);
    if (pushed - Stages[0].Done.load() >= kBatch)
        Stages[0].Parker.Unpark();
}

void TFFBPipeline::Wait(EFFBWait wait)
{
    const std::uint32_t pushed = Pushed.load(std::memory_order_relaxed);
    const std::uint32_t outstanding = pushed - Taken;
    // The target counts from Taken, not from the slots finished since the call. With 32 pushed and
    // none taken, Batch waits until 8 are done, and returns at once if they already are.
    const std::uint32_t want = wait == EFFBWait::All ? outstanding : std::min(outstanding, kBatch);
    const auto reached = [&] { return Stages[1].Done.load() - Taken >= want; };
    if (reached())
        return;
    Wanted.store(Taken + want);
    // Both targets are stored before the wake-ups. FlushTo covers everything pushed, so a
    // remainder smaller than a batch also moves on.
    FlushTo.store(pushed);
    Stages[0].Parker.Unpark();
    // The second stage is woken directly too: if the first has already finished its slots, it has
    // no further slot after which to wake it.
    Stages[1].Parker.Unpark();
    Owner.Park(reached);
}

void TFFBPipeline::Kick()
{
    // Relaxed loads are enough here, as Pushed and FlushTo are written by the owner's thread
    // alone.
    const std::uint32_t pushed = Pushed.load(std::memory_order_relaxed);
    // Once FlushTo covers every pushed slot each stage passes them on by itself.
    if (FlushTo.load(std::memory_order_relaxed) == pushed)
        return;
    FlushTo.store(pushed);
    Stages[0].Parker.Unpark();
    Stages[1].Parker.Unpark();
}

TFFBFrame* TFFBPipeline::TakeFinished()
{
    if (Taken == Finished) {
        // Finished caches the second stage's count, so the shared counter is read only once the
        // known records are used up. The acquire makes the workers' writes to those records
        // visible here.
        Finished = Stages[1].Done.load(std::memory_order_acquire);
        if (Taken == Finished)
            return nullptr;
    }
    return Slots[Taken++ % kSlots].Record;
}

void TFFBPipeline::HandOver(EFFBList& list)
{
    while (TFFBFrame* done = TakeFinished())
        list.AddRecord(*done);
}

void TFFBPipeline::Work(int stage)
{
    TStageState& self = Stages[stage];
    // The first stage follows the push counter and the second follows the first stage's count,
    // which keeps the slots in order without a lock.
    const std::atomic<std::uint32_t>& input = stage == 0 ? Pushed : Stages[0].Done;
    std::uint32_t next = 0;
    for (;;) {
        self.Parker.Park([&] { return Quit.load() || input.load() != next; });
        // Quit wins over waiting input, so slots not yet started may stay unprocessed. It is
        // looked at only here, so a worker first catches up with its input before it ends.
        if (Quit.load())
            return;
        const auto start = std::chrono::steady_clock::now();
        // The input is read again after each run of slots, so work that arrives meanwhile is taken
        // without parking.
        for (std::uint32_t end = input.load(); next != end; end = input.load()) {
            for (; next != end; ++next) {
                self.Run(Context, Slots[next % kSlots]);
                self.Done.store(next + 1);
                // The next stage sleeps until a batch waits for it, or until the owner waits or idles.
                if (stage == 0) {
                    // The signed difference keeps the comparison right across a counter wrap. With
                    // FlushTo at 10, finishing slot count 9 gives 1 and wakes the next stage,
                    // while 11 gives -1 and leaves it to the batch rule.
                    if (next + 1 - Stages[1].Done.load() >= kBatch ||
                        static_cast<std::int32_t>(FlushTo.load() - (next + 1)) >= 0)
                        Stages[1].Parker.Unpark();
                } else if (static_cast<std::int32_t>(next + 1 - Wanted.load()) >= 0) {
                    Owner.Unpark();
                }
            }
        }
        // Time spent parked is left out: the clock starts after Park returns and stops when the
        // input is used up.
        self.Seconds += SecondsSince(start);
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
        // The capacity is asked for only after NextFrame succeeded, because it depends on the
        // frame length set there. Each record has its own allocation, so its address holds while
        // the vector grows.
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
    // The flush also runs after an early stop, so records already handed in still reach the list;
    // the result is then false unless the sequence has ended.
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
    : TFFBCompute(source, weight, alpha, order, CreateEpochFinder(kFormantF0CeilingHz, loader), pipelined)
{
}

TFFBCompute::TFFBCompute(IWaveImg* source, double weight, double alpha, int order, TRef<IEpochFinder> finder,
                         bool pipelined)
    : ReadCalc(source, weight, alpha, order), LpcCalc(source, weight, alpha, order),
      RootCalc(source, weight, alpha, order), Finder(std::move(finder))
{
    FrameOrder = ReadCalc.GetOrder();
    if (pipelined)
        Pipe = TFFBPipeline::Start(&TFFBCompute::LpcStage, &TFFBCompute::RootStage, this);
    // The single slot exists only when there is no pipeline, and ProcessFrame relies on having one
    // or the other.
    if (!Pipe)
        Serial = std::make_unique<TFFBSlot>();
    if (Finder && source != nullptr) {
        TRef<IWaveSourceC> input;
        source->CreateSource(input.Out());
        Finder->Connect(input.Get());
    }
}

TFFBCompute::~TFFBCompute()
{
    // The workers run on the calculators and records: they end before anything here goes.
    if (Pipe) {
        // The stage times may be read only after Stop has joined the workers that write them.
        Pipe->Stop();
        LpcSeconds += Pipe->StageSeconds(0);
        RootSeconds += Pipe->StageSeconds(1);
        Pipe.reset();
    }
    if (Finder)
        Finder->Connect(nullptr);
    if (Console) {
        const double total = ReadSeconds + LpcSeconds + RootSeconds;
        if (total > 0.0) {
            const std::string text = "formant stages: read " + FormatReal(100.0 * ReadSeconds / total, 0, 1) +
                                     " %, lpc " + FormatReal(100.0 * LpcSeconds / total, 0, 1) +
                                     " %, roots " + FormatReal(100.0 * RootSeconds / total, 0, 1) + " %";
            Console->TextOutLn(text.c_str());
        }
    }
}

bool TFFBCompute::Exhausted()
{
    // A deferred definition or a pending period still owes a frame, even when the finder is at its
    // end.
    return !Deferred && PendingPeriod <= 0 && (!Finder || Finder->AtEnd());
}

bool TFFBCompute::NextFrame()
{
    if (NextDefinition())
        return true;
    // No frame for now (a channel still recording): the records inside are finished without
    // waiting for a batch, so that the next call hands them over.
    if (Pipe)
        Pipe->Kick();
    return false;
}

bool TFFBCompute::NextDefinition()
{
    // While a definition is deferred the finder is not advanced; only the readiness check below is
    // repeated.
    if (!Deferred) {
        if (!Finder)
            return false;
        if (Finder->AtEnd()) {
            if (PendingPeriod <= 0)
                return false;
            // The closing frame: one more period after the last epoch.
            const std::int32_t p = PendingPeriod;
            FrameLength = p;
            // With the last epoch at 1000 and a period of 80, the closing frame starts at 1060, is
            // 80 long and has its epoch at 1080. Clearing PendingPeriod below makes it come once.
            FrameStart = ClampToInt32(std::int64_t{LastEpoch} + p - p / 4);
            EpochPos = ClampToInt32(std::int64_t{LastEpoch} + p);
            EpochPeriod = 0;
            PendingPeriod = 0;
        } else if (!TakeEpoch()) {
            return false;
        }
    }
    // A channel still recording may not hold the frame yet: keep the definition for a later call.
    Deferred = FrameLength > 0 && ReadCalc.FrameReady(FrameStart, FrameLength) == EFrameReady::Later;
    return !Deferred;
}

bool TFFBCompute::TakeEpoch()
{
    for (int calls = 0; calls < kMaxEpochsPerCall; ++calls) {
        std::int32_t t = 0, period = 0, segStart = 0, segLength = 0;
        double f0Hz = 0.0;
        if (!Finder->FindNext(&t, &period, &f0Hz, &segStart, &segLength))
            return false;
        // An epoch that is voiced, or that follows a voiced one, gives a record at once. Otherwise
        // the counter must climb back to 3 from the 0 set by the last record.
        if (PendingPeriod > 0 || period > 0)
            Counter = kUnvoicedEpochsPerFrame;
        else
            ++Counter;
        if (Counter < kUnvoicedEpochsPerFrame)
            continue;
        std::int32_t length = 0;
        if (period >= 1) {
            // The shorter of the two neighbouring periods is used: 80 pending and 100 new give 80,
            // as do 100 and 80. After an unvoiced epoch the new period stands alone.
            length = PendingPeriod > 0 && PendingPeriod < period ? PendingPeriod : period;
        } else if (PendingPeriod >= 1) {
            // Voicing has just ended, so the finder's position is replaced by one period after the
            // last epoch. An unvoiced epoch with nothing pending keeps its position and gets
            // length 0.
            t = ClampToInt32(std::int64_t{LastEpoch} + PendingPeriod);
            length = PendingPeriod;
        }
        FrameLength = length;
        FrameStart = ClampToInt32(std::int64_t{t} - length / 4);
        LastEpoch = t;
        // A negative period counts as unvoiced and must not remain pending, though EpochPeriod
        // keeps the value as the finder gave it.
        PendingPeriod = std::max(period, 0);
        EpochPos = t;
        EpochPeriod = period;
        Counter = 0;
        return true;
    }
    return false;
}

void TFFBCompute::LpcStage(void* self, TFFBSlot& slot)
{
    auto& s = *static_cast<TFFBCompute*>(self);
    if (slot.Record->FrameLength > 0 && slot.Count > 0)
        static_cast<void>(s.LpcCalc.LpcIntoFrame(*slot.Record, slot.Buffer, slot.Count));
}

void TFFBCompute::RootStage(void* self, TFFBSlot& slot)
{
    auto& s = *static_cast<TFFBCompute*>(self);
    // Roots need the coefficients of the first stage; the slot's samples are no longer used.
    if (slot.Record->CoefCount > 0)
        static_cast<void>(s.RootCalc.FormantsIntoFrame(*slot.Record));
}

void TFFBCompute::ProcessFrame(TFFBFrame* record, EFFBList& list)
{
    // A null record adds no work and just collects what has finished.
    if (record == nullptr) {
        if (Pipe)
            Pipe->HandOver(list);
        return;
    }
    TFFBSlot* slot = Serial.get();
    if (Pipe) {
        slot = Pipe->FreeSlot();
        if (slot == nullptr) {
            // The workers are behind: hand over a batch to make room.
            Pipe->Wait(EFFBWait::Batch);
            Pipe->HandOver(list);
            // The ring was full, so the wait finished at least 8 records and handing them over
            // freed their slots; this call therefore gives a slot.
            slot = Pipe->FreeSlot();
        }
    }
    // The image is read here only, in the thread the list calls from.
    auto start = std::chrono::steady_clock::now();
    slot->Record = record;
    // Count is set even for an empty frame, as a reused slot still holds the previous record's
    // value.
    slot->Count = record->FrameLength > 0
                      ? ReadCalc.ReadFrame(record->FrameStart, record->FrameLength, slot->Buffer)
                      : 0;
    ReadSeconds += SecondsSince(start);
    if (Pipe) {
        Pipe->Push();
        Pipe->HandOver(list);
        return;
    }
    start = std::chrono::steady_clock::now();
    LpcStage(this, *slot);
    const auto rootStart = std::chrono::steady_clock::now();
    LpcSeconds += std::chrono::duration<double>(rootStart - start).count();
    RootStage(this, *slot);
    RootSeconds += SecondsSince(rootStart);
    list.AddRecord(*record);
}

void TFFBCompute::FlushFrames(EFFBList& list)
{
    if (!Pipe)
        return;
    Pipe->Wait(EFFBWait::All);
    Pipe->HandOver(list);
}

} // namespace vk27
