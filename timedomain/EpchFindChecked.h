// The guard in front of an external epoch finder: what it reports is kept inside the input and
// the F0 channel before it sizes or indexes anything.
#pragma once

#include "wave/VK27Def.h"

#include <cstdint>

namespace vk27 {

/// A finder that checks another's output: the descriptor's count and interval, epochs that run
/// backwards, past the input or with negative lengths, segments outside the F0 channel, and F0
/// that is not a finite number >= 0.
class TCheckedEpochFinder : public IEpochFinder {
public:
    explicit TCheckedEpochFinder(IEpochFinder* inner) : Inner(inner) {}

    void GetDescriptor(IWaveDescriptorC** descriptor) override;
    void Connect(IWaveSourceC* source) override;
    bool FindNext(std::int32_t* epochStart, std::int32_t* epochLength, double* f0Hz,
                  std::int32_t* segmentStart, std::int32_t* segmentLength) override;
    bool AtEnd() override { return !Inner || Inner->AtEnd(); }

private:
    TRef<IEpochFinder> Inner;
    std::int32_t InputCount = 0;
    double InputDtMs = 0.0;
    std::int32_t OutputCount = 0;
    std::int32_t NextEpoch = 0;
};

} // namespace vk27
