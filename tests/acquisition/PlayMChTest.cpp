// Playback on the fake output device: what is played between the cursors, which channels are
// played together, priming, a channel still filling, and the ways playback ends.
#include "tests/acquisition/PlayTestKit.h"

#include <gtest/gtest.h>

namespace vk27 {
namespace {

// In mono one frame is one value, so a buffer holds this many frames and the tests below can count
// buffers in frames.
constexpr std::int32_t kScans = TPlayImg::kBufferValues;

// The second cursor is exclusive: cursors 100 and 25000 play samples 100 to 24999, which is 24900
// frames. With ToEnd the second cursor, 200 here, is ignored and play runs up to but not including
// sample 29999, the last of 30000. Both intervals are longer than four buffers, so the start check
// sees full priming.
TEST(PlayMCh, MonoPlaysTheCursorIntervalAndToEndStopsBeforeTheLastSample)
{
    const std::vector<float> samples = test::Ramp(30000);
    struct TCase {
        bool ToEnd;
        std::int32_t From, To;
        std::size_t PlayedTo;
    };
    for (const TCase& c : {TCase{false, 100, 25000, 25000}, TCase{true, 100, 200, 29999}}) {
        TPlayBench bench;
        bench.SetChannels({{samples}});
        bench.SetCursors(c.From, c.To);
        ASSERT_TRUE(bench.Player->PlayMono(*bench.Set, 0, c.ToEnd));
        EXPECT_EQ(bench.Log->Request.Channels, 1);
        // The kit's default period is 0.125 ms, and 1000 / 0.125 gives 8000 Hz.
        EXPECT_EQ(bench.Log->Request.RateHz, 8000);
        EXPECT_EQ(bench.Log->FramesAtStart, 4 * kScans) << "four buffers before the start";
        EXPECT_EQ(bench.Player->GetRegistered(), 1);
        EXPECT_EQ(bench.Host.Updates.size(), 1u);
        bench.PlayOut();
        EXPECT_EQ(bench.Output(), Raw(samples, static_cast<std::size_t>(c.From), c.PlayedTo)) << c.ToEnd;
        // One entry means the end was told exactly once. The checks after it make sure that the
        // player also let go of the device, the update list, the watch and its view of the
        // channel.
        EXPECT_EQ(bench.Done.Told, std::vector<std::int32_t>{0});
        EXPECT_TRUE(bench.Log->Closed);
        EXPECT_TRUE(bench.Host.Updates.empty());
        EXPECT_FALSE(bench.Host.Watching);
        EXPECT_EQ(bench.Set->GetChannel(1)->ViewCount(), 0);
    }
}

TEST(PlayMCh, PairsNeedOnePeriodOneLengthAndOneFile)
{
    const std::vector<float> left = test::Ramp(6000);
    // The offset makes the two channels differ at every index, so swapped or doubled channels
    // would show in the output.
    const std::vector<float> right = test::Ramp(6000, -10000.0f);
    struct TCase {
        const char* What;
        TPlayChannel Second;
        std::int32_t Channels;
    };
    // The first channel comes from take.wav, so take.dat still counts as the same file. Each later
    // row breaks one condition and expects a single channel.
    const TCase cases[] = {
        {"same file, other extension", {right, "take.dat"}, 2},
        {"other period", {right, "take.dat", 0.25}, 1},
        {"other length", {test::Ramp(5000), "take.wav"}, 1},
        {"other file", {right, "other.wav"}, 1},
    };
    for (const TCase& c : cases) {
        TPlayBench bench;
        bench.SetChannels({{left}, c.Second});
        bench.SetCursors(0, 5000);
        EXPECT_EQ(TPlayMCh::IsStereoPair(*bench.Set, 1), c.Channels == 2) << c.What;
        // A pair that does not match is no failure: the call still succeeds and plays the first
        // channel alone, which is why Output(0) must equal the left samples in every row.
        ASSERT_TRUE(bench.Player->PlayPair(*bench.Set, 0, false)) << c.What;
        EXPECT_EQ(bench.Log->Request.Channels, c.Channels) << c.What;
        bench.PlayOut();
        EXPECT_EQ(bench.Output(0), Raw(left, 0, 5000)) << c.What;
        if (c.Channels == 2) {
            EXPECT_EQ(bench.Output(1), Raw(right, 0, 5000)) << c.What;
        }
    }
}

TEST(PlayMCh, WithNextFallsBackToMonoWhenTheNextCursorIsPastItsSamples)
{
    struct TCase {
        std::int32_t SecondCount;
        double SecondPeriod;
        std::int32_t Channels;
    };
    // The first channel's cursor 3000 is sample 3000 of a second channel of equal period;
    // of half the period it is sample 6000.
    for (const TCase& c : {TCase{4000, 0.125, 2}, TCase{2000, 0.125, 1}, TCase{8000, 0.0625, 1}}) {
        // With equal periods, cursor 3000 lies inside 4000 samples, so both channels play, but
        // outside 2000, so only the first does.
        TPlayBench bench;
        bench.SetChannels({{test::Ramp(8000)}, {test::Ramp(c.SecondCount), "b.wav", c.SecondPeriod}});
        bench.SetCursors(3000, 3500);
        ASSERT_TRUE(bench.Player->PlayWithNext(*bench.Set, 1, false));
        EXPECT_EQ(bench.Log->Request.Channels, c.Channels) << c.SecondCount;
    }
}

TEST(PlayMCh, StartsWithWhatThereIsWhenLessThanFourBuffersAreReady)
{
    const std::vector<float> samples = test::Ramp(20000);
    TPlayBench bench;
    bench.SetChannels({{samples}});
    bench.SetCursors(0, 2 * kScans + 100);
    ASSERT_TRUE(bench.Player->PlayMono(*bench.Set, 0, false));
    // Two full buffers and one of 100 frames: the player must not wait for a fourth that will
    // never come.
    EXPECT_EQ(bench.Player->HeadersInUse(), 3);
    EXPECT_EQ(bench.Log->FramesAtStart, 2 * kScans + 100);
    bench.PlayOut();
    EXPECT_EQ(bench.Output(), Raw(samples, 0, 2 * kScans + 100));
}

TEST(PlayMCh, AChannelStillFillingPlaysAsItsDataArrives)
{
    const std::vector<float> samples = test::Ramp(30000);
    TPlayBench bench;
    bench.SetChannels({{samples}});
    // The cursors ask for 29000 samples but only 5000 can be read yet. Priming therefore queues
    // one full buffer and one short one, hence two headers.
    bench.Pipes[0]->Available = 5000;
    bench.SetCursors(0, 29000);
    ASSERT_TRUE(bench.Player->PlayMono(*bench.Set, 0, false));
    EXPECT_EQ(bench.Log->FramesAtStart, 5000) << "as far as the data reaches";
    EXPECT_EQ(bench.Player->HeadersInUse(), 2);

    bench.Pipes[0]->Available = samples.size();
    ASSERT_EQ(bench.Host.Updates.size(), 1u);
    bench.Host.Updates[0]->Update(0); // the update list's step queues what has come
    // A single update adds one buffer, although far more data is now ready; the rest follows while
    // the device plays. The short buffer has already gone out, so the next must carry on at sample
    // 5000, which the output comparison checks.
    EXPECT_EQ(bench.Player->HeadersInUse(), 3);
    bench.PlayOut();
    EXPECT_EQ(bench.Output(), Raw(samples, 0, 29000));
}

TEST(PlayMCh, TheMarkerFollowsThePlayedPosition)
{
    TPlayBench bench;
    bench.SetChannels({{test::Ramp(80000)}});
    bench.SetCursors(1000, 70000);
    ASSERT_TRUE(bench.Player->PlayMono(*bench.Set, 0, false));
    TWaveObj* channel = bench.Set->GetChannel(1);
    std::int32_t last = 1000;
    for (int frame = 0; frame < 20; ++frame) {
        // Clock and device advance by the same 20 ms, and the player is serviced before the update
        // that moves the marker. After the first round the marker may be at most 1000 + 160 + 1 =
        // 1161.
        bench.Clock.AdvanceMs(20.0);
        bench.Log->Play(160); // 20 ms at 8 kHz
        bench.Player->Service();
        bench.Host.Updates[0]->Update(0);
        const std::int32_t now = channel->GetScrollPos();
        EXPECT_GE(now, last);
        EXPECT_LE(now, 1000 + bench.Log->PlayedFrames + 1) << "the marker trails the device";
        last = now;
    }
    EXPECT_GT(last, 1000);
}

TEST(PlayMCh, StopReturnsAfterTheDoneEvent)
{
    TPlayBench bench;
    bench.SetChannels({{test::Ramp(60000)}});
    bench.SetCursors(0, 59000);
    ASSERT_TRUE(bench.Player->PlayMono(*bench.Set, 0, false));
    // Nothing services the player between this call and the checks, so the device must be closed,
    // the end told and all headers released before StopPlaying returns.
    bench.Player->StopPlaying();
    EXPECT_FALSE(bench.Player->IsPlaying());
    EXPECT_TRUE(bench.Log->Dropped);
    EXPECT_TRUE(bench.Log->Closed);
    EXPECT_EQ(bench.Done.Told, std::vector<std::int32_t>{0});
    EXPECT_EQ(bench.Player->HeadersInUse(), 0);
    EXPECT_TRUE(bench.Host.Updates.empty());
    bench.Player->StopPlaying();
    EXPECT_EQ(bench.Done.Told.size(), 1u) << "a second stop does nothing";
}

TEST(PlayMCh, ChangedDataStopsPlayback)
{
    TPlayBench bench;
    bench.SetChannels({{test::Ramp(60000)}, {test::Ramp(60000, -10000.0f), "take.dat"}});
    bench.SetCursors(0, 59000);
    ASSERT_TRUE(bench.Player->PlayPair(*bench.Set, 0, false));
    TRef<test::TVectorPipe> pipe = New<test::TVectorPipe>(test::Ramp(100), test::Describe(100).Get());
    // Changing either channel of a pair has to end playback of both; here it is the second one
    // that gets a new source.
    bench.Set->GetChannel(2)->SetSource(pipe.Get(), 0, true);
    EXPECT_FALSE(bench.Player->IsPlaying());
    EXPECT_EQ(bench.Done.Told, std::vector<std::int32_t>{0});
    EXPECT_EQ(bench.Set->GetChannel(1)->ViewCount(), 1) << "only the second channel's link is left";
}

TEST(PlayMCh, ReplacingTheDataWhilePlayingIsRefused)
{
    TPlayBench bench;
    bench.SetChannels({{test::Ramp(60000)}});
    bench.SetCursors(0, 59000);
    ASSERT_TRUE(bench.Player->PlayMono(*bench.Set, 0, false));
    // The refusal comes back as a null channel, so a caller must check it before adding data.
    // Playback goes on undisturbed, and the user gets one message.
    EXPECT_EQ(bench.Set->GetReader()->BeginNew(), nullptr) << "a new read is refused";
    EXPECT_TRUE(bench.Player->IsPlaying());
    EXPECT_EQ(bench.Host.Shown,
              (std::vector<std::pair<std::string, std::string>>{{kStillPlayingText, kPlaybackCaption}}));
    bench.Player->StopPlaying();
    EXPECT_TRUE(bench.Set->CanDiscard(false));
}

// A refused start returns false and leaves nothing to undo. Bad input is caught before the device
// is opened; only the missing device leads to a message. No end is told, because playback never
// began.
TEST(PlayMCh, RefusalsPlayNothing)
{
    {
        TPlayBench bench; // a period of 0 has no rate
        bench.SetChannels({{test::Ramp(1000), "take.wav", 0.0}});
        bench.SetCursors(0, 500);
        EXPECT_FALSE(bench.Player->PlayMono(*bench.Set, 0, false));
        EXPECT_FALSE(bench.Log->Opened);
    }
    {
        TPlayBench bench; // an empty interval
        bench.SetChannels({{test::Ramp(1000)}});
        bench.SetCursors(600, 500);
        EXPECT_FALSE(bench.Player->PlayMono(*bench.Set, 0, false));
        EXPECT_FALSE(bench.Log->Opened);
    }
    {
        TPlayBench bench; // no device
        bench.Log->Missing = true;
        bench.SetChannels({{test::Ramp(1000)}});
        bench.SetCursors(0, 500);
        EXPECT_FALSE(bench.Player->PlayMono(*bench.Set, 0, false));
        EXPECT_EQ(bench.Host.Shown, (std::vector<std::pair<std::string, std::string>>{
                                        {kCannotOpenPlaybackText, kPlayCaption}}));
        EXPECT_TRUE(bench.Done.Told.empty());
    }
}

TEST(PlayMCh, DestroyingThePlayerStopsIt)
{
    TPlayBench bench;
    bench.SetChannels({{test::Ramp(60000)}});
    bench.SetCursors(0, 59000);
    ASSERT_TRUE(bench.Player->PlayMono(*bench.Set, 0, false));
    // Destruction mid-play must still tell the end and drop the channel view, so whatever the
    // player refers to has to outlive it. The kit declares Player last for the same order: it goes
    // before Set, Host, Done and Clock.
    bench.Player.reset();
    EXPECT_EQ(bench.Done.Told, std::vector<std::int32_t>{0});
    EXPECT_EQ(bench.Set->GetChannel(1)->ViewCount(), 0);
}

} // namespace
} // namespace vk27
