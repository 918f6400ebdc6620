/*
 * Feeds a receiver with F0 values as repeated constants, taken either from the epochs a finder
 * yields or from the runs of a pitch file. The epoch pipe keeps the value in force and the output
 * position between calls; an epoch first extends the old value up to its segment, then lays its
 * own over it. The file pipe steps forward through its runs with a position and a run index, so a
 * request may end inside a run and the next one resumes there.
 */
#include "timedomain/F0Pipes.h"

#include "text/PathName.h"
#include "wave/WaveDescriptor.h"

#include <algorithm>

namespace vk27 {

TEpochF0::~TEpochF0()
{
    // The finder is reference counted and can outlive the pipe, so it is disconnected here.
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
        // A segment that starts before Position is trimmed to its unwritten part; one wholly
        // behind it adds nothing.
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
        // With Position 80, Held 0 and a segment of 50 samples from 100, 20 zeros go out, then 50
        // of the new value.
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

TGetF0::TGetF0(IWaveDescriptorC* descriptor, std::vector<TF0Run> runs, const std::string& fileName)
    : Descriptor(CopyDescriptor(descriptor)), FileRuns(std::move(runs))
{
    Descriptor->SetFileName(fileName.c_str());
    Count = std::max(Descriptor->GetCount(), 0);
}

TRef<TGetF0> TGetF0::Open(const std::string& fileName, IWaveDescriptorC* descriptor)
{
    const std::string existing = FindExistingName(fileName);
    if (existing.empty())
        return {};
    TRef<TStrBlock> block = LoadPlainText(existing);
    if (!block)
        return {};
    TRef<TWaveDescriptorC> grid(CopyDescriptor(descriptor));
    double dtMs = 0.0;
    grid->GetSamplePeriod(&dtMs);
    TRef<TStrIn> text(New<TStrIn>(block.Get()));
    // Without a usable interval or count this gives no runs, and the trace is then 0 throughout.
    std::vector<TF0Run> runs = ReadF0Runs(*text, dtMs, grid->GetCount());
    return TRef<TGetF0>(New<TGetF0>(grid.Get(), std::move(runs), existing));
}

void TGetF0::GetDescriptor(IWaveDescriptorC** descriptor)
{
    if (descriptor != nullptr)
        *descriptor = CopyDescriptor(Descriptor.Get());
    if (descriptor != nullptr && *descriptor != nullptr)
        (*descriptor)->AddRef();
}

bool TGetF0::Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count)
{
    if (receiver == nullptr || count <= 0)
        return true;
    std::int64_t left = count;
    while (left > 0) {
        // The run's value up to the next run's start; past the last run, up to the end; then 0.
        float value = 0.0f;
        std::int64_t until = Position + left;
        // Runs {0, 0} and {10, 120} with Count 20 answer a request for 30 with 10 zeros, 10 values
        // of 120 and 10 zeros past the end.
        if (Position < Count && RunIndex < FileRuns.size()) {
            value = FileRuns[RunIndex].Hz;
            until = RunIndex + 1 < FileRuns.size() ? FileRuns[RunIndex + 1].Start : Count;
        }
        const auto n = static_cast<std::int32_t>(std::clamp<std::int64_t>(until - Position, 0, left));
        if (n > 0)
            receiver->Receive(&value, kFormatFloat32, 0, n);
        Position += n;
        left -= n;
        if (Position >= until && RunIndex < FileRuns.size())
            ++RunIndex;
    }
    return true;
}

} // namespace vk27
