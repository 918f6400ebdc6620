/*
 * Keeps one channel's samples as 16-bit raw values and fills them on demand. A source that reads
 * past the filled samples calls Fill, which asks the pipe to deliver; the pipe's samples come back
 * through the receiver, either copied by Receive or written in place between FillWindow and
 * Advance. Both ways write behind the filled count and publish the new count last, and readers go
 * by that count alone. The block behind it is made at the first need or taken over from the image
 * being replaced. References and pins are counted apart, and the image goes when neither is left.
 */
#include "wave/WaveImg.h"

#include "wave/SampleKernels.h"
#include "wave/WavePipe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace vk27 {

void TWaveReceiver::Receive(const void* data, std::int32_t format, std::int32_t stride, std::int32_t count)
{
    // Nil after Forget: a pipe that still holds the receiver can go on delivering, and the samples
    // are dropped.
    if (Image != nullptr)
        Image->Receive(data, format, stride, count);
}

std::int32_t TWaveReceiver::GetFilled()
{
    return Image != nullptr ? Image->GetFilled() : 0;
}

std::span<std::int16_t> TWaveReceiver::FillWindow()
{
    return Image != nullptr ? Image->FillWindow() : std::span<std::int16_t>();
}

void TWaveReceiver::Advance(std::int32_t count)
{
    if (Image != nullptr)
        Image->Advance(count);
}

TWaveImg* TWaveImg::Create(IWavePipe* pipe, TWaveImg* predecessor, std::int32_t channel)
{
    // Nil when there is no room for the image object, which callers check. The sample block is not
    // part of this; it comes later, in CreateBlock.
    return new (std::nothrow) TWaveImg(pipe, predecessor, channel);
}

TWaveImg* TWaveImg::Empty()
{
    // The reference taken here is never given back, so balanced AddRef and Release calls by the
    // wave objects cannot bring the count to zero.
    static TWaveImg* const empty = [] {
        TWaveImg* image = new TWaveImg(nullptr, nullptr, 0);
        image->AddRef();
        return image;
    }();
    return empty;
}

TWaveImg::TWaveImg(IWavePipe* pipe, TWaveImg* predecessor, std::int32_t channel) : Channel(channel)
{
    Receiver = New<TWaveReceiver>(this);
    TRef<IWaveDescriptorC> described;
    // Without a pipe described stays nil, and CopyDescriptor then supplies the defaults.
    if (pipe != nullptr)
        pipe->GetDescriptor(described.Out());
    Descriptor = CopyDescriptor(described.Get());
    // The count sizes the block: a negative one is refused (nothing to fill).
    Count = std::max(Descriptor->GetCount(), 0);
    // An image with nothing to fill keeps no pipe, so HasPipe is false from the start and its
    // sources are at their end at once.
    if (pipe != nullptr && Count > 0)
        Pipe = pipe;
    // The pin keeps the old image and its block alive until CreateBlock has decided whether to
    // take the block over.
    if (predecessor != nullptr && Pipe) {
        predecessor->Pin();
        Predecessor = predecessor;
    }
}

TWaveImg::~TWaveImg()
{
    // A pipe may hold the receiver longer than the image lives, so its uncounted pointer back is
    // cleared first.
    Receiver->Forget();
    if (Predecessor != nullptr)
        std::exchange(Predecessor, nullptr)->Unpin();
    // Shares counts the images beyond the first: with two images it is 1, the first to go lowers
    // it to 0, and the second finds 0 and frees the samples.
    if (Block != nullptr) {
        if (Block->Shares > 0) {
            --Block->Shares;
        } else {
            delete[] Block->Samples;
            delete Block;
        }
    }
}

std::int32_t TWaveImg::Release()
{
    --RefCount;
    // Taken before the delete, after which no member may be read. Pins are included, as in AddRef.
    const std::int32_t count = RefCount + PinCount;
    if (RefCount <= 0 && PinCount <= 0)
        delete this;
    return count;
}

// May destroy the image, so a caller without a reference of its own must not touch it afterwards.
void TWaveImg::Unpin()
{
    --PinCount;
    DestroyIfUnused();
}

void TWaveImg::DestroyIfUnused()
{
    if (RefCount <= 0 && PinCount <= 0)
        delete this;
}

void TWaveImg::GetUnits(char* buffer, std::int32_t length)
{
    Descriptor->GetUnits(buffer, length);
}

void TWaveImg::GetFileName(char* buffer, std::int32_t length)
{
    Descriptor->GetFileName(buffer, length);
}

void TWaveImg::GetChannelName(char* buffer, std::int32_t length)
{
    Descriptor->GetChannelName(buffer, length);
}

void TWaveImg::GetPresetName(char* buffer, std::int32_t length)
{
    Descriptor->GetPresetName(buffer, length);
}

float TWaveImg::Scale() const
{
    return RawToValueScale(Descriptor->RangeValue(), Descriptor->GetLog2Range());
}

void TWaveImg::DropPipe()
{
    Pipe.Reset();
}

// Returns whether there is still a pipe to ask, not whether samples came. With a count of 1000 and
// 900 filled, Fill(300) asks for 100; once they are in, the pipe is dropped and the result is
// false, although the request brought samples.
bool TWaveImg::Fill(std::int32_t count)
{
    if (!Pipe)
        return false;
    const std::int32_t n = std::min(count, Count - GetFilled());
    // The pipe may be dropped by a nested call while it delivers.
    TRef<IWavePipe> pipe = Pipe;
    // A request for nothing does not reach the pipe and counts as "more", so that only a full
    // image drops its pipe here.
    const bool more = n > 0 ? pipe->Deliver(Receiver.Get(), Channel, n) : true;
    if (!more || GetFilled() >= Count)
        DropPipe();
    return static_cast<bool>(Pipe);
}

bool TWaveImg::CreateBlock()
{
    if (Predecessor != nullptr) {
        TRef<IWavePipe> pipe = Pipe;
        // A source told to hold pins its image. If the pipe passes the hold on to a source reading
        // the predecessor, the pin count is above 1 during the test below and the block stays
        // where it is.
        if (pipe)
            pipe->SetHold(true);
        // Take the block over only when nothing but this image uses the predecessor: no
        // ordinary reference, no hold except our own pin, and a block nobody else shares.
        // Otherwise a reader of the old image would see our samples.
        TWaveImg* old = Predecessor;
        if (old->Count == Count && old->RefCount <= 0 && old->PinCount == 1 && old->Block != nullptr &&
            old->Block->Shares == 0 && old->Block->Capacity >= static_cast<std::size_t>(Count)) {
            Block = old->Block;
            // Must come before the Unpin below. That call destroys the old image, whose destructor
            // lowers Shares from 1 back to 0 instead of freeing the samples, and this image is
            // left as the only owner.
            ++Block->Shares;
        }
        if (pipe)
            pipe->SetHold(false);
        std::exchange(Predecessor, nullptr)->Unpin();
    }
    if (Block != nullptr)
        return true;
    // The new array is not cleared. That is enough because samples are read only below the filled
    // count, which starts at 0, also over a block taken from a predecessor.
    const std::size_t capacity = static_cast<std::size_t>(Count);
    auto* block = new (std::nothrow) TSampleBlock;
    std::int16_t* samples = block != nullptr ? new (std::nothrow) std::int16_t[capacity] : nullptr;
    if (samples == nullptr) {
        // No memory for this count: the image stays empty, stops asking its pipe and says so,
        // so that no reader takes the channel for silence.
        delete block;
        // With a count of 0, Receive and FillWindow find no space left and do not try the
        // allocation again.
        Count = 0;
        NoMemory = true;
        DropPipe();
        if (MemorySink != nullptr)
            MemorySink->Notify(Channel);
        return false;
    }
    block->Capacity = capacity;
    block->Samples = samples;
    Block = block;
    return true;
}

void TWaveImg::Receive(const void* data, std::int32_t format, std::int32_t stride, std::int32_t count)
{
    const std::int32_t filled = GetFilled();
    // A delivery longer than the space left is cut, so the block is never written past the count.
    const std::int32_t n = std::min(std::max(count, 0), Count - filled);
    if (n <= 0)
        return;
    if (Block == nullptr && !CreateBlock())
        return;
    std::int16_t* dst = Block->Samples + filled;
    // 64-bit, so that i * step cannot overflow: with a stride of 32, sample 100,000,000 lies at
    // element 3,200,000,000.
    const std::int64_t step = stride;
    switch (format & kFormatMask) {
    case kFormatRaw16: {
        const auto* in = static_cast<const std::int16_t*>(data);
        if (in == dst && stride == 1)
            break; // a filter that worked in place: the samples are already here
        if (stride == 1) {
            // memmove rather than memcpy, because the input may overlap the target when it lies in
            // the same block.
            std::memmove(dst, in, static_cast<std::size_t>(n) * sizeof(std::int16_t));
            break;
        }
        for (std::int32_t i = 0; i < n; ++i)
            dst[i] = in[i * step];
        break;
    }
    case kFormatFloat32: {
        // With range 20 and log2 range 15 the gain is 32768 / 20 = 1638.4, so a value of 5 at
        // offset 0 is stored as 8192. The offset is added before the gain, the reverse of
        // RawToValue, which subtracts it after scaling.
        const float gain = ValueToRawGain(Descriptor->RangeValue(), Descriptor->GetLog2Range());
        const auto offset = static_cast<float>(Descriptor->OffsetValue());
        const auto* in = static_cast<const float*>(data);
        if (stride == 1) {
            FloatsToRaw(in, static_cast<std::size_t>(n), gain, offset, dst);
            break;
        }
        for (std::int32_t i = 0; i < n; ++i)
            dst[i] = FloatToRaw(gain * (offset + in[i * step]));
        break;
    }
    case kFormatFloat64: {
        const float gain = ValueToRawGain(Descriptor->RangeValue(), Descriptor->GetLog2Range());
        const auto offset = static_cast<float>(Descriptor->OffsetValue());
        const auto* in = static_cast<const double*>(data);
        for (std::int32_t i = 0; i < n; ++i)
            dst[i] = ValueToRaw(in[i * step], gain, offset);
        break;
    }
    default:
        // Unknown layout: store silence rather than leave the samples unwritten.
        std::memset(dst, 0, static_cast<std::size_t>(n) * sizeof(std::int16_t));
        break;
    }
    // Publish after the samples are written: readers on another thread load with acquire.
    Filled.store(filled + n, std::memory_order_release);
}

std::span<std::int16_t> TWaveImg::FillWindow()
{
    const std::int32_t filled = GetFilled();
    // A failed CreateBlock has set the count to 0, so later calls stop at the first test.
    if (filled >= Count || (Block == nullptr && !CreateBlock()))
        return {};
    PopulateAhead(filled);
    return {Block->Samples + filled, static_cast<std::size_t>(Count - filled)};
}

void TWaveImg::PopulateAhead(std::int32_t filled)
{
    // The pages of a long channel are mapped a stretch at a time in one call: taking a fault
    // on each 4 kB page as the samples arrive costs more than writing the samples.
    constexpr std::int32_t kAheadSamples = 1 << 14;
    // Works half a stretch ahead. The first call, at 0 filled, maps up to sample 16384; nothing
    // more is done until 8192 are filled, and then the range from 16384 to 24576 follows.
    if (filled + kAheadSamples / 2 < Populated || Populated >= Count)
        return;
    static const auto pageBytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto end =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{filled} + kAheadSamples, Count));
    // madvise needs a page-aligned start, so it is rounded down; populating keeps what the page
    // already holds. The end is rounded down too, so the call does not reach past the block, and
    // the next stretch begins with the page left out here.
    const auto from = reinterpret_cast<std::uintptr_t>(Block->Samples + std::max(Populated, filled)) /
                      pageBytes * pageBytes;
    const auto to = reinterpret_cast<std::uintptr_t>(Block->Samples + end) / pageBytes * pageBytes;
    // Only a hint: where the call is refused the pages come on the first write as usual.
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    // Set even when the call was refused, so the same stretch is not tried again.
    Populated = end;
}

void TWaveImg::Advance(std::int32_t count)
{
    const std::int32_t filled = GetFilled();
    // A negative count advances by nothing, and one larger than the window stops at the count.
    const std::int32_t n = std::clamp(count, 0, Count - filled);
    // Publish after the samples are written, as Receive does.
    Filled.store(filled + n, std::memory_order_release);
}

float TWaveImg::GetValue(std::int32_t index)
{
    if (index < 0 || index >= GetFilled())
        return 0.0f;
    return RawToValue(Block->Samples[index], Scale(), static_cast<float>(Descriptor->OffsetValue()));
}

// Samples outside the filled ones read as 0, and the result is the full count. With 100 filled,
// start -10 and count 120, the buffer gets 10 zeros, samples 0 to 99, and 10 more zeros.
std::int32_t TWaveImg::ReadValues(float* buffer, std::int32_t start, std::int32_t count)
{
    if (buffer == nullptr || count <= 0)
        return 0;
    // Loaded once, so that all three parts agree on the boundary while another thread adds
    // samples.
    const std::int64_t filled = GetFilled();
    const float scale = Scale();
    const auto offset = static_cast<float>(Descriptor->OffsetValue());
    const std::int64_t first = start;
    const std::int64_t end = first + count;
    const std::int64_t inFirst = std::clamp<std::int64_t>(first, 0, filled);
    const std::int64_t inEnd = std::clamp<std::int64_t>(end, inFirst, filled);
    float* __restrict__ out = buffer;
    for (std::int64_t i = first; i < inFirst && i < end; ++i)
        out[i - first] = 0.0f;
    if (inEnd > inFirst)
        RawToFloats(Block->Samples + inFirst, static_cast<std::size_t>(inEnd - inFirst), scale, offset,
                    out + (inFirst - first));
    // Starting at first matters when the whole request lies behind the filled samples: inEnd is
    // then below first, and out would be indexed negatively.
    for (std::int64_t i = std::max(inEnd, first); i < end; ++i)
        out[i - first] = 0.0f;
    return count;
}

std::int32_t TWaveImg::ReadRaw(std::int16_t* buffer, std::int32_t stride, std::int32_t start,
                               std::int32_t count)
{
    if (buffer == nullptr || count <= 0)
        return 0;
    // Elements between the strides are left alone, so several channels can be interleaved into one
    // buffer by separate calls.
    const std::int64_t step = std::max(stride, 1);
    const std::int64_t filled = GetFilled();
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t index = static_cast<std::int64_t>(start) + i;
        buffer[i * step] = index >= 0 && index < filled ? Block->Samples[index] : 0;
    }
    return count;
}

// last is included. With 100 filled, 90 to 200 covers samples 90 to 99 and returns 10. On 0,
// minimum and maximum are not written.
std::int32_t TWaveImg::MinMax(std::int16_t& minimum, std::int16_t& maximum, std::int32_t first,
                              std::int32_t last)
{
    const std::int32_t lo = std::max(first, 0);
    const std::int32_t hi = std::min(last, GetFilled() - 1);
    if (hi < lo)
        return 0;
    RawMinMax(Block->Samples + lo, static_cast<std::size_t>(hi - lo) + 1, minimum, maximum);
    return hi - lo + 1;
}

void TWaveImg::CreateSourceAt(std::int32_t start, IWaveSourceC** source)
{
    if (source == nullptr)
        return;
    *source = New<TWaveSourceC>(this, start);
    (*source)->AddRef();
}

void TWaveImg::CreateFiltered(IWaveFilterC* filter, IWaveImg** image)
{
    if (image == nullptr)
        return;
    *image = nullptr;
    if (filter == nullptr)
        return;
    TRef<IWaveSourceC> source;
    CreateSource(source.Out());
    // Connect takes over the caller's reference to its input.
    IWaveSourceC* inputs[1] = {source.Detach()};
    // Connected before the image is made, because the image's constructor already asks the pipe
    // for its descriptor. The filtered samples themselves are only asked for when the new image is
    // filled.
    filter->Connect(inputs, 1);
    TRef<TSourcePipe> pipe = New<TSourcePipe>(filter);
    TWaveImg* filtered = Create(pipe.Get(), nullptr, 0);
    if (filtered == nullptr)
        return;
    filtered->AddRef();
    *image = filtered;
}

// Hands out a copy with a reference for the caller, so changes made to it do not reach the image.
void TWaveImg::GetDescriptor(IWaveDescriptorC** descriptor)
{
    if (descriptor == nullptr)
        return;
    *descriptor = CopyDescriptor(Descriptor.Get());
    (*descriptor)->AddRef();
}

bool TWaveImg::Truncate(std::int32_t length)
{
    const std::int32_t filled = GetFilled();
    length = std::max(length, filled);
    // With a count of 5000 and 300 filled, length 100 becomes 300 and then 1024. An image of 800
    // samples stays at 800, and the result is false.
    if (length >= Count)
        return false;
    // Never above the count: the block was sized for it.
    const std::int32_t count = std::min(std::max(length, 1024), Count);
    const bool changed = count != Count;
    Count = count;
    if (filled >= Count)
        DropPipe();
    return changed;
}

TWaveSourceC::TWaveSourceC(TWaveImg* image, std::int32_t start)
    : Image(image), ReadPosition(std::max(start, 0))
{
}

void TWaveSourceC::GetDescriptor(IWaveDescriptorC** descriptor)
{
    if (descriptor == nullptr)
        return;
    if (Image) {
        Image->GetDescriptor(descriptor);
        return;
    }
    *descriptor = New<TWaveDescriptorC>();
    (*descriptor)->AddRef();
}

void TWaveSourceC::Read(float* buffer, std::int32_t count, std::int32_t* got)
{
    if (got == nullptr)
        return;
    *got = 0;
    if (!Image || buffer == nullptr || count <= 0)
        return;
    const std::int64_t wanted = static_cast<std::int64_t>(ReadPosition) + count;
    std::int32_t filled = Image->GetFilled();
    if (!End && wanted > filled) {
        const auto missing = static_cast<std::int32_t>(std::min<std::int64_t>(wanted - filled, INT32_MAX));
        // False means the pipe is gone, not that nothing came: whatever it delivered last is still
        // read below.
        if (!Image->Fill(missing))
            End = true;
        filled = Image->GetFilled();
    }
    // Below 1 when the position is at or beyond the filled samples, for instance after a start
    // past the end; got then stays 0.
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(count, filled - ReadPosition));
    if (n < 1)
        return;
    Image->ReadValues(buffer, ReadPosition, n);
    ReadPosition += n;
    *got = n;
}

void TWaveSourceC::Close()
{
    if (!Image)
        return;
    // Our own reference keeps the image alive through the unpin.
    TRef<TWaveImg> image = std::move(Image);
    // At most one pin is held, so one Unpin settles it. The destructor calls Close as well, and
    // finds no image after an earlier Close.
    if (std::exchange(Pinned, false))
        image->Unpin();
}

TBoolC TWaveSourceC::AtEnd()
{
    if (!Image || End)
        return 1;
    // While there is a pipe the end is not known until a Read runs into it, so the answer is still
    // no.
    return !Image->HasPipe() && ReadPosition >= Image->GetFilled() ? 1 : 0;
}

void TWaveSourceC::SetHold(TBoolC hold)
{
    // Repeating the same hold changes nothing, which keeps the pins of one source at 0 or 1.
    if (!Image || (hold != 0) == Pinned)
        return;
    Pinned = hold != 0;
    if (Pinned)
        Image->Pin();
    else
        Image->Unpin();
}

} // namespace vk27
