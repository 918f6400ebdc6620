#include "filters/SISOFilt.h"

#include <algorithm>
#include <utility>

namespace vk27 {

namespace {

/// buffer[j] = buffer[from + j] for j = 0..count - 1, from > 0. In stretches of at most from
/// samples, whose source and destination are disjoint, each copied backwards: a forward copy
/// (memmove) runs some twenty times slower when from is just under a multiple of 1024 samples,
/// since every load then seems to hit the store made 4 KiB before it, as with b = 2048.
void MoveToFront(float* buffer, std::int32_t from, std::int32_t count)
{
    for (std::int32_t done = 0; done < count; done += from) {
        const std::int32_t n = std::min(from, count - done);
        float* __restrict__ to = buffer + done;
        const float* __restrict__ source = buffer + from + done;
        for (std::int32_t i = n - 1; i >= 0; --i)
            to[i] = source[i];
    }
}

} // namespace

SISOFilter::~SISOFilter()
{
    SISOFilter::Close();
}

void SISOFilter::GetDescriptor(IWaveDescriptorC** descriptor)
{
    if (descriptor == nullptr)
        return;
    *descriptor = nullptr;
    if (Source) {
        Source->GetDescriptor(descriptor);
        if (*descriptor != nullptr)
            return;
    }
    // Consumers size images from the descriptor: they get the defaults rather than null.
    *descriptor = TRef<IWaveDescriptorC>(CopyDescriptor(nullptr)).Detach();
}

void SISOFilter::Read(float* buffer, std::int32_t count, std::int32_t* got)
{
    if (got == nullptr)
        return;
    *got = 0;
    if (!Source || buffer == nullptr || count < 1)
        return;
    std::int32_t delivered = 0;
    Source->Read(buffer, count, &delivered);
    // The source may be a module's: its count drives the loops of every filter behind this one.
    *got = std::clamp(delivered, 0, count);
}

void SISOFilter::Close()
{
    const TRef<IWaveSourceC> source = std::move(Source);
    if (source)
        source->Close();
}

TBoolC SISOFilter::AtEnd()
{
    return (!Source || Source->AtEnd() != 0) ? 1 : 0;
}

void SISOFilter::SetHold(TBoolC hold)
{
    if (Source)
        Source->SetHold(hold);
}

void SISOFilter::Connect(IWaveSourceC** sources, std::int32_t count)
{
    Close();
    if (count < 1 || sources == nullptr || sources[0] == nullptr)
        return;
    Source = TRef<IWaveSourceC>::Adopt(sources[0]);
    Prepare();
}

void SISOFilter::Prepare()
{
    if (!Source)
        return;
    TRef<IWaveDescriptorC> descriptor;
    Source->GetDescriptor(descriptor.Out());
    Configure(descriptor.Get());
}

void SISOFilter::Configure(IWaveDescriptorC* descriptor)
{
    double dtMs = kDefaultSamplePeriodMs;
    if (descriptor != nullptr)
        descriptor->GetSamplePeriod(&dtMs);
    Design(dtMs);
}

void SISOFilter::Design(double) {}

void SISOInPlace::Read(float* buffer, std::int32_t count, std::int32_t* got)
{
    SISOFilter::Read(buffer, count, got);
    if (got != nullptr && *got > 0)
        Process(buffer, *got - 1);
}

void SISONonCausal::Prepare()
{
    SISOFilter::Prepare();
    // A descendant keeps these well below the buffer; the clamp only keeps a bad design from
    // writing past it.
    HistoryCount = std::clamp(HistoryCount, 0, kBufferSize - 1);
    TailCount = std::clamp(TailCount, 0, kBufferSize - 1 - HistoryCount);
    std::fill_n(Buffer, HistoryCount, 0.0f);
    Fill = HistoryCount;
    TailLeft = TailCount;
    EndDone = false;
}

void SISONonCausal::Read(float* buffer, std::int32_t count, std::int32_t* got)
{
    if (got == nullptr)
        return;
    *got = 0;
    // Once the tail has gone through, the stream is over: a further Read must not append
    // more zeros and deliver samples past the end. Before Connect there is no stream at all.
    if (EndDone || buffer == nullptr || count < 1)
        return;
    const std::int32_t keep = HistoryCount + TailCount;
    const auto wanted = std::min<std::int64_t>(std::int64_t{count} + keep, kBufferSize);
    auto free = static_cast<std::int32_t>(wanted - Fill);

    if (Source && Source->AtEnd() == 0 && free > 0) {
        std::int32_t read = 0;
        Source->Read(Buffer + Fill, free, &read);
        read = std::clamp(read, 0, free);
        Fill += read;
        free -= read;
    }
    if (!Source || Source->AtEnd() != 0) {
        const std::int32_t zeros = std::clamp(free, 0, TailLeft);
        TailLeft -= zeros;
        EndDone = TailLeft == 0;
        std::fill_n(Buffer + Fill, zeros, 0.0f);
        Fill += zeros;
    }

    const std::int32_t outputs = Fill - keep;
    if (outputs < 1)
        return;
    Process(Buffer, Fill - 1, buffer, outputs - 1);
    MoveToFront(Buffer, outputs, keep);
    Fill = keep;
    *got = outputs;
}

} // namespace vk27
