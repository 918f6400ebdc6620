// The main window's Play commands: playback of the cursor interval or to the end in the chosen
// mode, the play sequence through the following waves with its delays, and Stop. The window
// lends its timers, its Next command and its buttons through IPlayWindow.
#pragma once

#include "acquisition/PlayMCh.h"

#include <cstdint>

namespace vk27 {

/// What Play plays: the cursor interval, from the initial cursor to the end, or the cursor
/// interval of this wave and then of each following one.
enum class TPlayKind { Interval, ToEnd, Sequence };

/// The window's timers the commands use: one-shot, each fires TPlayCommands::Timer once.
inline constexpr std::int32_t kPlayDelayTimer = 1;
inline constexpr std::int32_t kNextDelayTimer = 2;

class IPlayWindow {
public:
    virtual bool HasNextWave() = 0;
    /// Posts Next; the window answers with WaveStepped, or NextFailed when the wave did not open.
    virtual void PostNextWave() = 0;
    virtual bool IsWaveListOpen() = 0;
    /// Recording or measuring: the Play commands do nothing.
    virtual bool IsBusy() = 0;
    /// Playing (or in a play sequence) begins or ends: the Play button and the menu follow.
    virtual void PlayingChanged(bool playing) = 0;
    virtual void StartTimer(std::int32_t id, std::int32_t ms) = 0;
    virtual void StopTimer(std::int32_t id) = 0;

protected:
    ~IPlayWindow() = default;
};

class TPlayCommands {
public:
    TPlayCommands(TPlayMCh& player, TMultiCh& set, IPlayWindow& window)
        : Player(player), Set(set), Window(window)
    {
    }

    /// Play while playing or in a sequence stops instead. To the end plays the cursor interval
    /// while a wave list is open.
    void Play(TPlayKind kind);
    /// Ends playback and the sequence.
    void Stop();
    /// 0 all channels (a stereo pair where there is one), 1 mono only, 2 binaural.
    void SetMode(std::int32_t mode) { Mode = mode; }
    void SetDelays(std::int32_t playDelayMs, std::int32_t nextDelayMs)
    {
        PlayDelayMs = playDelayMs;
        NextDelayMs = nextDelayMs;
    }
    /// The set's playback-finished event.
    void PlaybackFinished();
    /// The next wave of a sequence is shown.
    void WaveStepped();
    void NextFailed() { EndSequence(); }
    void Timer(std::int32_t id);

    bool IsSequenceRunning() const { return Sequence; }
    /// Ms replayed on each wave of the sequence; 0 the whole interval.
    double GetPlaySpan() const { return PlaySpanMs; }

private:
    bool Start(bool toEnd);
    void EndSequence();

    TPlayMCh& Player;
    TMultiCh& Set;
    IPlayWindow& Window;
    std::int32_t Mode = 0;
    std::int32_t PlayDelayMs = 0;
    std::int32_t NextDelayMs = 0;
    double PlaySpanMs = 0.0;
    bool Sequence = false;
};

} // namespace vk27
