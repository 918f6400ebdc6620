// A channel set, wave objects, images and a receiver that only record what the reader and the
// scripts do to them, so that the reader is tested without the wave model's own classes.
#pragma once

#include "wave/WaveDef.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk27::test {

/// Collects delivered raw samples.
class TCollectReceiver : public IWaveReceiver {
public:
    // Takes one piece and appends its samples to those of earlier pieces. The stride counts
    // elements, not bytes: stride 2 with count 3 reads elements 0, 2 and 4.
    void Receive(const void* data, std::int32_t format, std::int32_t stride, std::int32_t count) override
    {
        Formats.push_back(format);
        Strides.push_back(stride);
        Pieces.push_back(count);
        // Pipes other than the reader (the silent one of a script) deliver floats, and a
        // stride of 0 repeats one value.
        for (std::int32_t i = 0; i < count; ++i) {
            // A negative stride is treated like 0, so element 0 is read count times and nothing
            // before data is touched.
            const std::size_t at =
                static_cast<std::size_t>(i) * static_cast<std::size_t>(std::max(stride, 0));
            // Any format other than float is read as 16-bit words, so a further sample format
            // would need its own branch here.
            if (format != kFormatFloat32) {
                Samples.push_back(static_cast<const std::int16_t*>(data)[at]);
                continue;
            }
            const float value = static_cast<const float*>(data)[at];
            // The comparison with itself fails only for NaN, which is stored as 0. Clamping comes
            // before the cast because converting a float outside the 16-bit range is undefined:
            // 40000 becomes 32767, while 1.9 is cut to 1.
            Samples.push_back(
                value == value ? static_cast<std::int16_t>(std::clamp(value, -32768.0f, 32767.0f)) : 0);
        }
    }
    // The total over all pieces so far, not the size of the last one.
    std::int32_t GetFilled() override { return static_cast<std::int32_t>(Samples.size()); }

    std::vector<std::int16_t> Samples;
    std::vector<std::int32_t> Formats;
    std::vector<std::int32_t> Strides;
    // The count of each Receive call in order, which shows how the pipe cut up its delivery.
    std::vector<std::int32_t> Pieces;
};

/// Pulls everything the pipe delivers, as an image would, asking for chunk samples at a time.
inline std::vector<std::int16_t> PullAll(IWavePipe& pipe, std::int32_t chunk = 4096)
{
    // The reference here keeps the receiver alive during the pull, and the samples are copied out
    // before it is dropped.
    TRef<TCollectReceiver> receiver(New<TCollectReceiver>());
    // The end is reached when Deliver returns false. The guard stops after 1048576 calls, so a
    // pipe that keeps returning true cannot hang a test.
    for (std::int32_t guard = 0; guard < 1 << 20 && pipe.Deliver(receiver.Get(), 1, chunk); ++guard) {
    }
    return receiver->Samples;
}

/// An image that answers with the file name of its pipe's descriptor.
class TFakeImg : public IWaveImg {
public:
    // Filled by TFakeWaveObj::SetSource. It stays empty for a wave that has only been given a
    // filter.
    std::string FileName;

    void GetUnits(char*, std::int32_t) override {}
    void GetFileName(char* buffer, std::int32_t length) override { CopyTextOut(FileName, buffer, length); }
    void GetChannelName(char*, std::int32_t) override {}
    void GetPresetName(char*, std::int32_t) override {}
    double GetSamplePeriod() override { return 0.0; }
    double GetStartTime() override { return 0.0; }
    double GetRange() override { return 1.0; }
    double GetOffset() override { return 0.0; }
    std::int32_t GetLog2Range() override { return 15; }
    std::int32_t GetFilled() override { return 0; }
    std::int32_t GetCount() override { return 0; }
    bool Fill(std::int32_t) override { return false; }
    float GetValue(std::int32_t) override { return 0.0f; }
    std::int32_t ReadValues(float*, std::int32_t, std::int32_t) override { return 0; }
    std::int32_t ReadRaw(std::int16_t*, std::int32_t, std::int32_t, std::int32_t) override { return 0; }
    std::int32_t MinMax(std::int16_t&, std::int16_t&, std::int32_t, std::int32_t) override { return 0; }
    // The out parameters here and below are set to null, so a caller finds no object instead of an
    // uninitialised pointer.
    void CreateSource(IWaveSourceC** source) override { *source = nullptr; }
    void CreateFiltered(IWaveFilterC*, IWaveImg** image) override { *image = nullptr; }
    void GetDescriptor(IWaveDescriptorC** descriptor) override { *descriptor = nullptr; }
    void CreateSourceAt(std::int32_t, IWaveSourceC** source) override { *source = nullptr; }
};

/// A wave object that keeps its pipe or filter.
class TFakeWaveObj : public IWaveObj {
public:
    TRef<IWavePipe> Pipe;
    std::int32_t PipeChannel = 0;
    // The flag of the latest SetSource or ApplyFilter call. Both write it, so the earlier value is
    // lost.
    bool Reset = false;
    TRef<IWaveFilterC> Filter;
    // A plain pointer kept for comparing identity. It does not keep the source wave alive, so it
    // must not be followed once the set has dropped that wave.
    IWaveObj* FilterSource = nullptr;
    TRef<TFakeImg> Image{New<TFakeImg>()};

    bool AddView(EWaveView*, std::int32_t) override { return false; }
    void RemoveView(EWaveView*) override {}
    IWaveImg* GetImage() override { return Image.Get(); }
    bool CanDiscard(bool) override { return true; }
    // Needs a pipe that hands out a descriptor, since both are used without a null check. The file
    // name is copied into the image now, so later questions to the image do not go back to the
    // pipe.
    void SetSource(IWavePipe* pipe, std::int32_t channel, bool reset) override
    {
        Pipe.Reset(pipe);
        PipeChannel = channel;
        Reset = reset;
        TRef<IWaveDescriptorC> descriptor;
        pipe->GetDescriptor(descriptor.Out());
        // Zero-filled, so the name reads as empty if the descriptor writes nothing.
        char name[256] = {};
        descriptor->GetFileName(name, 256);
        Image->FileName = name;
    }
    // Only records the call. Pipe and the image's file name stay as they were, so a wave that
    // never had a source still has a null Pipe afterwards.
    void ApplyFilter(IWaveFilterC* filter, IWaveObj* source, bool reset) override
    {
        Filter.Reset(filter);
        FilterSource = source;
        Reset = reset;
    }
    void Truncate(std::int32_t) override {}
    void SetRange(double) override {}
    void SetOffset(double) override {}
    void SetUnits(const char*) override {}
    void SetFileName(const char*) override {}
    bool IsLinked() override { return false; }
    std::int32_t GetCount() override { return 0; }
    double GetSamplePeriod() override { return 0.0; }
    std::int32_t GetPixelCount() override { return 0; }
    std::int32_t SampleToPixel(std::int32_t) override { return 0; }
    std::int32_t PixelToSample(std::int32_t) override { return 0; }
    void SetView(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    std::int32_t GetViewFirst() override { return 0; }
    std::int32_t GetViewLast() override { return 0; }
    void SetCursor1(std::int32_t) override {}
    std::int32_t GetCursor1() override { return 0; }
    void SetCursor2(std::int32_t) override {}
    std::int32_t GetCursor2() override { return 0; }
    void SetScrollPos(std::int32_t) override {}
    std::int32_t GetScrollPos() override { return 0; }
    void SetSpan(std::int32_t, std::int32_t) override {}
    void SetPair(std::int32_t, std::int32_t) override {}
    std::int32_t GetSpanFirst() override { return 0; }
    std::int32_t GetSpanLast() override { return 0; }
    std::int32_t GetPairA() override { return 0; }
    std::int32_t GetPairB() override { return 0; }
    void SetYExp(std::int32_t) override {}
    std::int32_t GetYExp() override { return 0; }
    void SetYTic(float) override {}
    float GetYTic() override { return 0.0f; }
    void SetDrawMode(std::int32_t) override {}
    std::int32_t GetDrawMode() override { return 0; }
    void SetRefLevel(float) override {}
    float GetRefLevel() override { return 0.0f; }
    void SetShowRefLevel(bool) override {}
    bool GetShowRefLevel() override { return false; }
    void SetAttachment(IUnknown*) override {}
    IUnknown* GetAttachment() override { return nullptr; }
    void SetColour(std::int32_t) override {}
    std::int32_t GetColour() override { return 0; }
    void SetYShift(std::int32_t) override {}
    std::int32_t GetYShift() override { return 0; }
};

/// A set of at most 32 channels that records how it was asked to grow.
class TFakeSet : public IMultiWaveObj {
public:
    std::vector<TRef<TFakeWaveObj>> Waves;
    std::int32_t BeginNewCalls = 0;
    // The channel number that index 0 stands for in GetChannel. The set itself does not change it;
    // a test may.
    std::int32_t Selected = 1;
    bool RefuseNew = false;

    // Starts a new set with a single channel. The call is counted before the refusal is checked,
    // so refused attempts show in BeginNewCalls too, and a refusal leaves the old channels in
    // place. On success the set lets go of its old waves, so plain pointers to them may no longer
    // be valid.
    IWaveObj* BeginNew() override
    {
        ++BeginNewCalls;
        if (RefuseNew)
            return nullptr;
        Waves.clear();
        Waves.emplace_back(New<TFakeWaveObj>());
        return Waves.back().Get();
    }
    // Ignores the wave passed in and appends at the end. A full set returns null and is left
    // unchanged.
    IWaveObj* AddChannel(IWaveObj*) override
    {
        if (Waves.size() >= static_cast<std::size_t>(kMaxChannels))
            return nullptr;
        Waves.emplace_back(New<TFakeWaveObj>());
        return Waves.back().Get();
    }
    void EndNew() override {}
    std::int32_t GetChannelCount() override { return static_cast<std::int32_t>(Waves.size()); }
    // Channel numbers start at 1 and 0 means the selected one. With three channels, 3 gives
    // Waves[2], 0 gives Waves[0] while Selected is 1, and 4 or -1 gives null.
    IWaveObj* GetChannel(std::int32_t index) override
    {
        if (index == 0)
            index = Selected;
        return index >= 1 && index <= GetChannelCount() ? Waves[static_cast<std::size_t>(index - 1)].Get()
                                                        : nullptr;
    }
    // Returns the number from 1, or 0 when the wave is not in the set. Do not pass that 0 on to
    // GetChannel, where it would mean the selected channel.
    std::int32_t IndexOf(IWaveObj* wave) override
    {
        for (std::size_t i = 0; i < Waves.size(); ++i)
            if (Waves[i].Get() == wave)
                return static_cast<std::int32_t>(i + 1);
        return 0;
    }
    bool ApplyFilter(IWaveFilterC*, IWaveObj*, std::int32_t) override { return false; }
    bool GetPlotsShown() override { return false; }
    void SetPlotsShown(bool) override {}
    bool CanDiscard(bool) override { return true; }

    // Direct access for tests. Unlike GetChannel it gives 0 no special meaning: index 0 wraps to a
    // huge position and at() throws, as it does for a number past the end.
    TFakeWaveObj& Wave(std::int32_t index) { return *Waves.at(static_cast<std::size_t>(index - 1)); }
};

} // namespace vk27::test
