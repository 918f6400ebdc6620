/*
 * Treats the device's queue as arithmetic on the shared log: Write appends frames, Play and Drop
 * advance PlayedFrames, and the gap up to Written is what is still queued. Open has to store the
 * channel count first, since Written divides by it.
 */
#include "tests/support/FakeAudioPlayback.h"

#include <algorithm>

namespace vk27 {

void TFakePlaybackLog::Play(std::int64_t frames)
{
    const std::int64_t queued = Written() - PlayedFrames;
    PlayedFrames += frames < 0 ? queued : std::min(frames, queued);
}

bool TFakeAudioPlayback::Open(const TPlaybackRequest& request)
{
    Log->Request = request;
    if (Log->Missing || request.Channels < 1)
        return false;
    Log->Opened = true;
    return true;
}

std::int32_t TFakeAudioPlayback::Write(const std::int16_t* frames, std::int32_t count)
{
    const std::int64_t room = Log->Capacity - (Log->Written() - Log->PlayedFrames);
    // With Capacity 100, 250 written and 180 played, 30 frames fit, so a count of 50 is cut to 30.
    const auto n = static_cast<std::int32_t>(std::clamp<std::int64_t>(room, 0, count));
    Log->Frames.insert(Log->Frames.end(), frames,
                       frames + static_cast<std::ptrdiff_t>(n) * Log->Request.Channels);
    return n;
}

bool TFakeAudioPlayback::Start()
{
    Log->FramesAtStart = Log->Written();
    return true;
}

void TFakeAudioPlayback::Drop()
{
    Log->Dropped = true;
    Log->PlayedFrames = Log->Written();
}

} // namespace vk27
