// The pipes of F0 channels: TEpochF0 turns an epoch finder's epochs into a step trace in Hz
// holding each epoch's F0 over its segment, 0 where the signal is not voiced; TGetF0 reads the
// same trace back from a pitch file.
#pragma once

#include "timedomain/F0File.h"
#include "wave/VK27Def.h"

#include <cstdint>
#include <string>
#include <vector>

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

/// A pitch file's trace on the grid of a trace's descriptor: 0 up to the first run, each run's
/// value up to the next, the last up to the end of the channel, 0 after it. It can always deliver.
class TGetF0 : public IWavePipe {
public:
    /// The runs (ReadF0Runs over descriptor's count and interval) on a copy of descriptor that
    /// carries fileName.
    TGetF0(IWaveDescriptorC* descriptor, std::vector<TF0Run> runs, const std::string& fileName);

    /// The trace of the pitch file fileName (an existing file of that name in another letter case
    /// too) on descriptor's grid; nil when no such file can be read.
    static TRef<TGetF0> Open(const std::string& fileName, IWaveDescriptorC* descriptor);

    void GetDescriptor(IWaveDescriptorC** descriptor) override;                               // 3: a copy
    bool Deliver(IWaveReceiver* receiver, std::int32_t channel, std::int32_t count) override; // 4
    void SetHold(bool) override {}                                                            // 5

    const std::vector<TF0Run>& Runs() const { return FileRuns; }

private:
    TRef<TWaveDescriptorC> Descriptor;
    std::vector<TF0Run> FileRuns;
    std::int32_t Count = 0;
    std::int64_t Position = 0;
    std::size_t RunIndex = 0; ///< the run that holds Position
};

} // namespace vk27
