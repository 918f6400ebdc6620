/*
 * Turns the Play, Stop and sequence commands into calls on the player and the window. In a
 * sequence, each finished playback leads to PostNextWave, at once or after a timer; the window's
 * WaveStepped answer restores the span and starts playback again, until no wave follows or a start
 * fails. Sequence is the shared state: PlaybackFinished, WaveStepped and Timer check it, so
 * clearing it ends the chain.
 */
#include "acquisition/PlayCommands.h"

#include <cmath>

namespace vk27 {

void TPlayCommands::Play(TPlayKind kind)
{
    if (Player.IsPlaying() || Sequence) {
        Stop();
        return;
    }
    if (Window.IsBusy())
        return;
    if (kind == TPlayKind::Sequence) {
        Sequence = true;
        PlaySpanMs = 0.0;
        TWaveObj* first = Set.GetChannel(0);
        if (first != nullptr) {
            const std::int32_t c1 = first->GetCursor1();
            const std::int32_t c2 = first->GetCursor2();
            // A span is kept only when the cursors leave out part of the wave. It is in ms so that
            // a wave with another sample period gets the same duration: 500 samples at 0.1 ms are
            // 50 ms, or 1000 samples at 0.05 ms.
            if (c1 > 0 || c2 < first->GetCount() - 1)
                PlaySpanMs = (c2 - c1) * first->GetSamplePeriod();
        }
    }
    const bool toEnd = kind == TPlayKind::ToEnd && !Window.IsWaveListOpen();
    if (Start(toEnd))
        Window.PlayingChanged(true);
    else
        Sequence = false;
}

bool TPlayCommands::Start(bool toEnd)
{
    switch (Mode) {
    case 1:
        return Player.PlayMono(Set, 0, toEnd);
    case 2:
        return Player.PlayWithNext(Set, 0, toEnd);
    default:
        return Player.PlayPair(Set, 0, toEnd);
    }
}

void TPlayCommands::Stop()
{
    const bool wasSequence = Sequence;
    // Cleared before StopPlaying, so that PlaybackFinished ends the sequence instead of asking for
    // the next wave.
    Sequence = false;
    Window.StopTimer(kPlayDelayTimer);
    Window.StopTimer(kNextDelayTimer);
    if (Player.IsPlaying())
        Player.StopPlaying(); // its finished event ends the rest
    else if (wasSequence)
        Window.PlayingChanged(false);
}

void TPlayCommands::EndSequence()
{
    Sequence = false;
    Window.PlayingChanged(false);
}

void TPlayCommands::PlaybackFinished()
{
    if (!Sequence || !Window.HasNextWave()) {
        EndSequence();
        return;
    }
    if (NextDelayMs < 1)
        Window.PostNextWave();
    else
        Window.StartTimer(kNextDelayTimer, NextDelayMs);
}

void TPlayCommands::WaveStepped()
{
    if (!Sequence)
        return;
    TWaveObj* first = Set.GetChannel(0);
    if (PlaySpanMs > 0.0 && first != nullptr && !Window.IsWaveListOpen() && first->GetSamplePeriod() > 0.0) {
        const auto span = static_cast<std::int32_t>(std::lround(PlaySpanMs / first->GetSamplePeriod()));
        // A wave no longer than the span keeps its own view.
        if (first->GetCount() > span)
            first->SetView(0, span, 0, span);
    }
    if (PlayDelayMs < 1)
        Timer(kPlayDelayTimer);
    else
        Window.StartTimer(kPlayDelayTimer, PlayDelayMs);
}

void TPlayCommands::Timer(std::int32_t id)
{
    Window.StopTimer(id);
    if (!Sequence)
        return;
    if (id == kNextDelayTimer) {
        Window.PostNextWave();
    } else if (id == kPlayDelayTimer && !Start(false)) {
        EndSequence();
    }
}

} // namespace vk27
