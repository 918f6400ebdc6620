// The pipe that turns an epoch finder's epochs into an F0 channel: a step trace in Hz holding
// each epoch's F0 over its segment, 0 where the signal is not voiced.
#pragma once

#include "wave/VK27Def.h"

#include <cstdint>

namespace vk27 {

class TEpochF0 : public IWavePipe {
public:
    /// finder is held (one reference).
    explicit TEpochF0(IEpochFinder* finder) : EpochFinder(finder) {}
    ~TEpochF0();

    /// Connects the finder to source; output position start is where the first value goes.
    void Connect(IWaveSourceC* source, std::int32_t start);

    void GetDescriptor(IWaveDescriptorC** descriptor) override; // 3: the finder's
    /// 4: asks the finder for epochs until count values are written or it has none ready;
    /// whether more will come (the finder is not at its end).
    bool Deliver(IWaveReceiver* receiver, std::int32_t channel, std::int32_t count) override;
    void SetHold(bool hold) override; // 5

    IEpochFinder* Finder() const { return EpochFinder.Get(); }

private:
    TRef<IEpochFinder> EpochFinder;
    TRef<IWaveSourceC> Source; ///< for SetHold
    std::int32_t Position = 0;
    float Held = 0.0f;
};

} // namespace vk27
