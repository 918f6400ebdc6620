// The pipe family: producers that push samples into an image's receiver.
#pragma once

#include "wave/WaveDef.h"

#include <array>
#include <cstdint>

namespace vk27 {

class TWaveImg;

/// Samples per step of the pipes that read sources.
inline constexpr std::int32_t kPipeStep = 4096;

/// A constant: its value repeated (0 makes a silent channel laid out by the descriptor).
class TWavePipe : public IWavePipe {
public:
    explicit TWavePipe(float value = 0.0f) : Value(value) {}

    void GetDescriptor(IWaveDescriptorC** descriptor) override; // 3: a copy (defaults when unset)
    bool Deliver(IWaveReceiver* receiver, std::int32_t channel, std::int32_t count) override; // 4
    void SetHold(bool) override {}                                                            // 5
    /// 6: a copy of descriptor becomes the pipe's.
    virtual void SetDescriptor(IWaveDescriptorC* descriptor);

protected:
    TRef<TWaveDescriptorC> Descriptor;
    float Value;
};

/// Samples pushed by a caller (a recorder's buffers).
class TPushPipe : public TWavePipe {
public:
    TPushPipe() = default;

    /// Hands count samples (format and stride as in IWaveReceiver::Receive) to target, which
    /// pulls them through this pipe. Stops once target takes no more; returns the samples that
    /// did not fit, which are also added to Overruns.
    std::int32_t Push(TWaveImg* target, const void* data, std::int32_t count, std::int32_t stride,
                      std::int32_t format);
    bool Deliver(IWaveReceiver* receiver, std::int32_t channel, std::int32_t count) override;

    std::int64_t Overruns() const { return OverrunCount; }

private:
    const void* Data = nullptr;
    std::int32_t Format = kFormatFloat32;
    std::int32_t Stride = 1;
    std::int32_t Pending = 0;
    std::int64_t OverrunCount = 0;
};

/// The samples of a source, or every factor-th one after SetDescriptor with a longer period.
class TSourcePipe : public TWavePipe {
public:
    explicit TSourcePipe(IWaveSourceC* source);
    ~TSourcePipe();

    bool Deliver(IWaveReceiver* receiver, std::int32_t channel, std::int32_t count) override;
    void SetHold(bool hold) override;
    /// The factor becomes round(descriptor's period / current period), at least 1; the count
    /// the current one div factor.
    void SetDescriptor(IWaveDescriptorC* descriptor) override;

    std::int32_t Factor() const { return DecimationFactor; }

protected:
    TRef<IWaveSourceC> Source;
    std::int32_t DecimationFactor = 1;
    std::int32_t Phase = 0;
    std::array<float, kPipeStep> Buffer{};
};

/// A straight line from a source's sample 0 to its sample n - 1, n at least 2.
class TInterpPipe : public TSourcePipe {
public:
    TInterpPipe(IWaveSourceC* source, std::int32_t n);

    bool Deliver(IWaveReceiver* receiver, std::int32_t channel, std::int32_t count) override;

private:
    std::int32_t Length;
    std::int32_t Position = 0;
    float FirstValue = 0.0f;
    float LastValue = 0.0f;
    bool Scanned = false;
};

/// An image with samples first..last taken from a replacement pipe (zeros where it ends).
class TSlicePipe : public TWavePipe {
public:
    /// first and last are put in order and clamped to the image.
    TSlicePipe(TWaveImg* image, std::int32_t first, std::int32_t last, IWavePipe* replacement);
    ~TSlicePipe();

    bool Deliver(IWaveReceiver* receiver, std::int32_t channel, std::int32_t count) override;

    std::int32_t First() const { return SliceFirst; }
    std::int32_t Last() const { return SliceLast; }

private:
    TWaveImg* Image = nullptr; // pinned
    TRef<IWavePipe> Replacement;
    std::int32_t SliceFirst = 0;
    std::int32_t SliceLast = -1;
};

} // namespace vk27
