// The display's frames for the pacing of recording, playback and scrolling. A Linux desktop does
// not tell a program when its frames begin, so they are predicted from the screen's refresh rate.
// This header includes no Qt.
#pragma once

#include "acquisition/VSync.h"

#include <memory>

namespace vk27 {

/// The primary screen's refresh rate in Hz; 0 when there is no screen or it does not say.
double ScreenRefreshHz();

/// Frames of the primary screen on the counter; null when the rate is unknown (callers then run
/// unpaced).
std::unique_ptr<TPredictedFrames> MakeScreenFrameSource(IPerfCounter& counter);

} // namespace vk27
