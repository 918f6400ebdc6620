// A sound card's capture stream as the sound-card recorder uses it. platform/alsa implements it
// over ALSA; tests use a fake.
#pragma once

#include <cstdint>
#include <string>

namespace vk27 {

/// What the recorder asks of the device: 16-bit interleaved frames of Channels samples at
/// exactly RateHz.
struct TPcmRequest {
    std::string Device = "default";
    /// An ALSA configuration text that defines Device (empty: the system's configuration alone).
    std::string ConfigText;
    std::int32_t Channels = 1;
    std::int32_t RateHz = 22050;
    /// Frames per device period, and periods the device may hold before it overruns.
    std::int32_t PeriodFrames = 1024;
    std::int32_t Periods = 128;
};

class IPcmInput {
public:
    virtual ~IPcmInput() = default;

    /// Opens and configures the device; false when it cannot be opened or would change the
    /// channels, the format or the rate.
    virtual bool Open(const TPcmRequest& request) = 0;
    virtual bool Start() = 0;
    /// Blocks until frames frames are in buffer (frames x Channels samples), Interrupt is
    /// called, or the device fails or has nothing more after Drain. Returns the frames read
    /// (fewer when interrupted or drained; 0 once a drained device is empty), -1 when the device
    /// failed. An overrun is recovered inside and counted; its frames are lost.
    virtual std::int32_t Read(std::int16_t* buffer, std::int32_t frames) = 0;
    /// Any thread: a blocked Read returns with what it has; later Reads do not block.
    virtual void Interrupt() = 0;
    /// Stops capture keeping what the device holds: Read then returns it and finally 0.
    virtual void Drain() = 0;
    /// Overruns so far. Any thread.
    virtual std::int64_t Xruns() const = 0;
    virtual void Close() = 0;
};

} // namespace vk27
