// The Play commands on the fake output device with a window whose timers a test fires: a play
// sequence through a list of three waves honours both delays, and Stop ends it at any point.
#include "acquisition/PlayCommands.h"

#include "tests/acquisition/PlayTestKit.h"

#include <gtest/gtest.h>

namespace vk27 {
namespace {

/// Three waves, the timers as requests, and the Play button's state.
class TSequenceWindow final : public IPlayWindow {
public:
    explicit TSequenceWindow(TPlayBench& bench) : Bench(bench) { Show(); }

    bool HasNextWave() override { return Wave < 2; }
    void PostNextWave() override { Log.push_back("next"); }
    bool IsWaveListOpen() override { return false; }
    bool IsBusy() override { return false; }
    void PlayingChanged(bool playing) override
    {
        Playing = playing;
        Log.push_back(playing ? "button Stop" : "button Play");
    }
    void StartTimer(std::int32_t id, std::int32_t ms) override
    {
        Log.push_back("timer " + std::to_string(id) + " " + std::to_string(ms));
    }
    void StopTimer(std::int32_t) override {}

    /// Shows the next wave: 8000 samples of wave n.
    void Show()
    {
        Bench.SetChannels({{test::Ramp(8000, 1000.0f * static_cast<float>(Wave))}});
        Bench.SetCursors(0, 7999);
    }
    void Step()
    {
        ++Wave;
        Show();
    }

    TPlayBench& Bench;
    std::int32_t Wave = 0;
    bool Playing = false;
    std::vector<std::string> Log;
};

struct TSequenceBench {
    TSequenceBench() : Window(Bench), Commands(*Bench.Player, *Bench.Set, Window)
    {
        Bench.Done.OnNotify = [this] { Commands.PlaybackFinished(); };
        Commands.SetDelays(300, 500);
    }
    /// The device plays everything; the log since the last call.
    std::vector<std::string> PlayOut()
    {
        Bench.PlayOut();
        return TakeLog();
    }
    std::vector<std::string> TakeLog() { return std::exchange(Window.Log, {}); }

    TPlayBench Bench;
    TSequenceWindow Window;
    TPlayCommands Commands;
};

TEST(PlayCommands, ASequencePlaysEachWaveBetweenItsDelays)
{
    TSequenceBench s;
    s.Commands.Play(TPlayKind::Sequence);
    EXPECT_EQ(s.TakeLog(), std::vector<std::string>{"button Stop"});
    for (std::int32_t wave = 0; wave < 2; ++wave) {
        EXPECT_EQ(s.PlayOut(), std::vector<std::string>{"timer 2 500"}) << wave;
        EXPECT_FALSE(s.Bench.Player->IsPlaying());
        s.Commands.Timer(kNextDelayTimer);
        EXPECT_EQ(s.TakeLog(), std::vector<std::string>{"next"});
        s.Window.Step();
        s.Commands.WaveStepped();
        EXPECT_EQ(s.TakeLog(), std::vector<std::string>{"timer 1 300"});
        EXPECT_FALSE(s.Bench.Player->IsPlaying()) << "nothing plays before the delay";
        s.Commands.Timer(kPlayDelayTimer);
        EXPECT_TRUE(s.Bench.Player->IsPlaying()) << wave;
    }
    EXPECT_EQ(s.PlayOut(), std::vector<std::string>{"button Play"}) << "the last wave ends it";
    EXPECT_FALSE(s.Commands.IsSequenceRunning());
    // Every wave was played whole but its last sample: 7999 frames each, wave 2's values last.
    EXPECT_EQ(s.Bench.Log->Frames.size(), 3u * 7999u);
    EXPECT_EQ(s.Bench.Log->Frames.back(), 2000 + 7998);
}

TEST(PlayCommands, StopEndsASequenceWhilePlayingAndWhileWaiting)
{
    for (const bool waiting : {false, true}) {
        TSequenceBench s;
        s.Commands.Play(TPlayKind::Sequence);
        if (waiting)
            s.PlayOut(); // between the waves: the next delay runs
        s.TakeLog();
        s.Commands.Stop();
        EXPECT_EQ(s.TakeLog(), std::vector<std::string>{"button Play"}) << waiting;
        EXPECT_FALSE(s.Commands.IsSequenceRunning());
        EXPECT_FALSE(s.Bench.Player->IsPlaying());
        s.Commands.Timer(kNextDelayTimer); // a timer already due does nothing now
        EXPECT_TRUE(s.TakeLog().empty());
    }
}

TEST(PlayCommands, PlayWhilePlayingStopsAndTheModeChoosesTheChannels)
{
    TSequenceBench s;
    s.Bench.SetChannels({{test::Ramp(8000)}, {test::Ramp(8000, 5.0f), "take.dat"}});
    s.Bench.SetCursors(100, 200);
    struct TCase {
        std::int32_t Mode;
        std::int32_t Channels;
    };
    for (const TCase& c : {TCase{0, 2}, TCase{1, 1}, TCase{2, 2}}) {
        s.Commands.SetMode(c.Mode);
        s.Commands.Play(TPlayKind::Interval);
        EXPECT_EQ(s.Bench.Log->Request.Channels, c.Channels) << c.Mode;
        s.Commands.Play(TPlayKind::ToEnd);
        EXPECT_FALSE(s.Bench.Player->IsPlaying()) << c.Mode;
    }
    EXPECT_EQ(s.TakeLog(), (std::vector<std::string>{"button Stop", "button Play", "button Stop",
                                                     "button Play", "button Stop", "button Play"}));
}

} // namespace
} // namespace vk27
