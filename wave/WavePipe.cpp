#include "wave/WavePipe.h"

#include "wave/WaveImg.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vk27 {

void TWavePipe::GetDescriptor(IWaveDescriptorC** descriptor)
{
    if (descriptor == nullptr)
        return;
    *descriptor = CopyDescriptor(Descriptor.Get());
    (*descriptor)->AddRef();
}

bool TWavePipe::Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count)
{
    // Stride 0 makes the receiver read the one Value count times; the answer is true because a
    // constant never runs out.
    if (receiver != nullptr && count > 0)
        receiver->Receive(&Value, kFormatFloat32, 0, count);
    return true;
}

void TWavePipe::SetDescriptor(IWaveDescriptorC* descriptor)
{
    Descriptor = CopyDescriptor(descriptor);
}

std::int32_t TPushPipe::Push(TWaveImg* target, const void* data, std::int32_t count, std::int32_t stride,
                             std::int32_t format)
{
    if (count <= 0)
        return 0;
    if (target == nullptr) {
        OverrunCount += count;
        return count;
    }
    // The block stays the caller's: Data points into it only during this call, while Fill draws
    // from it through Deliver, which lowers Pending.
    Data = data;
    Stride = stride;
    Format = format;
    Pending = count;
    // A full or truncated image has dropped its pipe and answers false at once; any fill that
    // stops growing ends the loop, so a recorder never spins inside its critical section.
    while (Pending > 0) {
        const std::int32_t before = target->GetFilled();
        const bool more = target->Fill(Pending);
        if (!more || target->GetFilled() == before)
            break;
    }
    // What the image did not take is lost: of 500 samples offered to a space of 300, 200 are
    // counted and returned.
    const std::int32_t lost = Pending;
    OverrunCount += lost;
    Data = nullptr;
    Pending = 0;
    return lost;
}

bool TPushPipe::Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count)
{
    // Between pushes there is nothing to give, but true keeps the pipe open for the next one.
    if (Data == nullptr || Pending <= 0 || receiver == nullptr || count <= 0)
        return true;
    const std::int32_t n = std::min(count, Pending);
    const std::int32_t before = receiver->GetFilled();
    receiver->Receive(Data, Format, Stride, n);
    const std::int32_t taken = receiver->GetFilled() - before;
    if (taken <= 0)
        return true;
    const std::int32_t size = (Format & kFormatMask) == kFormatRaw16     ? 2
                              : (Format & kFormatMask) == kFormatFloat64 ? 8
                                                                         : 4;
    // Stride counts samples, not bytes: 100 taken 16-bit samples at stride 2 move Data by 400
    // bytes.
    Data = static_cast<const char*>(Data) + static_cast<std::int64_t>(taken) * Stride * size;
    Pending -= taken;
    return true;
}

TSourcePipe::TSourcePipe(IWaveSourceC* source) : Source(source)
{
    TRef<IWaveDescriptorC> described;
    if (Source)
        Source->GetDescriptor(described.Out());
    Descriptor = CopyDescriptor(described.Get());
}

TSourcePipe::~TSourcePipe()
{
    if (Source)
        Source->Close();
}

void TSourcePipe::SetHold(bool hold)
{
    if (Source)
        Source->SetHold(hold ? 1 : 0);
}

void TSourcePipe::SetDescriptor(IWaveDescriptorC* descriptor)
{
    TRef<TWaveDescriptorC> next = CopyDescriptor(descriptor);
    const double wanted = next->SamplePeriodMs();
    const double current = Descriptor->SamplePeriodMs();
    double ratio = current > 0.0 ? std::nearbyint(wanted / current) : 1.0;
    // A shorter, zero or undefined period cannot decimate: the factor stays at least 1.
    if (!(ratio >= 1.0))
        ratio = 1.0;
    const auto factor = static_cast<std::int32_t>(std::min(ratio, static_cast<double>(kPipeStep)));
    next->SetCount(std::max(Descriptor->GetCount(), 0) / factor);
    Phase = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(Phase) * factor, factor - 1));
    DecimationFactor = factor;
    Descriptor = std::move(next);
}

bool TSourcePipe::Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count)
{
    if (!Source)
        return false;
    const std::int64_t factor = DecimationFactor;
    std::int64_t n = count;
    while (n > 0 && Source->AtEnd() == 0) {
        // 64-bit: n x factor + phase passes 2^31 for long requests.
        const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(n * factor + Phase, kPipeStep));
        std::int32_t got = 0;
        Source->Read(Buffer.data(), want, &got);
        got = std::clamp(got, 0, want);
        if (Phase < got) {
            const std::int64_t d = (got + factor - Phase - 1) / factor;
            if (receiver != nullptr)
                receiver->Receive(Buffer.data() + Phase, kFormatFloat32, DecimationFactor,
                                  static_cast<std::int32_t>(d));
            Phase = static_cast<std::int32_t>(Phase + d * factor - got);
            n -= d;
        } else {
            Phase -= got;
        }
        if (got < want)
            break;
    }
    return Source->AtEnd() == 0;
}

// A line needs two points, and Length - 1 is a divisor in Deliver.
TInterpPipe::TInterpPipe(IWaveSourceC* source, std::int32_t n) : TSourcePipe(source), Length(std::max(n, 2))
{
}

bool TInterpPipe::Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count)
{
    if (!Scanned) {
        Scanned = true;
        if (Source) {
            Source->SetHold(1);
            std::int64_t seen = 0;
            while (seen < Length) {
                const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(Length - seen, kPipeStep));
                std::int32_t got = 0;
                Source->Read(Buffer.data(), want, &got);
                got = std::clamp(got, 0, want);
                if (got == 0)
                    break;
                if (seen == 0)
                    FirstValue = Buffer[0];
                LastValue = Buffer[static_cast<std::size_t>(got - 1)];
                seen += got;
            }
            Source->SetHold(0);
        }
    }
    // Only what was asked for: a slice takes just the samples up to its end from this pipe.
    std::int32_t n = std::min(std::max(count, 0), Length - Position);
    const double step = (static_cast<double>(LastValue) - FirstValue) / (Length - 1);
    while (n > 0) {
        const std::int32_t k = std::min(n, kPipeStep);
        for (std::int32_t i = 0; i < k; ++i)
            Buffer[static_cast<std::size_t>(i)] = static_cast<float>(FirstValue + step * (Position + i));
        if (receiver != nullptr)
            receiver->Receive(Buffer.data(), kFormatFloat32, 1, k);
        Position += k;
        n -= k;
    }
    return Position < Length;
}

TSlicePipe::TSlicePipe(TWaveImg* image, std::int32_t first, std::int32_t last, IWavePipe* replacement)
{
    if (image != nullptr) {
        image->Pin();
        Image = image;
        TRef<IWaveDescriptorC> described;
        image->GetDescriptor(described.Out());
        Descriptor = CopyDescriptor(described.Get());
        Descriptor->SetCount(image->GetCount());
    }
    Replacement = replacement;
    if (first > last)
        std::swap(first, last);
    const std::int32_t lastIndex = Image != nullptr ? Image->GetCount() - 1 : -1;
    SliceFirst = std::clamp(first, 0, std::max(lastIndex, 0));
    SliceLast = std::clamp(last, 0, std::max(lastIndex, 0));
}

TSlicePipe::~TSlicePipe()
{
    if (Image != nullptr)
        std::exchange(Image, nullptr)->Unpin();
}

bool TSlicePipe::Deliver(IWaveReceiver* receiver, std::int32_t channel, std::int32_t count)
{
    if (Image == nullptr || receiver == nullptr)
        return false;
    const std::int32_t start = receiver->GetFilled();
    const std::int64_t target = static_cast<std::int64_t>(start) + std::max(count, 0);
    for (std::int32_t had = Image->GetFilled(); had < target; had = Image->GetFilled()) {
        const bool more = Image->Fill(static_cast<std::int32_t>(target - had));
        if (!more || Image->GetFilled() == had)
            break;
    }
    std::int64_t n = std::min<std::int64_t>(target, Image->GetFilled()) - start;
    const float zero = 0.0f;
    while (n > 0) {
        const std::int32_t pos = receiver->GetFilled();
        std::int32_t k = 0;
        if (pos < SliceFirst || pos > SliceLast) {
            const std::int64_t end = pos < SliceFirst ? SliceFirst : pos + n;
            k = static_cast<std::int32_t>(std::min<std::int64_t>(n, end - pos));
            receiver->Receive(Image->RawSamples() + pos, kFormatRaw16, 1, k);
        } else if (Replacement) {
            k = static_cast<std::int32_t>(std::min<std::int64_t>(n, SliceLast - pos + 1));
            const bool more = Replacement->Deliver(receiver, channel, k);
            if (!more || receiver->GetFilled() > SliceLast || receiver->GetFilled() == pos)
                Replacement.Reset();
            n -= receiver->GetFilled() - pos;
            continue;
        } else {
            k = static_cast<std::int32_t>(std::min<std::int64_t>(n, SliceLast - pos + 1));
            receiver->Receive(&zero, kFormatFloat32, 0, k);
        }
        if (receiver->GetFilled() == pos)
            break; // the receiver takes no more
        n -= receiver->GetFilled() - pos;
    }
    // The receiver still has samples to take from a complete image: the pipe is not done.
    return Image->HasPipe() || receiver->GetFilled() < Image->GetFilled();
}

} // namespace vk27
