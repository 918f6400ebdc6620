#include "timedomain/F0Pipes.h"

#include <algorithm>

namespace vk27 {

TEpochF0::~TEpochF0()
{
    if (EpochFinder)
        EpochFinder->Connect(nullptr);
}

void TEpochF0::Connect(IWaveSourceC* source, std::int32_t start)
{
    Source.Reset(source);
    Position = std::max(start, 0);
    Held = 0.0f;
    if (EpochFinder)
        EpochFinder->Connect(source);
}

void TEpochF0::GetDescriptor(IWaveDescriptorC** descriptor)
{
    if (descriptor == nullptr)
        return;
    *descriptor = nullptr;
    if (EpochFinder)
        EpochFinder->GetDescriptor(descriptor);
}

bool TEpochF0::Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count)
{
    if (!EpochFinder || receiver == nullptr)
        return false;
    std::int64_t written = 0;
    // Runs are written whole even past count: the finder has moved on and cannot give them
    // again; the receiver keeps what fits.
    const auto write = [&](std::int32_t until) {
        if (Position >= until)
            return;
        const std::int32_t n = until - Position;
        receiver->Receive(&Held, kFormatFloat32, 0, n);
        written += n;
        Position = until;
    };
    while (written < count) {
        std::int32_t epochStart = 0, epochLength = 0, segStart = 0, segLength = 0;
        double f0Hz = 0.0;
        if (!EpochFinder->FindNext(&epochStart, &epochLength, &f0Hz, &segStart, &segLength))
            break;
        segStart = std::max(segStart, 0);
        segLength = std::clamp(segLength, 0, INT32_MAX - segStart);
        write(segStart);
        Held = static_cast<float>(f0Hz);
        write(segStart + segLength);
    }
    return !EpochFinder->AtEnd();
}

void TEpochF0::SetHold(bool hold)
{
    if (Source)
        Source->SetHold(hold ? 1 : 0);
}

} // namespace vk27
