// The polled-board recorder on the simulated board: every channel's ramp runs on without a gap
// across the wrap of the circular buffer and through stalls of the display, a writer that laps
// the reader ends the run and says so, and a scan that does not start fails the start.
#include "acquisition/MCCDaq.h"

#include "acquisition/SimAdBoard.h"
#include "tests/acquisition/RecTestKit.h"

#include <gtest/gtest.h>

namespace vk27 {
namespace {

struct MCRec : testing::Test {
    TMCRecImg* Make(TRecBench& bench, TSimBoardSetup setup, bool extStop = false)
    {
        auto board = std::make_unique<TSimPolledBoard>(bench.Clock, std::move(setup));
        Board = board.get();
        return New<TMCRecImg>(bench.Loop, bench.Set->GetReader(), extStop, kPurposeRecord, bench.Preset.Get(),
                              &bench.Owner, nullptr, std::move(board));
    }

    /// Channel c (input c - 1) holds the input's scans 0, every, 2 every, ... with no gap.
    static void ExpectRamp(TRecBench& bench, const TSimBoardSetup& setup, std::int32_t c, std::int64_t every)
    {
        const std::vector<std::int16_t> samples = bench.Samples(c);
        for (std::size_t j = 0; j < samples.size(); ++j) {
            const std::int16_t expected =
                BoardToCount(SimWord(setup, c - 1, static_cast<std::int64_t>(j) * every), setup.Encoding);
            if (samples[j] != expected)
                FAIL() << "channel " << c << " sample " << j << ": " << samples[j] << " for " << expected;
        }
    }

    TSimPolledBoard* Board = nullptr; // owned by the recorder
};

TEST_F(MCRec, RampsRunOnAcrossTheBufferWrap)
{
    // Three inputs at 10 kHz: the circular buffer of 3 x 31 x 4096 samples wraps after 12.7 s.
    // Channel 3 takes every second scan.
    TRecBench bench("NCHAN=3\nNSCAN=3\nsample_Hz=10000\nbufsec=30\nCH=3\nDCHAN=6\n");
    TSimBoardSetup setup;
    setup.Encoding = {12, false};
    std::int32_t shown = 0;
    ASSERT_TRUE(bench.StartAndRun(Make(bench, setup), 13.0, 1'000'000, [&](std::int64_t) {
        // The plot follows the board: its scroll position only grows.
        const std::int32_t now = bench.Set->GetChannel(1)->GetScrollPos();
        EXPECT_GE(now, shown);
        shown = now;
    }));
    EXPECT_GT(shown, 290000);
    EXPECT_EQ(bench.Samples(1).size(), 300000u);
    EXPECT_EQ(bench.Samples(3).size(), 150000u);
    ExpectRamp(bench, setup, 1, 1);
    ExpectRamp(bench, setup, 2, 1);
    ExpectRamp(bench, setup, 3, 2);
    EXPECT_TRUE(bench.Loop.Shown().empty());
    EXPECT_FALSE(Board->Scanning());
    EXPECT_EQ(bench.Owner.Told, std::vector<std::int32_t>{kPurposeRecord});
}

TEST_F(MCRec, SoakWithDisplayStallsLosesNothing)
{
    // 32 channels at 50 kHz for 60 s: 1.6 M samples a second. Every 50th step the display
    // stalls for 700 ms, far more than a step of 4096 samples could make up.
    std::string preset = "NCHAN=32\nNSCAN=32\nsample_Hz=50000\nbufsec=60\n";
    TRecBench bench(preset);
    TSimBoardSetup setup;
    ASSERT_TRUE(bench.StartAndRun(Make(bench, setup), 16.0, 1'000'000, [&](std::int64_t step) {
        if (step % 50 == 49)
            bench.Clock.AdvanceMs(700.0);
    }));
    const TRecLosses losses = bench.Recorder->Losses();
    EXPECT_EQ(losses.LostSamples, 0);
    EXPECT_FALSE(losses.KeepPace);
    EXPECT_TRUE(bench.Loop.Shown().empty());
    for (std::int32_t c = 1; c <= 32; ++c) {
        ASSERT_EQ(bench.Samples(c).size(), 3'000'000u) << c;
        ExpectRamp(bench, setup, c, 1);
    }
}

TEST_F(MCRec, WriterLappingTheReaderEndsTheRunAndSaysSo)
{
    TRecBench bench("NCHAN=1\nNSCAN=1\nsample_Hz=50000\nbufsec=10\n");
    TSimBoardSetup setup;
    // The buffer holds 126976 samples, 2.5 s: a stall of 3 s overwrites unread ones.
    ASSERT_TRUE(bench.StartAndRun(Make(bench, setup), 10.0, 1'000'000, [&](std::int64_t step) {
        if (step == 20)
            bench.Clock.AdvanceMs(3000.0);
    }));
    const TRecLosses losses = bench.Recorder->Losses();
    EXPECT_TRUE(losses.KeepPace);
    EXPECT_GT(losses.LostSamples, 0);
    EXPECT_EQ(bench.Loop.Shown(), std::vector<std::string>{kKeepPaceText});
    // What was read before the lap stays, without a gap.
    EXPECT_GT(bench.Samples(1).size(), 0u);
    ExpectRamp(bench, setup, 1, 1);
}

TEST_F(MCRec, FailedScanStartOrConfigurationFailsTheStart)
{
    for (const bool scanFails : {true, false}) {
        SCOPED_TRACE(scanFails ? "scan" : "configure");
        TRecBench bench("NCHAN=1\nNSCAN=1\nsample_Hz=1000\nbufsec=1\n");
        TSimBoardSetup setup;
        (scanFails ? setup.Faults.Start : setup.Faults.Configure) = 4;
        TRef<TRecImg> recorder = Make(bench, setup);
        EXPECT_FALSE(recorder->Start());
        EXPECT_FALSE(Board->Scanning());
        EXPECT_EQ(bench.Loop.UpdateCount(), 0);
        // Channels laid out before the scan failed keep no view of the dropped recorder.
        EXPECT_EQ(bench.Set->GetChannel(1)->ViewCount(), 0);
        EXPECT_TRUE(bench.Owner.Told.empty());
    }
}

TEST_F(MCRec, AuxiliarySwitchStopsAfterTheFirstScreenful)
{
    TRecBench bench("NCHAN=1\nNSCAN=1\nsample_Hz=1000\nbufsec=5\ndspsec=1\n");
    TMCRecImg* recorder = Make(bench, {}, true);
    Board->SetAuxPort(1);
    ASSERT_TRUE(bench.StartAndRun(recorder));
    const std::size_t kept = bench.Samples(1).size();
    EXPECT_GT(kept, 1000u);
    EXPECT_LT(kept, 1100u);
    EXPECT_EQ(bench.Owner.Told, std::vector<std::int32_t>{kPurposeRecord});
}

TEST_F(MCRec, EmptyTakeKeepsItsCursorsAtZero)
{
    TRecBench bench("NCHAN=1\nNSCAN=1\nsample_Hz=1000\nbufsec=5\n");
    TMCRecImg* recorder = Make(bench, {});
    ASSERT_TRUE(bench.StartAndRun(recorder, 0.0, 1'000'000, [&](std::int64_t step) {
        if (step != 0)
            return;
        recorder->Close();
        // Freed from the event loop, never inside the call that asked.
        EXPECT_FALSE(recorder->IsFreed());
    }));
    IWaveObj* first = bench.Set->GetChannel(1);
    EXPECT_EQ(bench.Samples(1).size(), 0u);
    EXPECT_EQ(first->GetCursor1(), 0);
    EXPECT_EQ(first->GetCursor2(), 0);
    EXPECT_EQ(first->GetViewLast(), 0);
}

} // namespace
} // namespace vk27
