// A recorder's host without windows: a message queue and an update list run on the calling
// thread until the recorder has freed itself. vk27-cli records with it, and the tests drive
// every device through it.
#pragma once

#include "acquisition/RecHost.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vk27 {

class TRecImg;

class TRecLoop final : public IRecHost {
public:
    /// frames nil: every step runs at once (the recorder's clock alone paces it).
    TRecLoop(IPerfCounter& counter, IFrameSource* frames) : Clock(counter), FrameSource(frames) {}

    /// Runs recorder (already started) until it has freed itself or maxSteps update steps
    /// have run; true when it freed itself. beforeStep, when set, runs before each step with
    /// the step's number (tests stall the clock or stop the recording there).
    bool Run(TRecImg& recorder, std::int64_t maxSteps,
             const std::function<void(std::int64_t)>& beforeStep = {});

    void Post(std::int32_t code) override;
    void AddUpdate(EUpdateEvent* event) override;
    void RemoveUpdate(EUpdateEvent* event) override;
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void PlaySound(const std::string& fileName) override { Played.push_back(fileName); }
    void Finished() override { Done = true; }
    IPerfCounter& Counter() override { return Clock; }
    IFrameSource* Frames() override { return FrameSource; }

    /// The messages shown, in order.
    const std::vector<std::string>& Shown() const { return Messages; }
    const std::vector<std::string>& PlayedSounds() const { return Played; }
    std::int32_t UpdateCount() const { return static_cast<std::int32_t>(Updates.size()); }

private:
    /// Hands every queued code to recorder; false once it has finished.
    bool Dispatch(TRecImg& recorder);

    IPerfCounter& Clock;
    IFrameSource* FrameSource;
    std::mutex QueueLock;
    std::condition_variable QueueChanged;
    std::deque<std::int32_t> Queue;
    std::vector<EUpdateEvent*> Updates;
    std::vector<std::string> Messages;
    std::vector<std::string> Played;
    bool Done = false;
};

} // namespace vk27
