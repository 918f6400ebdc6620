// Playback in the main window: the player, waited for on the window's timer by polling the
// device's descriptors, its marker step on the plots' update list, its messages as boxes, and
// the Play commands with their delays on the window's timers.
#pragma once

#include "acquisition/PlayCommands.h"
#include "ui/framework/GenClss.h"
#include "ui/framework/UpdThread.h"

#include <functional>
#include <memory>

namespace vk27 {

/// What the Play commands ask of the main window itself.
struct TPlayWindowLinks {
    std::function<bool()> HasNextWave;
    std::function<void()> PostNextWave;
    std::function<bool()> IsWaveListOpen;
    std::function<bool()> IsBusy;
    std::function<void(bool playing)> PlayingChanged;
};

class TPlayWnd final : public IPlayHost, public IPlayWindow {
public:
    /// device: the sound card; done is told at the end of every playback (the set's event).
    TPlayWnd(TGenWnd& window, TMultiCh& set, TUpdList& updates, TPlayWindowLinks links,
             std::unique_ptr<IAudioPlayback> device, ENotify* done);
    ~TPlayWnd();

    TPlayCommands& Commands() { return PlayCommands; }
    TPlayMCh& Player() { return *PlayMCh; }

    // IPlayHost
    void AddUpdate(EUpdateEvent* event) override { Updates.Add(event, kUpdLive); }
    void RemoveUpdate(EUpdateEvent* event) override { Updates.Remove(event, kUpdLive); }
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void Watch(const std::vector<pollfd>& descriptors) override;
    void Unwatch() override;

    // IPlayWindow
    bool HasNextWave() override { return Links.HasNextWave(); }
    void PostNextWave() override { Links.PostNextWave(); }
    bool IsWaveListOpen() override { return Links.IsWaveListOpen(); }
    bool IsBusy() override { return Links.IsBusy(); }
    void PlayingChanged(bool playing) override { Links.PlayingChanged(playing); }
    void StartTimer(std::int32_t id, std::int32_t ms) override;
    void StopTimer(std::int32_t id) override;

private:
    void DeviceTick();

    TGenWnd& Window;
    TUpdList& Updates;
    TPlayWindowLinks Links;
    std::unique_ptr<TPlayMCh> PlayMCh;
    TPlayCommands PlayCommands;
    std::vector<pollfd> Descriptors;
    TInvokeTimer DeviceTimer;
    TInvokeTimer PlayDelay;
    TInvokeTimer NextDelay;
};

} // namespace vk27
