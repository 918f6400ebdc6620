// The sound card's output stream as playback uses it. platform/alsa implements it over ALSA;
// tests use a fake. Every call returns at once: the owner waits on the device's descriptors on
// the user-interface thread and looks at the played position when they are ready.
#pragma once

#include <cstdint>
#include <poll.h>
#include <string>
#include <vector>

namespace vk27 {

/// 16-bit interleaved frames of Channels samples at RateHz.
struct TPlaybackRequest {
    std::string Device = "default";
    /// An ALSA configuration text that defines Device (empty: the system's configuration alone).
    std::string ConfigText;
    std::int32_t Channels = 1;
    std::int32_t RateHz = 22050;
};

class IAudioPlayback {
public:
    virtual ~IAudioPlayback() = default;

    /// Opens the device stopped: frames written wait until Start. A rate the device does not
    /// take is converted on the way. False when the device cannot be opened at all.
    virtual bool Open(const TPlaybackRequest& request) = 0;
    /// Takes up to count frames without waiting; returns the frames taken (0 when the device is
    /// full), -1 when it failed.
    virtual std::int32_t Write(const std::int16_t* frames, std::int32_t count) = 0;
    virtual bool Start() = 0;
    /// Frames played since Open. A device that ran dry has played everything written.
    virtual std::int64_t Played() = 0;
    /// Throws away what is queued: everything written counts as played.
    virtual void Drop() = 0;
    virtual void Close() = 0;
    /// What to wait on for room or progress; empty when nothing can be waited on (look again
    /// after a while).
    virtual std::vector<pollfd> Descriptors() = 0;
};

} // namespace vk27
