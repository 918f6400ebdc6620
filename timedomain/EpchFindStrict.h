// The strict epoch finder: the built-in finder's frames, residual and epoch tracking, with a
// period choice that takes only true sub-multiples and keeps to the last period, and a voicing
// decision on the signal's own periodicity and level. For noisy and telephone recordings, where
// the built-in finder calls noise voiced and halves or thirds low voices.
#pragma once

#include "timedomain/EpchFind.h"

namespace vk27 {

/// The F0 range the strict finder searches (a component receives no ceiling): the range of
/// speech, as peers search it.
inline constexpr double kStrictF0CeilingHz = 630.0;

class TEpochStrict : public TEpochACF {
public:
    TEpochStrict() : TEpochACF(kStrictF0CeilingHz) {}

    void Connect(IWaveSourceC* source) override;

protected:
    void ObserveFrame(std::span<const float> signal, double energy) override;
    std::int32_t ChooseLag(const TPeriodFrame& frame) override;
    bool IsPeriodic(const TPeriodFrame& frame, std::int32_t lag) override;

private:
    double LoudestPeak = 0.0; ///< the largest frame peak so far
    double FloorDb = 0.0;     ///< the noise floor: the quietest frames' level, rising slowly
    bool FloorSet = false;
    double FrameDb = 0.0; ///< the level of the frame being analysed
    double FramePeak = 0.0;
    std::int32_t LastLag = 0;   ///< the period of the last frame when it was voiced, else 0
    std::int32_t VoicedLag = 0; ///< this frame's period once it is found voiced
};

/// The normalised correlation of signal with itself delayed by lag, over all the samples the
/// delay leaves (1 for a periodic signal of period lag, near 0 for noise); 0 for a silent one.
double SignalCorrelation(std::span<const float> signal, std::int32_t lag);

} // namespace vk27
