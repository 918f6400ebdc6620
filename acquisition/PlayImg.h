// Playback of one channel image, or two interleaved as a stereo stream, as raw 16-bit PCM at
// the image's rate. The player keeps up to 64 buffers of 4096 values at the device and refills
// each in place once the device has played it; it starts the device with up to 4 buffers
// ready. All of it runs on the user-interface thread: the host calls Service whenever the
// device's descriptors are ready (or a little time has passed).
#pragma once

#include "acquisition/AudioPlayback.h"
#include "wave/Notify.h"
#include "wave/WaveDef.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vk27 {

inline constexpr const char* kPlayCaption = "Play";
inline constexpr const char* kCannotOpenPlaybackText = "Cannot open audio device";

/// What a player shows and where it waits; the main window, or vk27-cli's loop.
class IPlayHost {
public:
    /// The plot's update list (flags 0: the entry follows playback, which ends its work).
    virtual void AddUpdate(EUpdateEvent* event) = 0;
    virtual void RemoveUpdate(EUpdateEvent* event) = 0;
    /// A task-modal message box.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    /// From now on, call Service when one of descriptors is ready; an empty list: call it
    /// every few milliseconds. Unwatch ends it.
    virtual void Watch(const std::vector<pollfd>& descriptors) = 0;
    virtual void Unwatch() = 0;

protected:
    ~IPlayHost() = default;
};

class TPlayImg {
public:
    static constexpr std::int32_t kBufferValues = 4096;
    static constexpr std::int32_t kMaxBuffers = 64;
    static constexpr std::int32_t kPrimeBuffers = 4;

    /// device and config name the output (TPlaybackRequest's Device and ConfigText).
    TPlayImg(std::unique_ptr<IAudioPlayback> device, IPlayHost& host, std::string deviceName,
             std::string configText);
    TPlayImg(const TPlayImg&) = delete;
    TPlayImg& operator=(const TPlayImg&) = delete;
    /// Stops playback first.
    virtual ~TPlayImg();

    /// Plays on another device from the next Play on; ignored while playing.
    void SetDevice(std::unique_ptr<IAudioPlayback> device, std::string deviceName, std::string configText);
    /// Plays samples start up to (not including) end of images[0..channels-1], interleaved.
    /// False when already playing, channels is not 1 or 2, the first image has no usable rate
    /// (a sample period of 0) or the device cannot be opened.
    bool Play(IWaveImg* const* images, std::int32_t channels, std::int32_t end, std::int32_t start);
    /// Nothing more is queued, the device drops what it holds and playback finishes before the
    /// call returns (Finished has run).
    void StopPlaying();
    bool IsPlaying() const { return Opened; }
    /// Scans the device has played since the start.
    std::int64_t PlayedScans();
    /// Takes back the buffers the device has played: refills them, or frees them and finishes
    /// after the last.
    void Service();
    /// Queues one more buffer when data and a free buffer are there; whether it did.
    bool QueueOne();

    /// The channels of the last Play.
    std::int32_t GetChannelCount() const { return ChannelCount; }
    /// The device refused a write during the last playback, which then ended early.
    bool DeviceFailed() const { return Failed; }
    std::int32_t HeadersInUse() const { return InUse; }
    std::int32_t NextSample() const { return Next; }

    /// The sample rate an image plays at: round(1000 / period in ms); 0 when there is none.
    static std::int32_t RateOf(double samplePeriodMs);
    /// channels' raw samples from start, interleaved into out (channels x scans values).
    static void Interleave(IWaveImg* const* images, std::int32_t channels, std::int32_t start,
                           std::int32_t scans, std::int16_t* out);

protected:
    virtual void Started(std::int32_t /*channels*/) {}
    virtual void Finished() {}

private:
    struct THeader {
        std::vector<std::int16_t> Data;
        std::int32_t Frames = 0;   ///< scans in Data
        std::int32_t Sent = 0;     ///< scans of it the device has taken
        std::int64_t EndFrame = 0; ///< the device position at which it has been played
    };

    /// Scans that can be queued now; asks the images for them.
    std::int32_t Available();
    void Fill(THeader& header, std::int32_t scans);
    /// Hands the device what it will take of the queued buffers, in order.
    void Send();
    void Prime();

    std::unique_ptr<IAudioPlayback> Device;
    IPlayHost& Host;
    std::string DeviceName;
    std::string ConfigText;
    std::array<TRef<IWaveImg>, 2> Images;
    std::int32_t ChannelCount = 1;
    std::array<THeader, kMaxBuffers> Headers;
    std::deque<std::int32_t> Queue; ///< headers at the device, oldest first
    std::vector<std::int32_t> Free; ///< headers not in use
    std::int32_t InUse = 0;
    std::int32_t Next = 0;
    std::int32_t End = 0;
    std::int64_t SentFrames = 0; ///< frames the device has taken since the start
    bool Opened = false;
    bool Failed = false; ///< the device refused a write: playback ends
};

} // namespace vk27
