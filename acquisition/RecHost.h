// What a recorder needs from the place it runs in: the user-interface thread's message queue,
// the plot's update list, message boxes, the prompt player and the clocks. The record dialog's
// hidden window provides it in the workstation; TRecLoop (acquisition/RecLoop.h) without windows.
#pragma once

#include "acquisition/VSync.h"
#include "wave/Notify.h"

#include <cstdint>
#include <string>

namespace vk27 {

/// The command a recorder posts to itself to be freed on the user-interface thread.
inline constexpr std::int32_t kRecFreeCommand = 20002;

/// The caption of every message a recorder shows.
inline constexpr const char* kRecordCaption = "Record";

class IRecHost {
public:
    /// Any thread: code reaches the recorder's HandleMessage later, on the user-interface thread,
    /// in the order posted, never inside the caller. Posts after Finished are dropped.
    virtual void Post(std::int32_t code) = 0;
    /// The plot's update list (flags 0, a live entry: its work ends with the recording).
    virtual void AddUpdate(EUpdateEvent* event) = 0;
    virtual void RemoveUpdate(EUpdateEvent* event) = 0;
    /// A message box with the caption "Record".
    virtual void ShowMessage(const std::string& text) = 0;
    /// Plays a sound file and returns when it has finished.
    virtual void PlaySound(const std::string& fileName) = 0;
    /// The recorder has freed itself: the host drops it once the current message is done.
    virtual void Finished() = 0;
    virtual IPerfCounter& Counter() = 0;
    /// Nil: the display is not paced to frames.
    virtual IFrameSource* Frames() = 0;

protected:
    ~IRecHost() = default;
};

} // namespace vk27
