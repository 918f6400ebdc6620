// Channel images: the samples of one channel in memory as 16-bit raw values, filled lazily
// from a pipe; their receiver; and the source that reads an image as calibrated values.
#pragma once

#include "wave/Notify.h"
#include "wave/WaveDef.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vk27 {

class TWaveImg;

/// The sink an image hands to its pipe. Outlives its image only as an inert object.
class TWaveReceiver : public IWaveReceiver {
public:
    explicit TWaveReceiver(TWaveImg* image) : Image(image) {}

    void Receive(const void* data, std::int32_t format, std::int32_t stride, std::int32_t count) override;
    std::int32_t GetFilled() override;

    /// The image's FillWindow and Advance, for a pipe that writes raw samples in place; an
    /// empty window once the image has gone.
    std::span<std::int16_t> FillWindow();
    void Advance(std::int32_t count);

    void Forget() { Image = nullptr; }

private:
    TWaveImg* Image; // not counted: the image owns the receiver
};

/// Samples shared by the images that took them over, freed with the last one.
struct TSampleBlock {
    std::int32_t Shares = 0; // images beyond the first
    std::size_t Capacity = 0;
    std::int16_t* Samples = nullptr;
};

/// One channel's samples. Lives while it has ordinary references or pins (holds by sources
/// and successors). Made with Create, which returns it with both counts 0.
class TWaveImg final : public IWaveImg {
public:
    /// An image over channel of pipe (nil: nothing to fill, default descriptor). predecessor is
    /// the image this one replaces; its memory may be reused when nothing else uses it.
    static TWaveImg* Create(IWavePipe* pipe, TWaveImg* predecessor, std::int32_t channel);

    /// The image of every wave object without data: 1024 samples, none filled. Never destroyed.
    static TWaveImg* Empty();

    std::int32_t AddRef() override { return ++RefCount + PinCount; }
    std::int32_t Release() override;

    void GetUnits(char* buffer, std::int32_t length) override;
    void GetFileName(char* buffer, std::int32_t length) override;
    void GetChannelName(char* buffer, std::int32_t length) override;
    void GetPresetName(char* buffer, std::int32_t length) override;
    double GetSamplePeriod() override { return Descriptor->SamplePeriodMs(); }
    double GetStartTime() override { return Descriptor->StartTimeMs(); }
    double GetRange() override { return EffectiveRange(Descriptor->RangeValue()); }
    double GetOffset() override { return Descriptor->OffsetValue(); }
    std::int32_t GetLog2Range() override { return Descriptor->GetLog2Range(); }
    std::int32_t GetFilled() override { return Filled.load(std::memory_order_acquire); }
    std::int32_t GetCount() override { return Count; }
    bool Fill(std::int32_t count) override;
    float GetValue(std::int32_t index) override;
    std::int32_t ReadValues(float* buffer, std::int32_t start, std::int32_t count) override;
    std::int32_t ReadRaw(std::int16_t* buffer, std::int32_t stride, std::int32_t start,
                         std::int32_t count) override;
    std::int32_t MinMax(std::int16_t& minimum, std::int16_t& maximum, std::int32_t first,
                        std::int32_t last) override;
    void CreateSource(IWaveSourceC** source) override { CreateSourceAt(0, source); }
    void CreateFiltered(IWaveFilterC* filter, IWaveImg** image) override;
    void GetDescriptor(IWaveDescriptorC** descriptor) override;
    void CreateSourceAt(std::int32_t start, IWaveSourceC** source) override;

    /// Stores count samples (see IWaveReceiver::Receive): clipped to the space left, 16-bit
    /// stores saturate, NaN stores 0, an unknown format stores zeros.
    void Receive(const void* data, std::int32_t format, std::int32_t stride, std::int32_t count);
    /// Allocates the sample block now, on the calling thread, so that a recorder's buffer thread
    /// only ever writes samples and the filled count. False when there is no memory (the image
    /// then holds nothing).
    bool Reserve() { return Block != nullptr || (Count > 0 && CreateBlock()); }

    /// The samples after the filled ones, up to the count, for raw samples written in place
    /// (the block is made on the first call); empty when the image is full or its block could
    /// not be had. Advance(n) then counts n of them as filled.
    std::span<std::int16_t> FillWindow();
    void Advance(std::int32_t count);

    /// The sample block could not be allocated: the image holds nothing and asks for nothing.
    bool OutOfMemory() const { return NoMemory; }
    /// Told (code: the pipe channel) when the sample block cannot be allocated. Not owned; nil
    /// tells nobody.
    void SetMemorySink(ENotify* sink) { MemorySink = sink; }
    ENotify* GetMemorySink() const { return MemorySink; }

    void Pin() { ++PinCount; }
    void Unpin();

    /// Stops the image at max(length, filled, 1024) samples but never above its count; drops
    /// the pipe once everything is filled. Returns whether the count changed.
    bool Truncate(std::int32_t length);

    bool HasPipe() const { return static_cast<bool>(Pipe); }
    bool IsEmptyImage() const { return this == Empty(); }
    /// The image's own descriptor, for the wave object's setters (never the empty image's).
    TWaveDescriptorC* OwnDescriptor() { return Descriptor.Get(); }
    /// The filled samples; nil before the first sample.
    const std::int16_t* RawSamples() const { return Block != nullptr ? Block->Samples : nullptr; }
    std::int32_t OrdinaryRefs() const { return RefCount; }
    std::int32_t Pins() const { return PinCount; }
    const TSampleBlock* SampleBlock() const { return Block; }

private:
    TWaveImg(IWavePipe* pipe, TWaveImg* predecessor, std::int32_t channel);
    ~TWaveImg();
    void DestroyIfUnused();
    bool CreateBlock();
    void DropPipe();
    /// Maps the pages of the samples ahead of filled in one call, a stretch at a time.
    void PopulateAhead(std::int32_t filled);
    float Scale() const;

    TRef<IWavePipe> Pipe;
    TRef<TWaveReceiver> Receiver;
    TRef<TWaveDescriptorC> Descriptor;
    std::int32_t Channel = 0;
    TWaveImg* Predecessor = nullptr; // pinned
    std::atomic<std::int32_t> Filled{0};
    std::int32_t PinCount = 0;
    std::int32_t Count = 0;
    TSampleBlock* Block = nullptr;
    ENotify* MemorySink = nullptr;
    std::int32_t Populated = 0; // samples whose pages FillWindow has had mapped ahead
    bool NoMemory = false;
};

/// Reads an image as calibrated values from a start sample.
class TWaveSourceC : public IWaveSourceC {
public:
    TWaveSourceC(TWaveImg* image, std::int32_t start);
    ~TWaveSourceC() { Close(); }

    void GetDescriptor(IWaveDescriptorC** descriptor) override;
    /// Fills the image as far as asked; got is limited to the filled samples (0 at the end).
    void Read(float* buffer, std::int32_t count, std::int32_t* got) override;
    void Close() override;
    TBoolC AtEnd() override;
    void SetHold(TBoolC hold) override;

    std::int32_t Position() const { return ReadPosition; }

private:
    TRef<TWaveImg> Image;
    std::int32_t ReadPosition = 0;
    bool Pinned = false;
    bool End = false;
};

} // namespace vk27
