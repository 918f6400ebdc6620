/*
 * Runs a recorder to its end on the calling thread while other threads may post codes to it. Post
 * fills a locked queue, Dispatch hands the codes to the recorder, and Run alternates that with one
 * display step per listed entry. Once Finished has set Done, Dispatch reports the end and Run
 * returns true. The update list has no lock, so it must be changed only on the thread that calls
 * Run.
 */
#include "acquisition/RecLoop.h"

#include "acquisition/RecImg.h"

#include <algorithm>
#include <chrono>

namespace vk27 {

namespace {

/// How long an idle loop waits for a post before it looks again.
constexpr auto kIdleWait = std::chrono::milliseconds(20);

} // namespace

void TRecLoop::Post(std::int32_t code)
{
    {
        std::lock_guard<std::mutex> hold(QueueLock);
        Queue.push_back(code);
    }
    QueueChanged.notify_one();
}

void TRecLoop::AddUpdate(EUpdateEvent* event)
{
    if (std::find(Updates.begin(), Updates.end(), event) == Updates.end())
        Updates.push_back(event);
}

void TRecLoop::RemoveUpdate(EUpdateEvent* event)
{
    Updates.erase(std::remove(Updates.begin(), Updates.end(), event), Updates.end());
}

bool TRecLoop::Dispatch(TRecImg& recorder)
{
    for (;;) {
        std::int32_t code = 0;
        {
            std::lock_guard<std::mutex> hold(QueueLock);
            // Codes still queued after the end are dropped, because a freed recorder must not be
            // called again.
            if (Done) {
                Queue.clear();
                return false;
            }
            if (Queue.empty())
                return true;
            code = Queue.front();
            Queue.pop_front();
        }
        // The lock is already released here, so a handler can call Post without deadlocking.
        recorder.HandleMessage(code);
    }
}

bool TRecLoop::Run(TRecImg& recorder, std::int64_t maxSteps,
                   const std::function<void(std::int64_t)>& beforeStep)
{
    for (std::int64_t step = 0; step < maxSteps; ++step) {
        if (!Dispatch(recorder))
            return true;
        if (Updates.empty()) {
            // Nothing to show: wait for the device's next post.
            std::unique_lock<std::mutex> hold(QueueLock);
            // An idle wait uses up a step too, so maxSteps bounds the run even when no entry is
            // ever added.
            QueueChanged.wait_for(hold, kIdleWait, [this] { return !Queue.empty(); });
            continue;
        }
        if (beforeStep)
            beforeStep(step);
        // beforeStep may have stopped the recording, so its posts are handled before any entry is
        // updated.
        if (!Dispatch(recorder))
            return true;
        // A snapshot: a step may remove entries.
        const std::vector<EUpdateEvent*> entries = Updates;
        for (EUpdateEvent* entry : entries)
            if (std::find(Updates.begin(), Updates.end(), entry) != Updates.end())
                entry->Update(0);
    }
    return Dispatch(recorder) ? Done : true;
}

} // namespace vk27
