// Paced background work: a worker thread that only paces steps run on the user-interface thread,
// a compute thread that runs one job at a time off it, and the round-robin update list of a
// multichannel set.
#pragma once

#include "ui/framework/Invoke.h"
#include "wave/Notify.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vk27 {

class UpdateThread;

/// Called on the worker thread each time it wakes. It must not touch counted objects or widgets:
/// the pacing callback only posts the thread's id (MakePostInvokeCallback).
using TUpdCallback = std::function<void(UpdateThread& thread)>;

/// The callback that binds a thread to a window: posts WM_INVOKE with the thread's id to it.
TUpdCallback MakePostInvokeCallback(TWndHandle window);

/// A wake-up that stays set until one waiter takes it (an auto-reset event).
class TWakeEvent {
public:
    void Set();
    /// Blocks until set or until stop() holds (checked whenever the event is set or Interrupt is
    /// called); answers whether the event was taken.
    bool Wait(const std::function<bool()>& stop);
    /// Sleeps up to ms milliseconds; returns early when stop() holds after an Interrupt.
    void Sleep(std::int32_t ms, const std::function<bool()>& stop);
    /// Wakes every Wait and Sleep so that they look at their stop condition again.
    void Interrupt();
    void Reset();

private:
    std::mutex Lock;
    std::condition_variable Changed;
    bool Signalled = false;
};

/// The pacing worker. All operations but Signal are for the user-interface thread; Running,
/// Active and Backoff are atomics the worker reads, the callback is under a lock.
class UpdateThread : public EInvoke {
public:
    UpdateThread(const UpdateThread&) = delete;
    UpdateThread& operator=(const UpdateThread&) = delete;

    /// One paced step (posted, user-interface thread).
    void Invoke() override; // 0

    /// A callback given while none is set starts the worker; none given stops it; otherwise the
    /// stored callback is only replaced.
    void SetCallback(TUpdCallback callback);
    /// Ends the worker and always waits for it: its objects are never freed under it.
    void Stop();
    void SetActive(bool on);
    /// Any thread: wakes the worker.
    void Signal() { WakeEvent.Set(); }

    bool IsRunning() const { return Running.load(); }
    bool IsActive() const { return Active.load(); }
    /// Milliseconds the worker pauses before each posted step; never below 0.
    std::int32_t GetBackoff() const { return Backoff.load(); }
    bool HasWorker() const { return ThreadHandle.joinable(); }

protected:
    UpdateThread() = default;
    /// Stops the worker first.
    ~UpdateThread();

    virtual void Execute();      // 1: the worker's body
    virtual void DoUpdate() = 0; // 2: the step itself

    /// Calls the callback under its lock, so that it is never replaced or cleared while it runs.
    void CallCallback();

    std::atomic<bool> Running{false};
    std::atomic<bool> Active{false};
    std::atomic<std::int32_t> Backoff{0};
    TWakeEvent WakeEvent;

private:
    std::mutex CallbackLock;
    TUpdCallback Callback;
    std::thread ThreadHandle;
};

/// Runs one job at a time off the user-interface thread. Signal starts one run; the caller pairs
/// every Signal with one WaitDone before it signals again or reads the job's results.
class ComputeThread : public UpdateThread {
public:
    /// The job runs on the worker with this thread as argument.
    explicit ComputeThread(TUpdCallback job);
    ~ComputeThread();

    /// Blocks until the last run ended. Returns at once when the worker is gone.
    void WaitDone();

protected:
    void Execute() override;
    void DoUpdate() override {}

private:
    std::mutex DoneLock;
    std::condition_variable DoneChanged;
    bool Done = false;
};

/// Flag bits of TUpdList::Add above the 16 stored ones.
/// Move the entry to the insert position and run one step at once (after scrolling).
inline constexpr std::uint32_t kUpdNow = 0x10000;
/// The entry follows a live source (a recording, playback): its work ends only with the
/// source, so FinishUpdates does not wait for it.
inline constexpr std::uint32_t kUpdLive = 0x20000;

/// The round-robin update list of a multichannel set. Entries are not counted: whoever adds one
/// removes it before the event goes away (TListedUpdate does so itself). User-interface thread.
class TUpdList : public UpdateThread {
public:
    static constexpr std::int32_t kMaxEntries = 128;

    TUpdList() = default;
    ~TUpdList();

    /// Ignored when full or already listed (same event, same low 16 bits of flags).
    void Add(EUpdateEvent* event, std::uint32_t flags);
    void Remove(EUpdateEvent* event, std::uint32_t flags);
    /// Removes every entry of the event, whatever its flags.
    void RemoveAll(EUpdateEvent* event);
    /// Whether the event has an entry, whatever its flags.
    bool Lists(const EUpdateEvent* event) const;
    std::int32_t EntryCount() const { return Count; }
    /// Runs steps, painting first, until no entry with bounded work is left. Entries that follow
    /// a live source keep their turns meanwhile but are not waited for.
    void FinishUpdates();
    /// Entries added without kUpdLive.
    std::int32_t BoundedCount() const;

    /// One round-robin step; nothing when the list is empty.
    void DoUpdate() override; // 2

private:
    struct TEntry {
        EUpdateEvent* Event = nullptr;
        std::uint16_t Flags = 0;
        bool Live = false;
    };

    std::int32_t Find(EUpdateEvent* event, std::uint16_t flags) const;
    void ForgetListed();

    std::int32_t Count = 0;
    std::int32_t NextIndex = 1;
    std::int32_t InsertPos = 1;
    std::array<TEntry, kMaxEntries + 1> Entries{}; // positions 1..Count
};

/// An update event that removes its entries from its list when it is destroyed, so that the
/// list never calls a dead event.
class TListedUpdate : public EUpdateEvent {
public:
    TListedUpdate(const TListedUpdate&) = delete;
    TListedUpdate& operator=(const TListedUpdate&) = delete;

    /// Adds this event to list (one list per event; a second list replaces the first).
    void AddTo(TUpdList& list, std::uint32_t flags);
    void RemoveFrom(std::uint32_t flags);
    TUpdList* List() const { return Owner; }

protected:
    TListedUpdate() = default;
    ~TListedUpdate();

private:
    friend class TUpdList;
    TUpdList* Owner = nullptr;
};

} // namespace vk27
