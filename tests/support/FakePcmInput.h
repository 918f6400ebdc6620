// A capture device for the sound-card recorder's tests: delivers scripted frames at once, then
// silence or a wait that only a stop ends, with overruns and a residue after a drain on request.
#pragma once

#include "acquisition/PcmInput.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vk27 {

struct TFakePcmScript {
    /// Interleaved frames the device delivers first.
    std::vector<std::int16_t> Frames;
    /// What the device does after Frames: silence, or wait until interrupted.
    bool WaitAfterFrames = false;
    /// Frames a drained device still holds, delivered after Drain.
    std::vector<std::int16_t> Residue;
    /// The rate the device records at whatever it is asked; 0 takes the one asked for.
    std::int32_t DeviceRateHz = 0;
    /// Open fails as for a device that does not exist.
    bool Missing = false;
    /// Before the read that would deliver frame XrunAt the device overruns, losing XrunLost
    /// frames; -1 never.
    std::int64_t XrunAt = -1;
    std::int32_t XrunLost = 0;
};

/// What the recorder did with the device; shared, since the recorder owns the device.
struct TFakePcmLog {
    TPcmRequest Request;
    std::atomic<bool> Opened{false};
    std::atomic<bool> Started{false};
    std::atomic<bool> Drained{false};
    std::atomic<bool> Closed{false};
    std::atomic<bool> Waiting{false}; ///< a Read is waiting for a stop
};

class TFakePcmInput final : public IPcmInput {
public:
    TFakePcmInput(TFakePcmScript script, std::shared_ptr<TFakePcmLog> log)
        : Script(std::move(script)), Log(std::move(log))
    {
    }

    bool Open(const TPcmRequest& request) override;
    bool Start() override;
    std::int32_t Read(std::int16_t* buffer, std::int32_t frames) override;
    void Interrupt() override;
    void Drain() override;
    std::int64_t Xruns() const override { return XrunCount.load(); }
    void Close() override { Log->Closed = true; }

private:
    TFakePcmScript Script;
    std::shared_ptr<TFakePcmLog> Log;
    std::int32_t Channels = 1;
    std::int64_t Position = 0; // frames of Script.Frames delivered or lost
    std::size_t ResidueRead = 0;
    std::atomic<std::int64_t> XrunCount{0};
    std::mutex StopLock;
    std::condition_variable StopChanged;
    bool Stopped = false;
    bool Drained = false;
};

} // namespace vk27
