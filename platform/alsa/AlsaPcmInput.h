// The sound-card capture stream on ALSA: interleaved 16-bit frames at an exact rate, waited for
// by polling the PCM together with a stop eventfd, so that a stop never waits for the device.
#pragma once

#include "acquisition/PcmInput.h"

#include <atomic>
#include <memory>

namespace vk27 {

/// Makes an ALSA capture stream (not yet open).
std::unique_ptr<IPcmInput> MakeAlsaPcmInput();

} // namespace vk27
