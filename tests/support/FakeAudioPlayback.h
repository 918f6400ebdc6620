// An output device for playback tests: it keeps every frame written, holds at most Capacity
// frames not yet played, and plays only when the test says so, so that a test steps through
// priming, refills and the end. The log outlives the device, which the player owns.
#pragma once

#include "acquisition/AudioPlayback.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vk27 {

struct TFakePlaybackLog {
    TPlaybackRequest Request;
    bool Missing = false;             ///< Open fails as for a device that does not exist
    std::int64_t Capacity = 1 << 20;  ///< frames the device holds unplayed
    std::vector<std::int16_t> Frames; ///< everything written, interleaved
    std::int64_t PlayedFrames = 0;
    std::int64_t FramesAtStart = -1; ///< frames written when Start came; -1 before
    bool Opened = false;
    bool Closed = false;
    bool Dropped = false;

    std::int64_t Written() const { return static_cast<std::int64_t>(Frames.size()) / Request.Channels; }
    /// Plays up to frames of what is queued (everything with -1).
    void Play(std::int64_t frames = -1);
};

class TFakeAudioPlayback final : public IAudioPlayback {
public:
    explicit TFakeAudioPlayback(std::shared_ptr<TFakePlaybackLog> log) : Log(std::move(log)) {}

    bool Open(const TPlaybackRequest& request) override;
    std::int32_t Write(const std::int16_t* frames, std::int32_t count) override;
    bool Start() override;
    std::int64_t Played() override { return Log->PlayedFrames; }
    void Drop() override;
    void Close() override { Log->Closed = true; }
    std::vector<pollfd> Descriptors() override { return {}; }

private:
    std::shared_ptr<TFakePlaybackLog> Log;
};

} // namespace vk27
