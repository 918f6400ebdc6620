// The single-input, single-output filter framework: a pass-through base that is itself a wave
// source reading the source it is connected to, an in-place base, and a non-causal base that
// gives each output a fixed look-back and look-ahead through one buffer inside the object.
#pragma once

#include "wave/WaveDef.h"

#include <cstdint>

namespace vk27 {

/// The identity filter ("&Copy" uses it bare). Owns one reference to its source; destroying
/// the filter closes it. Operations 3-11 are the module interface's; 12-14 are added here.
class SISOFilter : public IWaveFilterC {
public:
    SISOFilter() = default;

    /// 3: the source's descriptor, passed on unchanged; without a source, a default one.
    void GetDescriptor(IWaveDescriptorC** descriptor) override;
    /// 4: reads from the source straight into buffer; got = 0 without a source or for
    /// count < 1. A got outside 0..count from the source is clamped.
    void Read(float* buffer, std::int32_t count, std::int32_t* got) override;
    /// 5: closes the source, releases it and forgets it.
    void Close() override;
    /// 6: true without a source or when the source is at its end.
    TBoolC AtEnd() override;
    /// 7: passed on to the source.
    void SetHold(TBoolC hold) override;
    /// 8: Close, then (count > 0) adopts sources[0], whose reference the caller hands over,
    /// and calls Prepare so that the design matches the source's sample interval.
    void Connect(IWaveSourceC** sources, std::int32_t count) override;
    void SetParams(const double*, std::int32_t) override {} // 9: only module filters use it
    void SetConsole(IConsoleOutC*) override {}              // 10: only module filters use it
    void SetNumStream(INumStreamC*) override {}             // 11: only module filters use it

    /// 12: gets the source's descriptor and calls Configure with it.
    virtual void Prepare();
    /// 13: calls Design with the descriptor's sample interval (the default one for null).
    virtual void Configure(IWaveDescriptorC* descriptor);
    /// 14: computes coefficients for a sample interval in ms and clears the running state.
    virtual void Design(double dtMs);

protected:
    ~SISOFilter();

    TRef<IWaveSourceC> Source;
};

/// A filter whose arithmetic changes each block in place after it is read from the source.
class SISOInPlace : public SISOFilter {
public:
    /// 4: reads up to count samples into buffer, then Process(buffer, got - 1).
    void Read(float* buffer, std::int32_t count, std::int32_t* got) override;
    /// 15: changes buffer[0..last] in place; last = -1 for an empty block.
    virtual void Process(float* buffer, std::int32_t last) = 0;
};

/// A filter whose output i needs HistoryCount earlier and TailCount later input samples. The
/// output has exactly as many samples as the input, aligned with it: zeros are assumed before
/// the signal and appended after it. All buffering happens in one fixed buffer in the object.
class SISONonCausal : public SISOFilter {
public:
    static constexpr std::int32_t kBufferSize = 8192;

    /// 4: delivers up to count outputs. Nothing before Connect and nothing once the end is
    /// done; a short read of the source may give fewer (or none) without being at the end.
    void Read(float* buffer, std::int32_t count, std::int32_t* got) override;
    /// 6: true once every tail zero has gone through (and from creation until Connect).
    TBoolC AtEnd() override { return EndDone ? 1 : 0; }
    /// 12: the inherited Prepare (whose Design sets HistoryCount and TailCount), then the
    /// buffer starts with HistoryCount zeros.
    void Prepare() override;
    /// 15: writes destination[0..outLast]; output i is centred on buffer[i + HistoryCount],
    /// and buffer[0..last] holds HistoryCount samples before output 0 and TailCount after
    /// output outLast.
    virtual void Process(const float* buffer, std::int32_t last, float* destination,
                         std::int32_t outLast) = 0;

protected:
    std::int32_t HistoryCount = 0;
    std::int32_t TailCount = 0;
    std::int32_t Fill = 0;
    std::int32_t TailLeft = 0;
    bool EndDone = true;
    float Buffer[kBufferSize] = {};
};

} // namespace vk27
