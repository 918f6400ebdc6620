#include "acquisition/ui/PlayWnd.h"

#include "platform/Prompter.h"
#include "ui/framework/GenDef.h"

namespace vk27 {

namespace {

/// How often the device is looked at while playing, ms: well inside the time its buffer lasts.
constexpr std::int32_t kDeviceTickMs = 10;

} // namespace

TPlayWnd::TPlayWnd(TGenWnd& window, TMultiCh& set, TUpdList& updates, TPlayWindowLinks links,
                   std::unique_ptr<IAudioPlayback> device, ENotify* done)
    : Window(window), Updates(updates), Links(std::move(links)),
      PlayMCh(std::make_unique<TPlayMCh>(std::move(device), *this, "default", "", SteadyCounter(), nullptr,
                                         done)),
      PlayCommands(*PlayMCh, set, *this), DeviceTimer([this](TInvokeTimer&) { DeviceTick(); }),
      PlayDelay([this](TInvokeTimer&) { PlayCommands.Timer(kPlayDelayTimer); }),
      NextDelay([this](TInvokeTimer&) { PlayCommands.Timer(kNextDelayTimer); })
{
}

// The player goes first, while the timers and the list it leaves are still there.
TPlayWnd::~TPlayWnd()
{
    PlayMCh.reset();
}

void TPlayWnd::ShowMessage(const std::string& text, const std::string& caption)
{
    if (IPrompter* prompter = Prompter())
        prompter->MessageBox(Window.GetHandle(), text, caption, MB_OK | MB_TASKMODAL);
}

void TPlayWnd::Watch(const std::vector<pollfd>& descriptors)
{
    Descriptors = descriptors;
    DeviceTimer.Start(&Window, kDeviceTickMs);
}

void TPlayWnd::Unwatch()
{
    DeviceTimer.Stop();
    Descriptors.clear();
}

void TPlayWnd::DeviceTick()
{
    // A look at the descriptors without waiting: the device is served when it has room or
    // news, or every tick when it gives nothing to wait on.
    std::vector<pollfd> fds = Descriptors;
    if (fds.empty() || poll(fds.data(), static_cast<nfds_t>(fds.size()), 0) > 0)
        PlayMCh->Service();
}

void TPlayWnd::StartTimer(std::int32_t id, std::int32_t ms)
{
    TInvokeTimer& timer = id == kPlayDelayTimer ? PlayDelay : NextDelay;
    timer.Stop();
    timer.Start(&Window, ms);
}

void TPlayWnd::StopTimer(std::int32_t id)
{
    (id == kPlayDelayTimer ? PlayDelay : NextDelay).Stop();
}

} // namespace vk27
