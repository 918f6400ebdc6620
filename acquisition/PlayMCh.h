// Playback of a multichannel set: the choice of channels (one, a stereo pair, a channel with
// the next one), the marker that moves through the plots while they play, and the end of
// playback when the data changes or a played channel goes away.
#pragma once

#include "acquisition/PlayImg.h"
#include "acquisition/VSync.h"
#include "wave/MultiCh.h"
#include "wave/WaveView.h"

#include <array>
#include <cstdint>

namespace vk27 {

inline constexpr const char* kStillPlayingText = "Still playing";
inline constexpr const char* kPlaybackCaption = "Playback";

class TPlayMCh;

/// The player's observer of one played wave object; the first channel's is also its entry on
/// the update list, which moves the marker.
class TPlayMChView final : public TWaveView {
public:
    TPlayMChView(TPlayMCh& owner, std::int32_t index) : TWaveView(kViewScrollUser), Owner(owner), Index(index)
    {
    }

    void Update(std::int32_t code) override;
    bool CanDiscard(bool ask) override;
    void ImageChanged(bool reset) override;
    void Detach() override;

private:
    TPlayMCh& Owner;
    std::int32_t Index; // 0: Channel1, 1: Channel2
};

class TPlayMCh final : public TPlayImg {
public:
    /// doneNotify (not owned, may be nil) is told 0 at the end of every playback.
    TPlayMCh(std::unique_ptr<IAudioPlayback> device, IPlayHost& host, std::string deviceName,
             std::string configText, IPerfCounter& counter, IFrameSource* frames, ENotify* doneNotify);
    ~TPlayMCh() override;

    // Channels from 1; 0 means the selected channel.
    /// c and the channel after it have equal sample periods and lengths and come from the same
    /// file (names equal without their extensions).
    static bool IsStereoPair(TMultiCh& set, std::int32_t c);
    /// c and the channel after it have equal sample periods and the second's initial cursor
    /// lies within its samples.
    static bool HasPlayableNext(TMultiCh& set, std::int32_t c);
    /// From the initial cursor to the final one, or toEnd to the end (its last sample excluded).
    bool PlayPair(TMultiCh& set, std::int32_t c, bool toEnd);
    bool PlayMono(TMultiCh& set, std::int32_t c, bool toEnd);
    bool PlayWithNext(TMultiCh& set, std::int32_t c, bool toEnd);

    /// Image samples to play.
    std::int32_t GetLength() const { return Length; }
    std::int32_t GetRegistered() const { return Registered; }

private:
    friend class TPlayMChView;

    bool StartPlayback(TMultiCh& set, std::int32_t c, std::int32_t channels, bool toEnd);
    void Started(std::int32_t channels) override;
    void Finished() override;
    void Unregister();
    /// One update-list step: waits for the frame, moves the marker, queues what has arrived.
    void Step();
    void Forget(std::int32_t index);

    IPlayHost& Host;
    std::array<TPlayMChView, 2> Views;
    ENotify* DoneNotify;
    TRef<TMultiCh> Set;
    VerticalSync Sync;
    RecordPlaySync Clock;
    std::array<TWaveObj*, 2> Channels{}; // watched by Views while registered
    std::int32_t Registered = 0;
    std::int32_t StartCursor = 0; // image samples
    std::int32_t Length = 0;
};

} // namespace vk27
