/*
 * Plays the script through Read: scripted frames first, then silence or a wait that Interrupt
 * ends, and after Drain only the residue. Open must succeed first, as it sets the Channels that
 * Read divides by.
 */
#include "tests/support/FakePcmInput.h"

#include <algorithm>

namespace vk27 {

bool TFakePcmInput::Open(const TPcmRequest& request)
{
    Log->Request = request;
    if (Script.Missing || request.Channels < 1)
        return false;
    if (Script.DeviceRateHz != 0 && Script.DeviceRateHz != request.RateHz)
        return false;
    Channels = request.Channels;
    Log->Opened = true;
    return true;
}

bool TFakePcmInput::Start()
{
    Log->Started = true;
    return true;
}

std::int32_t TFakePcmInput::Read(std::int16_t* buffer, std::int32_t frames)
{
    const auto available = static_cast<std::int64_t>(Script.Frames.size()) / Channels;
    if (Drained) {
        const std::size_t left = Script.Residue.size() - ResidueRead;
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(left / Channels, frames));
        std::copy_n(Script.Residue.begin() + static_cast<std::ptrdiff_t>(ResidueRead), n * Channels, buffer);
        ResidueRead += static_cast<std::size_t>(n) * Channels;
        return n;
    }
    // The overrun belongs to the read whose range holds XrunAt: at Position 100 a read of 50
    // covers 100 to 149. Position then skips the lost frames, and the -1 keeps it from happening
    // twice.
    if (Script.XrunAt >= 0 && Position <= Script.XrunAt && Script.XrunAt < Position + frames) {
        ++XrunCount;
        Position += Script.XrunLost;
        Script.XrunAt = -1;
    }
    const auto n = static_cast<std::int32_t>(std::clamp<std::int64_t>(available - Position, 0, frames));
    std::copy_n(Script.Frames.begin() + static_cast<std::ptrdiff_t>(Position * Channels), n * Channels,
                buffer);
    Position += n;
    if (n == frames)
        return n;
    if (!Script.WaitAfterFrames)
        return frames; // silence: the caller's cleared buffer stays as it was
    std::unique_lock<std::mutex> hold(StopLock);
    Log->Waiting = true;
    // Stopped stays true once set, so an Interrupt that came before this wait ends it at once.
    StopChanged.wait(hold, [this] { return Stopped; });
    Log->Waiting = false;
    return n;
}

void TFakePcmInput::Interrupt()
{
    {
        std::lock_guard<std::mutex> hold(StopLock);
        Stopped = true;
    }
    StopChanged.notify_all();
}

void TFakePcmInput::Drain()
{
    Drained = true;
    Log->Drained = true;
}

} // namespace vk27
