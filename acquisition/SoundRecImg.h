// The sound-card recorder: NScan interleaved channels at round(1000 / SampleMs) Hz from a
// capture device, read by a buffer thread that converts each buffer in place and appends every
// channel's samples to its image.
#pragma once

#include "acquisition/PcmInput.h"
#include "acquisition/RecImg.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vk27 {

inline constexpr const char* kCannotOpenAudioText = "Cannot open audio device";

/// Which capture device to open: a setting of the workstation and of vk27-cli.
struct TSoundSettings {
    std::string Device = "default";
    /// An ALSA configuration text that defines Device; empty for the system's own.
    std::string ConfigText;
};

/// 16-bit words per buffer: about 20 ms of every scanned channel, at most 4096, whole frames,
/// at least one frame.
[[nodiscard]] std::int32_t SoundBufWords(double periodMs, std::int32_t nScan);

class TmmRecImg : public TRecImg {
public:
    /// device: the capture stream (the recorder owns it). The switch is never armed.
    TmmRecImg(IRecHost& host, IMultiWaveObj* target, std::int32_t purpose, IRecPreset* preset, ENotify* owner,
              std::unique_ptr<IPcmInput> device, const TSoundSettings& settings);

    std::int32_t GetBufWords() const { return BufWords; }
    std::int32_t GetLatency() const { return Latency; }

protected:
    ~TmmRecImg();

    bool StartRecording() override;
    void StopRecording() override;
    std::int64_t DevicePosition() override;
    void FreeDevice() override;

private:
    bool OpenWaveIn();
    void BufferThread();
    /// Converts frames frames of Buffer and appends them; under Lock.
    void ProcessData(std::int32_t frames);
    /// Reads what the device still holds after a stop into further buffers.
    void ReadResidue();
    void EndThread();

    std::unique_ptr<IPcmInput> Device;
    TSoundSettings Settings;
    std::mutex Lock; // Queued, Total and the appends
    std::thread Thread;
    std::vector<std::int16_t> Buffer; // BufWords, allocated before the thread starts
    std::int32_t BufWords = 0;
    std::int32_t Latency = 0;
    std::int32_t Queued = 0;
    std::atomic<std::int64_t> Captured{0}; // frames appended so far
    std::atomic<bool> StopAsked{false};
    std::atomic<bool> DeviceFailed{false};
    bool Opened = false;
};

} // namespace vk27
