// The sound card's output stream on ALSA: interleaved 16-bit frames written without waiting,
// the played position from the stream's delay, and a rate the device does not take converted
// by ALSA's plug layer.
#pragma once

#include "acquisition/AudioPlayback.h"

#include <memory>

namespace vk27 {

/// Makes an ALSA output stream (not yet open).
std::unique_ptr<IAudioPlayback> MakeAlsaPlayback();

} // namespace vk27
