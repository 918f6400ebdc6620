// The common recorder: lays out a plot's channels from a recording preset, plays the prompt,
// appends each device buffer's converted samples to the channel images, keeps the plot moving
// in step with the device, watches the external stop switch, and frees itself on the
// user-interface thread when the recording ends, telling its owner the purpose it was made for.
// The device kinds (SoundRecImg.h, DTOpLa.h, MCCDaq.h) derive from it.
#pragma once

#include "acquisition/PreDef.h"
#include "acquisition/RecHost.h"
#include "acquisition/VSync.h"
#include "wave/WaveDef.h"
#include "wave/WaveImg.h"
#include "wave/WavePipe.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace vk27 {

class IPortReader;
class TRecImg;

/// The record dialog's modes (Purpose).
inline constexpr std::int32_t kPurposeCheckLevels = 1;
inline constexpr std::int32_t kPurposeRecordFiltered = 2;
inline constexpr std::int32_t kPurposeRecord = 3;
inline constexpr std::int32_t kPurposeNull = 4;
inline constexpr std::int32_t kPurposeCalibrate = 5;

inline constexpr const char* kStillRecordingText = "Still recording";
inline constexpr const char* kKeepPaceText = "Could not keep pace with A/D -- try closing other programs";

/// The recorder's entry in the plot's update list and its observer of the recorded channels.
class TRecImgView final : public EWaveView {
public:
    explicit TRecImgView(TRecImg& owner) : Owner(owner) {}

    /// 0: one display step (the recorder's Tick).
    void Update(std::int32_t flags) override;
    /// 1: a plot that is being recorded may not be changed: "Still recording" when asked.
    bool CanDiscard(bool ask) override;

private:
    TRecImg& Owner;
};

/// The recorder's push pipe. It carries the channels' descriptors as they are laid out; samples
/// reach the images only through TRecImg::Append, so a plot that asks an image for more samples
/// on the user-interface thread pulls nothing while a buffer thread appends.
class TRecPipe : public TWavePipe {
public:
    bool Deliver(IWaveReceiver*, std::int32_t, std::int32_t) override { return true; }
};

/// What a recording lost on the way; all zero for a clean take.
struct TRecLosses {
    std::int64_t Xruns = 0;       ///< times the sound card overran and was restarted
    std::int64_t LostSamples = 0; ///< samples a device delivered that no image took
    bool KeepPace = false;        ///< the device ran ahead of the reader and the run was ended
};

class TRecImg : public IUnknown {
public:
    /// host: where the recorder runs (outlives it). target: the plot's channel set. preset: the
    /// recording preset, used (and corrected by a board) in place. owner: told Purpose when the
    /// recorder is freed; nil for none. port: the stop switch's reader; nil reads open.
    TRecImg(IRecHost& host, IMultiWaveObj* target, bool extStop, std::int32_t purpose, IRecPreset* preset,
            ENotify* owner, IPortReader* port);

    /// Starts the recording. False when it cannot: nothing runs, the owner is dropped and will
    /// not be told, and the caller drops the recorder.
    bool Start();
    /// Asks the recording to end: what was recorded so far is kept and the recorder then frees
    /// itself.
    void Close() { StopRecording(); }
    /// A code posted through the host; kRecFreeCommand frees the recorder. User-interface thread.
    virtual void HandleMessage(std::int32_t code);
    /// The window went first: nobody is told at the end.
    void DropOwner() { Owner = nullptr; }

    std::int32_t GetPurpose() const { return Purpose; }
    std::int32_t GetChannelCount() const { return ChannelCount; }
    /// Channel c's image (1..ChannelCount), nil outside.
    TWaveImg* ChannelImage(std::int32_t c) const;
    /// Samples of channel 1 the recording was set to take.
    std::int32_t GetTotal() const { return Total; }
    /// Channel 1's sample period in ms.
    double GetPeriod() const { return Period; }
    TRecLosses Losses() const;
    bool IsFreed() const { return Freed; }
    bool IsExtStopArmed() const { return ExtStop; }

    // The layout of channel c as the presets give it, for tests of the devices.
    static std::int32_t TotalFor(double bufSec, double periodMs, bool extStop);

protected:
    ~TRecImg();

    virtual bool StartRecording() = 0;         // 6
    virtual void StartDevice();                // 7: the common part, after the device started
    virtual void StopRecording() = 0;          // 8
    virtual std::int64_t DevicePosition() = 0; // 9: samples of channel 1 delivered so far
    virtual void Tick();                       // 10: one display step
    /// The device's part of freeing, before the common end. User-interface thread.
    virtual void FreeDevice() = 0;

    /// The preset's audio prompt, for the recording purposes only.
    void PlayPrompt();
    /// Lays out the channels; false when there are none.
    bool PrepareChannels();
    /// Appends up to count samples (stride words apart) to channel c, as many as its image still
    /// takes; returns how many it took and counts the rest as lost. Any thread, once the layout
    /// is done and until the recorder is freed.
    std::int32_t Append(std::int32_t c, const std::int16_t* data, std::int32_t stride, std::int32_t count);
    /// Samples channel c can still take.
    std::int32_t Room(std::int32_t c) const;
    /// Posts the free command: the recorder is never freed inside its own step.
    void RequestFree() { Host.Post(kRecFreeCommand); }
    /// The device part, then the common end; once. User-interface thread.
    void Free();
    void AddLost(std::int64_t samples) { Lost.fetch_add(samples, std::memory_order_relaxed); }
    void SetKeepPace() { KeepPace = true; }

    IRecHost& Host;
    TRef<IMultiWaveObj> Target;
    ENotify* Owner;
    std::int32_t Purpose;
    bool ExtStop;
    TRecImgView View;
    VerticalSync Frame;
    RecordPlaySync Clock;
    std::array<TRef<IWaveObj>, kMaxChannels + 1> Channels; // 1..ChannelCount
    std::array<TRef<TWaveImg>, kMaxChannels + 1> Images;   // their images, reserved before use
    std::int32_t NScan = 0;
    std::int32_t ChannelCount = 0;
    double Period = 0.0;
    TRef<TRecPipe> Pipe;
    TRef<IRecPreset> Preset;
    std::int32_t Total = 0;
    IPortReader* Port;
    std::atomic<std::int64_t> Xruns{0};

private:
    friend class TRecImgView;
    void SetupChannel(IWaveObj* wave, std::int32_t c);
    /// Leaves the update list and every channel's observers.
    void DetachViews();
    bool SwitchStops(std::int64_t shown);

    std::atomic<std::int64_t> Lost{0};
    bool KeepPace = false;
    bool Freed = false;
    bool Registered = false;
};

} // namespace vk27
