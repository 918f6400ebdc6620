/*
 * Wraps another epoch finder, forwarding calls and correcting the answers on the way back. Connect
 * records the input's count and interval, GetDescriptor bounds the F0 channel by them and keeps
 * its count, and FindNext clamps positions against both. The order matters: a Connect after
 * GetDescriptor puts the segment bound back to the input count.
 */
#include "timedomain/EpchFindChecked.h"

#include <algorithm>
#include <cmath>

namespace vk27 {

void TCheckedEpochFinder::GetDescriptor(IWaveDescriptorC** descriptor)
{
    if (descriptor == nullptr)
        return;
    *descriptor = nullptr;
    if (!Inner)
        return;
    TRef<IWaveDescriptorC> theirs;
    Inner->GetDescriptor(theirs.Out());
    TRef<TWaveDescriptorC> ours = CopyDescriptor(theirs.Get());
    // The count sizes the F0 image: never more than one value per input sample.
    ours->SetCount(std::clamp(ours->GetCount(), 0, InputCount));
    double dt = 0.0;
    ours->GetSamplePeriod(&dt);
    // Negated so that NaN also fails; an interval shorter than the input's is replaced by the
    // input's.
    if (!(std::isfinite(dt) && dt > 0.0 && dt >= InputDtMs))
        ours->SetSamplePeriod(InputDtMs > 0.0 ? InputDtMs : kDefaultSamplePeriodMs);
    OutputCount = ours->GetCount();
    *descriptor = ours.Detach();
}

void TCheckedEpochFinder::Connect(IWaveSourceC* source)
{
    InputCount = 0;
    InputDtMs = 0.0;
    NextEpoch = 0;
    if (source != nullptr) {
        TRef<IWaveDescriptorC> in;
        source->GetDescriptor(in.Out());
        if (in) {
            InputCount = std::max(in->GetCount(), 0);
            in->GetSamplePeriod(&InputDtMs);
        }
    }
    OutputCount = InputCount;
    if (Inner)
        Inner->Connect(source);
}

bool TCheckedEpochFinder::FindNext(std::int32_t* epochStart, std::int32_t* epochLength, double* f0Hz,
                                   std::int32_t* segmentStart, std::int32_t* segmentLength)
{
    if (!Inner)
        return false;
    std::int32_t start = 0, length = 0, segStart = 0, segLength = 0;
    double f0 = 0.0;
    if (!Inner->FindNext(&start, &length, &f0, &segStart, &segLength))
        return false;
    // Epochs only move forward and stay inside the input; segments inside the F0 channel.
    start = std::clamp(start, NextEpoch, InputCount);
    // With 1000 input samples, start 990 and length 50 give 10; subtracting avoids an overflowing
    // start + length.
    length = std::clamp(length, 0, InputCount - start);
    // Keeps the start, not the end: epochs may overlap or repeat a start, but not step back.
    NextEpoch = start;
    segStart = std::clamp(segStart, 0, OutputCount);
    segLength = std::clamp(segLength, 0, OutputCount - segStart);
    if (!(std::isfinite(f0) && f0 > 0.0))
        f0 = 0.0;
    if (epochStart != nullptr)
        *epochStart = start;
    if (epochLength != nullptr)
        *epochLength = length;
    if (f0Hz != nullptr)
        *f0Hz = f0;
    if (segmentStart != nullptr)
        *segmentStart = segStart;
    if (segmentLength != nullptr)
        *segmentLength = segLength;
    return true;
}

} // namespace vk27
