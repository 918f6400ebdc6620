#include "acquisition/PlayLoop.h"

namespace vk27 {

namespace {

/// The longest wait for the device, ms: a device without descriptors, or one whose descriptors
/// stay ready while it still plays its last buffers, is looked at this often.
constexpr int kWaitMs = 5;

} // namespace

void TPlayLoop::ShowMessage(const std::string& text, const std::string& caption)
{
    Messages.push_back(caption + ": " + text);
}

void TPlayLoop::Run(TPlayImg& player)
{
    while (player.IsPlaying()) {
        const std::int64_t before = player.PlayedScans();
        std::vector<pollfd> fds = Descriptors;
        const int ready = fds.empty() ? 0 : poll(fds.data(), static_cast<nfds_t>(fds.size()), kWaitMs);
        player.Service();
        // A copy: a step may end playback, which takes the entry off the list.
        for (EUpdateEvent* event : std::vector<EUpdateEvent*>(Updates))
            if (player.IsPlaying())
                event->Update(0);
        if (player.IsPlaying() && (fds.empty() || (ready > 0 && player.PlayedScans() == before)))
            poll(nullptr, 0, kWaitMs);
    }
}

} // namespace vk27
