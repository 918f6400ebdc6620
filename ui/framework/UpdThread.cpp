/*
 * Runs background work in small steps that give way to the user interface. A worker thread waits
 * for a wake-up, pauses and calls a callback; for paced work this posts the object to a window,
 * where Invoke does one step and signals the worker again, as long as Active is set. TUpdList
 * takes its steps from listed events in turn, and is active only while it has entries.
 * ComputeThread instead runs the callback as the job itself, between a Signal and a WaitDone.
 */
#include "ui/framework/UpdThread.h"

#include "ui/framework/GenDef.h"

#include <chrono>
#include <utility>

namespace vk27 {

TUpdCallback MakePostInvokeCallback(TWndHandle window)
{
    // Only the id travels: the worker touches neither the window nor the thread's owner.
    return [window](UpdateThread& thread) { PostInvoke(window, thread); };
}

void TWakeEvent::Set()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Signalled = true;
    }
    Changed.notify_all();
}

bool TWakeEvent::Wait(const std::function<bool()>& stop)
{
    std::unique_lock<std::mutex> guard(Lock);
    Changed.wait(guard, [&] { return Signalled || stop(); });
    // False means that stop() ended the wait with no signal pending. A signal and a stop together
    // answer true, which is why the Execute loops test Running again.
    return std::exchange(Signalled, false);
}

void TWakeEvent::Sleep(std::int32_t ms, const std::function<bool()>& stop)
{
    if (ms <= 0) {
        std::this_thread::yield();
        return;
    }
    std::unique_lock<std::mutex> guard(Lock);
    Changed.wait_for(guard, std::chrono::milliseconds(ms), stop);
}

void TWakeEvent::Interrupt()
{
    // Taking the lock orders the caller's change of the stop condition before the waiter's check.
    {
        std::lock_guard<std::mutex> guard(Lock);
    }
    Changed.notify_all();
}

void TWakeEvent::Reset()
{
    std::lock_guard<std::mutex> guard(Lock);
    Signalled = false;
}

UpdateThread::~UpdateThread()
{
    Stop();
}

void UpdateThread::SetCallback(TUpdCallback callback)
{
    if (!callback) {
        Stop();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(CallbackLock);
        Callback = std::move(callback);
    }
    if (ThreadHandle.joinable())
        return;
    // Running must be true before the thread starts, or Execute would leave its loop at once.
    // Reset drops a signal left from an earlier worker.
    Running.store(true);
    WakeEvent.Reset();
    ThreadHandle = std::thread([this] { Execute(); });
    // SetActive signals only while Running is set, so activity switched on before the worker
    // existed gets its first wake-up here.
    if (Active.load())
        Signal();
}

void UpdateThread::Stop()
{
    if (ThreadHandle.joinable()) {
        // The flag is cleared before Interrupt, so that the woken worker finds it false and
        // leaves; otherwise it could go back to waiting and join would block.
        Running.store(false);
        WakeEvent.Interrupt();
        // Always joined: the worker may be inside the callback, which uses this object.
        ThreadHandle.join();
    }
    Running.store(false);
    std::lock_guard<std::mutex> guard(CallbackLock);
    Callback = nullptr;
}

void UpdateThread::SetActive(bool on)
{
    const bool was = Active.exchange(on);
    if (on && !was && Running.load())
        Signal();
}

void UpdateThread::CallCallback()
{
    std::lock_guard<std::mutex> guard(CallbackLock);
    if (Callback)
        Callback(*this);
}

void UpdateThread::Execute()
{
    const auto stopped = [this] { return !Running.load(); };
    while (Running.load()) {
        if (!WakeEvent.Wait(stopped) || !Running.load())
            continue;
        if (Active.load())
            WakeEvent.Sleep(Backoff.load(), stopped);
        if (!Running.load())
            break;
        CallCallback();
    }
}

void UpdateThread::Invoke()
{
    if (!Active.load())
        return;
    IWindowAdapter* adapter = WindowAdapter();
    // Other input waiting: pause a little longer before the next step, else a little less.
    if (adapter != nullptr && adapter->IsMessageWaiting()) {
        Backoff.fetch_add(1);
    } else {
        // Backoff moves by 1 ms per step: 3 becomes 4 with input waiting, else 2, and 0 stays 0.
        std::int32_t backoff = Backoff.load();
        if (backoff > 0)
            Backoff.store(backoff - 1);
    }
    // Painting goes first: the step waits for the next wake-up.
    if (adapter == nullptr || !adapter->IsPaintWaiting())
        DoUpdate();
    // Signalled even when painting held the step back, otherwise the cycle would stop with work
    // left.
    Signal();
}

ComputeThread::ComputeThread(TUpdCallback job)
{
    // Started from this body and not from the base constructor, the thread finds Done and its lock
    // constructed and calls this class's Execute.
    SetCallback(std::move(job));
}

ComputeThread::~ComputeThread()
{
    // The worker must end before this class's members go; the base would stop it too late.
    Stop();
}

void ComputeThread::Execute()
{
    const auto stopped = [this] { return !Running.load(); };
    while (Running.load()) {
        if (!WakeEvent.Wait(stopped) || !Running.load())
            continue;
        CallCallback();
        {
            std::lock_guard<std::mutex> guard(DoneLock);
            Done = true;
        }
        DoneChanged.notify_all();
    }
    // A waiter must not block on a worker that has gone.
    {
        std::lock_guard<std::mutex> guard(DoneLock);
        Done = true;
    }
    DoneChanged.notify_all();
}

void ComputeThread::WaitDone()
{
    std::unique_lock<std::mutex> guard(DoneLock);
    DoneChanged.wait(guard, [this] { return Done || !HasWorker(); });
    Done = false;
}

TUpdList::~TUpdList()
{
    // Listed events that outlive the list would otherwise call RemoveAll on it from their
    // destructors.
    ForgetListed();
    Stop();
}

void TUpdList::ForgetListed()
{
    for (std::int32_t i = 1; i <= Count; ++i) {
        if (auto* listed = dynamic_cast<TListedUpdate*>(Entries[i].Event);
            listed != nullptr && listed->Owner == this)
            listed->Owner = nullptr;
    }
}

std::int32_t TUpdList::Find(EUpdateEvent* event, std::uint16_t flags) const
{
    for (std::int32_t i = 1; i <= Count; ++i) {
        if (Entries[i].Event == event && Entries[i].Flags == flags)
            return i;
    }
    return 0;
}

std::int32_t TUpdList::BoundedCount() const
{
    std::int32_t bounded = 0;
    for (std::int32_t i = 1; i <= Count; ++i)
        bounded += Entries[i].Live ? 0 : 1;
    return bounded;
}

void TUpdList::Add(EUpdateEvent* event, std::uint32_t flags)
{
    if (event == nullptr)
        return;
    const auto low = static_cast<std::uint16_t>(flags & 0xFFFF);
    // Taking the entry out first lets Add list it again at InsertPos instead of ignoring it as a
    // duplicate.
    if ((flags & kUpdNow) != 0)
        Remove(event, flags);
    if (Count >= kMaxEntries || Find(event, low) != 0)
        return;
    if (InsertPos < 1 || InsertPos > Count + 1)
        InsertPos = Count + 1;
    for (std::int32_t i = Count; i >= InsertPos; --i)
        Entries[i + 1] = Entries[i];
    ++Count;
    Entries[InsertPos] = {event, low, (flags & kUpdLive) != 0};
    ++InsertPos;
    // The round keeps its place. With InsertPos 2 and NextIndex 3, InsertPos becomes 3 and
    // NextIndex 4, still the same entry; with NextIndex 2 the new entry itself is next.
    if (NextIndex >= InsertPos)
        ++NextIndex;
    if (Count == 1)
        SetActive(true);
    if ((flags & kUpdNow) != 0)
        DoUpdate();
}

void TUpdList::Remove(EUpdateEvent* event, std::uint32_t flags)
{
    const std::int32_t i = Find(event, static_cast<std::uint16_t>(flags & 0xFFFF));
    if (i == 0)
        return;
    --Count;
    // Example: removing entry 2 of 4 with NextIndex 3 and InsertPos 5 gives 2 and 4, the same
    // places as before. When the next entry itself goes, its successor takes the turn.
    if (i < NextIndex)
        --NextIndex;
    if (i < InsertPos)
        --InsertPos;
    for (std::int32_t k = i; k <= Count; ++k)
        Entries[k] = Entries[k + 1];
    Entries[Count + 1] = {};
    if (Count <= 0)
        SetActive(false);
}

bool TUpdList::Lists(const EUpdateEvent* event) const
{
    for (std::int32_t i = 1; i <= Count; ++i) {
        if (Entries[i].Event == event)
            return true;
    }
    return false;
}

void TUpdList::RemoveAll(EUpdateEvent* event)
{
    // Going down, each removal shifts only entries already looked at.
    for (std::int32_t i = Count; i >= 1; --i) {
        if (i <= Count && Entries[i].Event == event)
            Remove(event, Entries[i].Flags);
    }
}

void TUpdList::DoUpdate()
{
    if (Count <= 0)
        return;
    const std::int32_t n = NextIndex;
    if (Count < n || n < 1)
        NextIndex = 1;
    const std::int32_t c = NextIndex;
    NextIndex = c + 1;
    // The insert position travels with the round when the two coincide: with 3 entries and both at
    // 4, entry 1 runs and both become 2, so an entry added then is served next.
    if (n == InsertPos)
        InsertPos = c + 1;
    // The entry may remove itself (or others) here; the indexes above already moved on.
    const TEntry entry = Entries[c];
    entry.Event->Update(entry.Flags);
}

void TUpdList::FinishUpdates()
{
    IWindowAdapter* adapter = WindowAdapter();
    // Nothing here removes entries: the loop relies on the events taking themselves out when their
    // work is done.
    while (BoundedCount() > 0) {
        if (adapter != nullptr && adapter->IsPaintWaiting())
            adapter->DispatchOnePaint();
        if (Count > 0)
            DoUpdate();
    }
}

void TListedUpdate::AddTo(TUpdList& list, std::uint32_t flags)
{
    if (Owner != nullptr && Owner != &list)
        Owner->RemoveAll(this);
    // Set before Add, because kUpdNow can run Update inside Add, and an Update that calls
    // RemoveFrom needs Owner.
    Owner = &list;
    list.Add(this, flags);
}

void TListedUpdate::RemoveFrom(std::uint32_t flags)
{
    if (Owner == nullptr)
        return;
    Owner->Remove(this, flags);
    // Unlisted, the event must not reach back to a list that may go before it does.
    if (!Owner->Lists(this))
        Owner = nullptr;
}

TListedUpdate::~TListedUpdate()
{
    if (Owner != nullptr)
        Owner->RemoveAll(this);
}

} // namespace vk27
