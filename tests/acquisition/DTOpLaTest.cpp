// The queued-board recorder on the simulated board: buffer sizes, the channel list, the order of
// the board calls with the clock correction, the data through the conversion, the ends of a run
// with their messages, and the stop switch.
#include "acquisition/DTOpLa.h"

#include "acquisition/PortReader.h"
#include "acquisition/SimAdBoard.h"
#include "tests/acquisition/RecTestKit.h"

#include <gtest/gtest.h>

namespace vk27 {
namespace {

// Drives the recorder over a simulated board and checks what it stores, what it reports and which
// board calls it makes. The board tests build a bench from a preset text, let Make put a board
// with the chosen setup under a new recorder, then start it directly or through the bench.
// Expected samples are not listed but recomputed with SimWord and BoardToCount, so the comparison
// must use the same setup that was given to Make. Buffer sizes, list entry ownership and total
// length are plain calculations, tested without a board.
struct TBufCase {
    const char* Name;
    double PeriodMs;
    std::int32_t NScan;
    std::int32_t Samples;
};

// Sixty ms at 0.1 ms is 600 scans, times 4 entries 2400 samples. The other rows hit the limits: 6
// scans of 3 give 18, raised to 66, the first multiple of 3 from 64 up; 6000 scans of 3 give
// 18000, cut to 4095, which is 1365 whole scans; 60 single samples become 64.
const TBufCase kBufCases[] = {
    {"fast_four", 0.1, 4, 2400},
    {"slow_three_raised", 10.0, 3, 66},
    {"capped_whole_scans", 0.01, 3, 4095},
    {"one_channel_raised", 1.0, 1, 64},
};

class BoardBufSamplesTable : public testing::TestWithParam<TBufCase> {};

TEST_P(BoardBufSamplesTable, HoldsAboutSixtyMs)
{
    EXPECT_EQ(BoardBufSamples(GetParam().PeriodMs, GetParam().NScan), GetParam().Samples);
}

INSTANTIATE_TEST_SUITE_P(Presets, BoardBufSamplesTable, testing::ValuesIn(kBufCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// Channel 1 starts at entry 1 with step 2 and so owns 1 and 3; channel 2 starts at 2 with step 4
// and owns only 2. Entry 4 belongs to neither, yet the board still converts it, so it needs a
// channel to be listed under.
TEST(DTChannelList, EntryOwnedByNoChannelFallsToTheLast)
{
    TRef<TRecPreset> preset = New<TRecPreset>();
    preset->ReadPreset(SectionOf("NCHAN=2\nNSCAN=4\nCH=1\nOCHAN=1\nDCHAN=2\nCH=2\nOCHAN=2\nDCHAN=4\n").Get(),
                       "p");
    EXPECT_EQ(ChannelAtEntry(preset.Get(), 1), 1);
    EXPECT_EQ(ChannelAtEntry(preset.Get(), 2), 2);
    EXPECT_EQ(ChannelAtEntry(preset.Get(), 3), 1);
    EXPECT_EQ(ChannelAtEntry(preset.Get(), 4), 2);
}

// Board is a plain pointer into the recorder made last by Make, so it may be read only while that
// recorder lives.
struct DTRec : testing::Test {
    TDTRecImg* Make(TRecBench& bench, TSimBoardSetup setup, bool extStop = false, IPortReader* port = nullptr)
    {
        auto board = std::make_unique<TSimQueuedBoard>(bench.Clock, std::move(setup));
        // With a limit of one DMA channel the recorder's first request for 2 is not granted, which
        // makes the fallback to 1 visible in the call list.
        board->SetMaxDma(1);
        Board = board.get();
        return New<TDTRecImg>(bench.Loop, bench.Set->GetReader(), extStop, kPurposeRecord, bench.Preset.Get(),
                              &bench.Owner, port, std::move(board));
    }
    TSimQueuedBoard* Board = nullptr; // owned by the recorder
};

// Two differential inputs at 48 kHz each: the clock asked for is 96 kHz, which a 1 MHz master
// clock can only divide to 100 kHz.
constexpr std::string_view kTwoInputs = "NCHAN=2\nNSCAN=2\nsample_Hz=48000\nbufsec=0.25\nADname=DT9816dif\n"
                                        "CH=1\nCHname=flow\nCH=2\nCHname=pressure\n";

TEST_F(DTRec, ConfiguresTheBoardInOrderAndLaysOutAtTheRealClock)
{
    TRecBench bench(kTwoInputs);
    TSimBoardSetup setup;
    setup.MasterClockHz = 1e6;
    setup.Encoding = {12, false};
    ASSERT_TRUE(bench.StartAndRun(Make(bench, setup)));
    // The order matters at the end: the real clock can be read back only after Configure, and the
    // sample period must be known before Start.
    const std::vector<std::string> opening(Board->Calls().begin(), Board->Calls().begin() + 17);
    EXPECT_EQ(opening, (std::vector<std::string>{
                           "Initialize DT9816", "OpenAdSubsystem", "SetContinuous",
                           "SetChannelType differential", "SetChannelListSize 2", "SetChannelListEntry 0 0 1",
                           "SetChannelListEntry 1 1 1", "SetClockFrequency 96000.000", "SetSoftwareTrigger",
                           "SetDmaUsage 2", "SetDmaUsage 1", "SetMessageSink", "Configure", "GetResolution",
                           "GetEncoding", "GetClockFrequency", "Start"}));
    EXPECT_EQ(Board->Calls().back(), "Terminate");
    EXPECT_EQ(Board->DmaChannels(), 1);
    // 2 entries x 1000 / 100 kHz: the period of the clock the board really runs.
    EXPECT_DOUBLE_EQ(bench.Preset->SampleMs(), 0.02);
    EXPECT_DOUBLE_EQ(bench.Recorder->ChannelImage(1)->GetSamplePeriod(), 0.02);
    const std::vector<std::int16_t> flow = bench.Samples(1), pressure = bench.Samples(2);
    ASSERT_EQ(flow.size(), static_cast<std::size_t>(bench.Recorder->GetTotal()));
    ASSERT_EQ(pressure.size(), flow.size());
    // Channel 1 is list entry 0 and channel 2 entry 1, both at scan k; a swapped or shifted entry
    // would differ here.
    for (std::size_t k = 0; k < flow.size(); ++k) {
        ASSERT_EQ(flow[k], BoardToCount(SimWord(setup, 0, static_cast<std::int64_t>(k)), setup.Encoding))
            << k;
        ASSERT_EQ(pressure[k], BoardToCount(SimWord(setup, 1, static_cast<std::int64_t>(k)), setup.Encoding))
            << k;
    }
    EXPECT_TRUE(bench.Loop.Shown().empty());
    EXPECT_EQ(bench.Owner.Told, std::vector<std::int32_t>{kPurposeRecord});
}

struct TEndCase {
    const char* Name;
    TSimFaults Faults;
    std::vector<std::string> Shown;
    bool KeepPace;
};

// The board ends the run by itself after the given number of buffers; the code alone decides
// whether that counts as an error.
TSimFaults EndAfter(std::int32_t buffers, std::int32_t code)
{
    TSimFaults faults;
    faults.EndAfterBuffers = buffers;
    faults.EndCode = code;
    return faults;
}

TSimFaults BufferError(std::int32_t after, std::int32_t code)
{
    TSimFaults faults;
    faults.GetBufferAfter = after;
    faults.GetBufferError = code;
    return faults;
}

// An unknown end code is shown less 1024, so 1129 reads as 105, while the code of a failed buffer
// fetch is shown unchanged. Only the overrun sets KeepPace, and a finished queue shows nothing.
const TEndCase kEndCases[] = {
    {"fell_behind", EndAfter(3, kBoardOverrun), {kKeepPaceText}, true},
    {"other_end", EndAfter(3, 1129), {"Termination error 105"}, false},
    {"queue_done_is_normal", EndAfter(3, kBoardQueueDone), {}, false},
    {"buffer_error", BufferError(2, 7), {"A/D error 7"}, false},
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second testing::Test
// base beside the one from DTRec.
class DTEnd : public DTRec, public testing::WithParamInterface<TEndCase> {};

// Whatever the end code, the owner is told once and the board is terminated; only the message and
// the KeepPace flag differ.
TEST_P(DTEnd, EndsTheRunWithItsMessage)
{
    TRecBench bench(kTwoInputs);
    TSimBoardSetup setup;
    setup.Faults = GetParam().Faults;
    ASSERT_TRUE(bench.StartAndRun(Make(bench, setup)));
    EXPECT_EQ(bench.Loop.Shown(), GetParam().Shown);
    EXPECT_EQ(bench.Recorder->Losses().KeepPace, GetParam().KeepPace);
    EXPECT_EQ(bench.Owner.Told, std::vector<std::int32_t>{kPurposeRecord});
    EXPECT_EQ(Board->Calls().back(), "Terminate");
    // What came before the end stays, in order.
    EXPECT_LT(bench.Samples(1).size(), static_cast<std::size_t>(bench.Recorder->GetTotal()));
    const std::vector<std::int16_t> flow = bench.Samples(1);
    for (std::size_t k = 0; k < flow.size(); ++k)
        ASSERT_EQ(flow[k], BoardToCount(SimWord(setup, 0, static_cast<std::int64_t>(k)), setup.Encoding))
            << k;
}

INSTANTIATE_TEST_SUITE_P(Codes, DTEnd, testing::ValuesIn(kEndCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(DTRec, FailedConfigurationRefusesTheStartAndClosesTheBoard)
{
    TRecBench bench(kTwoInputs);
    TSimBoardSetup setup;
    setup.Faults.Configure = 3;
    // The reference keeps the recorder, and with it the board, alive after the refused start so
    // that the calls can still be read.
    TRef<TRecImg> recorder = Make(bench, setup);
    EXPECT_FALSE(recorder->Start());
    EXPECT_EQ(Board->Calls().back(), "Terminate");
    EXPECT_TRUE(bench.Owner.Told.empty());
}

// The preset is refused before the board is touched, hence the empty call list.
TEST_F(DTRec, OffsetBeyondItsStepRefusesTheStart)
{
    // Channel 2 would start past its own step and read the next scan's samples.
    TRecBench bench(
        "NCHAN=2\nNSCAN=3\nsample_Hz=1000\nbufsec=1\nCH=1\nOCHAN=1\nDCHAN=1\nCH=2\nOCHAN=3\nDCHAN=2\n");
    TRef<TRecImg> recorder = Make(bench, {});
    EXPECT_FALSE(recorder->Start());
    EXPECT_TRUE(Board->Calls().empty());
}

TEST_F(DTRec, StopKeepsTheBufferBeingFilled)
{
    TRecBench bench(kTwoInputs);
    TDTRecImg* recorder = Make(bench, {});
    ASSERT_TRUE(bench.StartAndRun(recorder, 7.0, 1'000'000, [&](std::int64_t step) {
        if (step == 10)
            recorder->Close();
    }));
    // 70 ms of 48 kHz scans were converted when Stop came; all of them are kept.
    EXPECT_EQ(bench.Samples(1).size(), static_cast<std::size_t>(Board->Conversions() / 2));
    EXPECT_EQ(recorder->GetEndCode(), kBoardQueueStopped);
    EXPECT_TRUE(bench.Loop.Shown().empty());
}

// At 1 ms, 50 s is 50000 samples, doubled to 100000 when armed; 100 s already gives 100000 and is
// not doubled. A zero period yields 0 instead of a division by zero.
TEST(RecTotal, ArmedSwitchDoublesABufferBelowOneHundredSeconds)
{
    EXPECT_EQ(TRecImg::TotalFor(50.0, 1.0, true), 100000);
    EXPECT_EQ(TRecImg::TotalFor(100.0, 1.0, true), 100000);
    EXPECT_EQ(TRecImg::TotalFor(50.0, 1.0, false), 50000);
    EXPECT_EQ(TRecImg::TotalFor(1.0, 0.0, false), 0);
}

TEST_F(DTRec, SwitchStopsOnlyAfterTheFirstScreenful)
{
    // PP_mask 0x8000: bit 7 of the status register at 0x379. Armed, a 1 s buffer records 2 s.
    constexpr std::string_view kArmed =
        "NCHAN=1\nNSCAN=1\nsample_Hz=1000\nbufsec=1\ndspsec=0.5\nPP_mask=32768\n";
    // Both passes are armed; without a reader the switch can never be seen closed, so the run
    // fills the doubled buffer of 2000 samples.
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "switch closed" : "no reader");
        TRecBench bench(kArmed);
        TSimPortReader port;
        port.SetPort(0x379, 0x80);
        TDTRecImg* recorder = Make(bench, {}, true, closed ? &port : nullptr);
        ASSERT_TRUE(bench.StartAndRun(recorder));
        const std::size_t kept = bench.Samples(1).size();
        if (closed) {
            // The switch counts once the shown position passes dspsec; what arrived by then stays.
            EXPECT_GT(kept, 500u);
            EXPECT_LT(kept, 1000u);
            EXPECT_GT(port.Reads(), 0);
        } else {
            EXPECT_EQ(kept, 2000u);
        }
    }
}

} // namespace
} // namespace vk27
