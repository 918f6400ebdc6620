// A multichannel set of channels made from sample lists, a player on the fake output device,
// and the host that records what the player showed and where it registered.
#pragma once

#include "acquisition/PlayMCh.h"
#include "tests/acquisition/RecTestKit.h"
#include "tests/support/FakeAudioPlayback.h"
#include "tests/wave/WaveTestUtil.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vk27 {

class TPlayHostLog final : public IPlayHost {
public:
    void AddUpdate(EUpdateEvent* event) override { Updates.push_back(event); }
    void RemoveUpdate(EUpdateEvent* event) override { std::erase(Updates, event); }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        Shown.emplace_back(text, caption);
    }
    void Watch(const std::vector<pollfd>&) override { Watching = true; }
    void Unwatch() override { Watching = false; }

    std::vector<EUpdateEvent*> Updates;
    std::vector<std::pair<std::string, std::string>> Shown;
    bool Watching = false;
};

/// The ends of playback the player told, and what else to do then.
class TPlayDoneLog final : public ENotify {
public:
    void Notify(std::int32_t code) override
    {
        Told.push_back(code);
        if (OnNotify)
            OnNotify();
    }
    std::vector<std::int32_t> Told;
    std::function<void()> OnNotify;
};

/// One channel's samples and where they come from.
struct TPlayChannel {
    std::vector<float> Samples;
    std::string FileName = "take.wav";
    double PeriodMs = 0.125;
};

struct TPlayBench {
    TPlayBench() : Log(std::make_shared<TFakePlaybackLog>())
    {
        UseDevice(std::make_unique<TFakeAudioPlayback>(Log), Host, "t_out", "");
    }

    /// A player on another device and host.
    void UseDevice(std::unique_ptr<IAudioPlayback> device, IPlayHost& host, const std::string& name,
                   const std::string& configText)
    {
        Player = std::make_unique<TPlayMCh>(std::move(device), host, name, configText, Clock, nullptr, &Done);
    }

    /// Replaces the set's channels; cursors at 0 and the last sample.
    void SetChannels(const std::vector<TPlayChannel>& channels)
    {
        IMultiWaveObj* reader = Set->GetReader();
        IWaveObj* first = reader->BeginNew();
        Pipes.clear();
        for (std::size_t c = 0; c < channels.size(); ++c) {
            IWaveObj* target = c == 0 ? first : reader->AddChannel(first);
            const TPlayChannel& channel = channels[c];
            TRef<TWaveDescriptorC> d = test::Describe(static_cast<std::int32_t>(channel.Samples.size()),
                                                      32768.0, 0.0, channel.PeriodMs);
            d->SetFileName(channel.FileName.c_str());
            Pipes.push_back(New<test::TVectorPipe>(channel.Samples, d.Get()));
            target->SetSource(Pipes.back().Get(), 0, true);
        }
        reader->EndNew();
    }
    void SetCursors(std::int32_t c1, std::int32_t c2)
    {
        TWaveObj* first = Set->GetChannel(1);
        first->SetView(0, first->GetCount(), c1, c2);
    }
    /// Lets the device play everything queued and hands the buffers back, until playback ends.
    void PlayOut()
    {
        for (int guard = 0; guard < 10000 && Player->IsPlaying(); ++guard) {
            Log->Play();
            Player->Service();
        }
    }
    /// Channel c's share of what the device got.
    std::vector<std::int16_t> Output(std::size_t c = 0) const
    {
        std::vector<std::int16_t> out;
        const auto n = static_cast<std::size_t>(Log->Request.Channels);
        for (std::size_t i = c; i < Log->Frames.size(); i += n)
            out.push_back(Log->Frames[i]);
        return out;
    }

    TVirtualClock Clock;
    TPlayDoneLog Done;
    TPlayHostLog Host;
    std::shared_ptr<TFakePlaybackLog> Log;
    TRef<TMultiCh> Set = New<TMultiCh>(TMultiChPorts{});
    std::vector<TRef<test::TVectorPipe>> Pipes;
    std::unique_ptr<TPlayMCh> Player;
};

inline std::vector<std::int16_t> Raw(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    std::vector<std::int16_t> out;
    for (std::size_t i = from; i < to; ++i)
        out.push_back(static_cast<std::int16_t>(samples[i]));
    return out;
}

} // namespace vk27
