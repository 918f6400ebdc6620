// Formant tracking over a chain of records: each record's candidates (narrow pole pairs below
// 4.2 kHz) are assigned to F1-F3 by one of 24 hypotheses, and the path of hypotheses with the
// lowest sum of local and transition costs is chosen by dynamic programming.
#pragma once

#include "spectral/FFBFrame.h"

namespace vk27 {

/// Sets F1 ... F3 (and their initial copies) of the records from first to last (following Next)
/// by the lowest-cost path. Records more than 50 ms apart, or one without a frame, start a new
/// chain. periodMs is the channel's sample interval.
void TrackFormants(TFFBFrame* first, TFFBFrame* last, double periodMs);

} // namespace vk27
