// Readouts over real wave objects and images whose only filler is the readout itself, as for
// a channel that no plot draws.
#include "timedomain/WReadout.h"

#include "text/Numbers.h"
#include "wave/MultiCh.h"
#include "wave/WaveObj.h"
#include "wave/WavePipe.h"
#include "wavefile/ByteStream.h"
#include "wavefile/WaveFileReader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace vk27 {
namespace {

/// Delivers a list of calibrated values, no further than Limit: the rest has not been
/// recorded yet. Notes the largest request.
class TTestPipe : public TWavePipe {
public:
    // Limit is initialised from the member Values, not from the moved-out parameter. That works
    // because Values is declared before Limit and so is already filled; swapping the two
    // declarations would break it.
    TTestPipe(std::vector<float> values, IWaveDescriptorC* descriptor)
        : Values(std::move(values)), Limit(Values.size())
    {
        SetDescriptor(descriptor);
    }
    // Hands over the next samples in order and moves Next past them, so a sample is delivered
    // once. The result tells whether more may follow, and a true result can come with no samples
    // at all.
    bool Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count) override
    {
        MaxRequest = std::max(MaxRequest, count);
        // A negative count is taken as 0. Limit - Next is unsigned, so a test may raise Limit
        // while running but must not set it below Next, or the difference would wrap to a huge
        // number.
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), Limit - Next);
        receiver->Receive(Values.data() + Next, kFormatFloat32, 1, static_cast<std::int32_t>(n));
        Next += n;
        // Compared with the whole list, not with Limit: a pipe held back by Limit still promises
        // more, while one that has handed over its last value reports the end. The growing cases
        // and the complete-channel test rest on this difference.
        return Next < Values.size();
    }

    std::vector<float> Values;
    std::size_t Limit;
    std::size_t Next = 0;
    std::int32_t MaxRequest = 0;
};

// An aggregate filled by position in the test tables, so the order of the fields matters: {100,
// 200.0, "dB", "dB"} sets count, range, name and units and leaves the period at its default.
struct TChannel {
    std::int32_t Count = 100;
    double Range = 20.0;
    const char* Name = "Mic";
    const char* Units = nullptr; // the descriptor's default, "Volts"
    double PeriodMs = 0.125;
};

/// A wave object over values; its image is filled by nobody but the readout.
struct TTestWave {
    // The announced sample count comes from channel.Count and the data from values; the two may
    // differ. A test uses this to announce 100 samples and deliver 30.
    TTestWave(const std::vector<float>& values, const TChannel& channel)
    {
        TRef<TWaveDescriptorC> d = New<TWaveDescriptorC>();
        d->SetCount(channel.Count);
        d->SetRange(channel.Range);
        d->SetSamplePeriod(channel.PeriodMs);
        d->SetChannelName(channel.Name);
        if (channel.Units != nullptr)
            d->SetUnits(channel.Units);
        Pipe = New<TTestPipe>(values, d.Get());
        Wave = New<TWaveObj>();
        Wave->SetSource(Pipe.Get(), 0, true);
    }

    TRef<TTestPipe> Pipe;
    TRef<TWaveObj> Wave;
};

// Bounds the polling loops, so that a readout which never finishes fails its test instead of
// hanging the run.
constexpr int kPollGuard = 100000;

/// Polls a started readout until it is finished; polls counts the calls, "" when it never was.
std::string Poll(IWaveReadout& readout, IWaveObj* wave, int* polls = nullptr)
{
    char text[256];
    for (int i = 1; i <= kPollGuard; ++i) {
        // The buffer is uninitialised until GetText returns true, so it is read only on that
        // branch.
        if (readout.GetText(wave, text, sizeof text)) {
            if (polls != nullptr)
                *polls = i;
            return text;
        }
    }
    // A non-fatal failure: the caller goes on and compares the empty string as well.
    ADD_FAILURE() << "readout never finished";
    return "";
}

// Builds count samples by calling value with each index and the channel's range. A plain function
// pointer lets the constant case tables name their signal directly.
std::vector<float> Values(std::int32_t count, double range, float (*value)(std::int32_t i, double range))
{
    std::vector<float> v(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        v[static_cast<std::size_t>(i)] = value(i, range);
    return v;
}

/// 0.125 at sample 10, -0.25 at sample 50, as in the example texts.
float AtTenAndFifty(std::int32_t i, double)
{
    // Both values are exact in binary, so the expected three-decimal texts do not depend on
    // rounding.
    return i == 10 ? 0.125f : i == 50 ? -0.25f : 0.0f;
}

/// 0.3 and -0.45 of the range at samples 10 and 50, for the decimals rule.
float RangeShare(std::int32_t i, double range)
{
    return static_cast<float>(i == 10 ? 0.3 * range : i == 50 ? -0.45 * range : 0.0);
}

/// The extremes -0.981 and 0.977, then a pair chosen to give mean 0.012 and deviation 0.301.
float ExampleStats(std::int32_t i, double)
{
    // Over samples 0..99 the pair occurs 49 times: (-0.981 + 0.977 + 49 x (0.28226 - 0.25769)) /
    // 100 = 0.0120. The mean square is 0.09075, and sqrt(0.09075 - 0.0120^2) = 0.301.
    return i == 0 ? -0.981f : i == 1 ? 0.977f : i % 2 == 0 ? 0.28226f : -0.25769f;
}

/// Unit amplitude, 16 samples a period: RMS 1/sqrt(2).
float Sine(std::int32_t i, double)
{
    return static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / 16.0));
}

float Zero(std::int32_t, double)
{
    return 0.0f;
}

float One(std::int32_t, double)
{
    return 1.0f;
}

/// A pitch trace voiced in half its samples: 0, 0, 100, 200 Hz over and over.
float HalfVoiced(std::int32_t i, double)
{
    // Over whole patterns the voiced samples have mean 150 and deviation 50, and half of the
    // samples are active. Counting the zeros would give a mean of 75 instead.
    const float pattern[] = {0.0f, 0.0f, 100.0f, 200.0f};
    return pattern[i % 4];
}

/// A pitch trace voiced at 100 Hz over samples 100..199.
float VoicedMiddle(std::int32_t i, double)
{
    return i >= 100 && i < 200 ? 100.0f : 0.0f;
}

// One readout run: the signal and channel, the two cursors and the exact text wanted, tabs and
// line end included. A ChannelNumber of 0 leaves "Ch n" out of the header.
struct TCase {
    const char* Name;
    const char* Readout;
    TReadoutHost Host;
    std::int32_t ChannelNumber;
    TChannel Channel;
    float (*Value)(std::int32_t i, double range);
    std::int32_t Cursor1;
    std::int32_t Cursor2;
    const char* Expected;
    bool Growing = false; // the samples arrive only after the first polls
};

constexpr auto kMain = TReadoutHost::MainPlot;
constexpr auto kPitch = TReadoutHost::Pitch;
const TChannel kMic{};
// 160 samples are ten whole periods of Sine, so the mean square over cursors 0..159 is 1/2: RMS
// 0.707 and 20 log10(4 x 0.707 / 20) = -17.0 dB.
const TChannel kSine{160};
// Range 1000 gives one decimal, as in "100.0". The zeros in this channel's signals stand for
// unvoiced samples.
const TChannel kF0{400, 1000.0, "F0", "Hz"};

// Rules the rows pin down: a cursor on sample 0 or on the last sample counts as not placed for
// "endpoints", which keeps the tabs but leaves the fields blank. A difference needs both ends.
// Reversed cursors leave the header alone for "stats". A silent stretch has an RMS but no dB
// figure. In past_end_counts_zeros, 100 ones among 200 samples give sqrt(0.5) = 0.707.
const TCase kCases[] = {
    {"example_endpoints", "endpoints", kMain, 1, kMic, AtTenAndFifty, 10, 50,
     "Ch 1 Mic:\tInitl\t0.125\tFinal\t-0.250\tDif\t-0.375\tVolts"},
    {"example_stats", "stats", kMain, 1, kMic, ExampleStats, 0, 99,
     "Ch 1 Mic:\tMean\t0.012\tMin\t-0.981\tMax\t0.977\r\n\tStd\t0.301\tVolts"},
    {"example_rms", "RMS_dB", kMain, 1, kSine, Sine, 0, 159, "Ch 1 Mic:\tRMS\t0.707\tVolts\t-17.0\tdB"},
    {"cursors_at_both_ends", "endpoints", kMain, 1, kMic, AtTenAndFifty, 0, 99, "Ch 1 Mic:\t\t\t\t\t\t"},
    {"only_final_placed", "endpoints", kMain, 1, kMic, AtTenAndFifty, 0, 50,
     "Ch 1 Mic:\t\t\tFinal\t-0.250\t\t\tVolts"},
    {"only_initial_placed", "endpoints", kMain, 1, kMic, AtTenAndFifty, 10, 99,
     "Ch 1 Mic:\tInitl\t0.125\t\t\t\t\tVolts"},
    {"decimals_range_1",
     "endpoints",
     kMain,
     1,
     {100, 1.0},
     RangeShare,
     10,
     50,
     "Ch 1 Mic:\tInitl\t0.300\tFinal\t-0.450\tDif\t-0.750\tVolts"},
    {"decimals_range_200",
     "endpoints",
     kMain,
     1,
     {100, 200.0},
     RangeShare,
     10,
     50,
     "Ch 1 Mic:\tInitl\t60.00\tFinal\t-90.00\tDif\t-150.00\tVolts"},
    {"decimals_range_1000",
     "endpoints",
     kMain,
     1,
     {100, 1000.0},
     RangeShare,
     10,
     50,
     "Ch 1 Mic:\tInitl\t300.0\tFinal\t-450.0\tDif\t-750.0\tVolts"},
    {"decimals_range_10000",
     "endpoints",
     kMain,
     1,
     {100, 10000.0},
     RangeShare,
     10,
     50,
     "Ch 1 Mic:\tInitl\t3000\tFinal\t-4500\tDif\t-7500\tVolts"},
    {"db_channel_range_200",
     "endpoints",
     kMain,
     1,
     {100, 200.0, "dB", "dB"},
     RangeShare,
     10,
     50,
     "Ch 1 dB:\tInitl\t60.0\tFinal\t-90.0\tDif\t-150.0\tdB"},
    {"db_channel_stats",
     "stats",
     kMain,
     1,
     {100, 200.0, "dB", "dB"},
     RangeShare,
     10,
     10,
     "Ch 1 dB:\tMean\t60.0\tMin\t60.0\tMax\t60.0\r\n\tStd\t0.0\tdB"},
    {"stats_of_one_sample", "stats", kMain, 1, kMic, AtTenAndFifty, 10, 10,
     "Ch 1 Mic:\tMean\t0.125\tMin\t0.125\tMax\t0.125\r\n\tStd\t0.000\tVolts"},
    {"stats_cursors_reversed", "stats", kMain, 1, kMic, AtTenAndFifty, 50, 10, "Ch 1 Mic:"},
    {"header_unnumbered", "endpoints", kMain, 0, kMic, AtTenAndFifty, 50, 50, "Mic:"},
    {"header_nameless", "endpoints", kMain, 2, {100, 20.0, ""}, AtTenAndFifty, 50, 50, "Ch 2:"},
    {"header_nothing", "RMS_dB", kMain, 0, {100, 20.0, ""}, AtTenAndFifty, 50, 10, ""},
    {"hz_all_zero", "stats", kPitch, 0, kF0, Zero, 0, 399, "F0:"},
    {"hz_half_voiced", "stats", kPitch, 0, kF0, HalfVoiced, 0, 399,
     "F0:\tMean\t150.0\tMin\t100.0\tMax\t200.0\r\n\tStd\t50.0\tHz\t  50.0\t% Active"},
    {"hz_endpoints_both_voiced", "endpoints", kPitch, 0, kF0, VoicedMiddle, 110, 150,
     "F0:\tInitl\t100.0\tFinal\t100.0\tDif\t0.0\tHz"},
    {"hz_endpoints_final_unvoiced", "endpoints", kPitch, 0, kF0, VoicedMiddle, 110, 300,
     "F0:\tInitl\t100.0\t\t\t\t\tHz"},
    {"hz_endpoints_initial_unvoiced", "endpoints", kPitch, 0, kF0, VoicedMiddle, 50, 150,
     "F0:\t\t\tFinal\t100.0\t\t\tHz"},
    {"hz_endpoints_none_voiced", "endpoints", kPitch, 0, kF0, VoicedMiddle, 50, 300, "F0:\t\t\t\t\t\t"},
    {"silent_rms", "RMS_dB", kMain, 1, kMic, Zero, 0, 99, "Ch 1 Mic:\tRMS\t0.000\tVolts"},
    // Kept as designed: samples past the end of a shorter channel count as zeros.
    {"past_end_counts_zeros", "RMS_dB", kMain, 1, kMic, One, 0, 199,
     "Ch 1 Mic:\tRMS\t0.707\tVolts\t-17.0\tdB"},
    {"growing_rms", "RMS_dB", kMain, 1, kSine, Sine, 0, 159, "Ch 1 Mic:\tRMS\t0.707\tVolts\t-17.0\tdB", true},
    {"growing_endpoints", "endpoints", kMain, 1, kMic, AtTenAndFifty, 10, 50,
     "Ch 1 Mic:\tInitl\t0.125\tFinal\t-0.250\tDif\t-0.375\tVolts", true},
    {"growing_hz_stats", "stats", kPitch, 0, kF0, HalfVoiced, 0, 399,
     "F0:\tMean\t150.0\tMin\t100.0\tMax\t200.0\r\n\tStd\t50.0\tHz\t  50.0\t% Active", true},
};

// GoogleTest finds this overload through the namespace of TCase and prints the case's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const TCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ReadoutTextTest : public testing::TestWithParam<TCase> {};

// Runs each case twice on the same wave. The pipe does not rewind, so the second run has to get
// the samples already delivered from the wave's image rather than from the pipe.
TEST_P(ReadoutTextTest, GivesTheExactText)
{
    const TCase& c = GetParam();
    TTestWave test(Values(c.Channel.Count, c.Channel.Range, c.Value), c.Channel);
    TRef<IWaveReadout> readout = NewReadoutByName(c.Readout, c.Host, c.ChannelNumber);
    ASSERT_TRUE(readout);
    test.Wave->SetCursor1(c.Cursor1);
    test.Wave->SetCursor2(c.Cursor2);
    if (c.Growing) {
        // Recorded up to just before the final cursor: not complete, however often it is asked.
        test.Pipe->Limit = static_cast<std::size_t>(c.Cursor2);
        // Started while the sample under the final cursor is still held back. With Cursor2 = 159
        // the pipe gives samples 0..158, and fifty polls must all answer "not finished".
        readout->Start(test.Wave.Get());
        char text[256];
        for (int i = 0; i < 50; ++i)
            ASSERT_FALSE(readout->GetText(test.Wave.Get(), text, sizeof text)) << "poll " << i;
        // The rest of the recording arrives without a new Start: the readout under way has to pick
        // it up and still give the text of an uninterrupted run.
        test.Pipe->Limit = test.Pipe->Values.size();
    } else {
        readout->Start(test.Wave.Get());
    }
    EXPECT_EQ(Poll(*readout, test.Wave.Get()), c.Expected);
    // A second Start clears the totals of the first run.
    readout->Start(test.Wave.Get());
    EXPECT_EQ(Poll(*readout, test.Wave.Get()), c.Expected);
}

// The case names become parts of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Readouts, ReadoutTextTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// For names other than "dB" the finite, non-zero rows fit 4 minus the whole part of log10 of the
// magnitude, held within 0..3: 200 gives 4 - 2 = 2, 10000 gives 0, and 0.001 is held at 3. The
// name "dB" gives one decimal whatever the range, and the match is case-sensitive, since "db"
// follows the range.
TEST(ReadoutDecimalsTest, FollowsTheRangeAndTreatsZeroAndNonFiniteAsOne)
{
    struct TRow {
        const char* Name;
        double Range;
        std::int32_t Expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const TRow rows[] = {
        {"Mic", 1.0, 3},    {"Mic", 9.99, 3},         {"Mic", 20.0, 3},    {"Mic", 200.0, 2},
        {"Mic", -200.0, 2}, {"Mic", 1000.0, 1},       {"Mic", 10000.0, 0}, {"Mic", 1e12, 0},
        {"Mic", 0.001, 3},  {"Mic", 1e-300, 3},       {"Mic", 0.0, 3},     {"Mic", inf, 3},
        {"Mic", -inf, 3},   {"Mic", std::nan(""), 3}, {"dB", 200.0, 1},    {"dB", std::nan(""), 1},
        {"db", 200.0, 2},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(row.Name) + " range " + FormatReal(row.Range, 0, 3));
        EXPECT_EQ(ReadoutDecimals(row.Name, row.Range), row.Expected);
    }
}

// Names must match exactly: other case, a trailing space or an empty name give no readout. The
// pitch host gets the Hz classes for "endpoints" and "stats", and "RMS_dB" exists for the main
// plot alone.
TEST(ReadoutFactoryTest, ChoosesTheClassByNameAndHolder)
{
    struct TRow {
        const char* Name;
        TReadoutHost Host;
        // A pointer to a captureless lambda, so each row can test for its own class. dynamic_cast
        // of a null pointer is null, so a missing readout fails the rows that expect a class.
        bool (*IsExpected)(IWaveReadout*);
    };
    auto none = [](IWaveReadout* r) { return r == nullptr; };
    const TRow rows[] = {
        {"endpoints", kMain,
         [](IWaveReadout* r) { return dynamic_cast<TWaveReadoutInitlFinal*>(r) != nullptr; }},
        {"endpoints", TReadoutHost::Analysis,
         [](IWaveReadout* r) { return dynamic_cast<TWaveReadoutInitlFinal*>(r) != nullptr; }},
        {"endpoints", kPitch,
         [](IWaveReadout* r) { return dynamic_cast<TWaveReadoutInitlFinalHz*>(r) != nullptr; }},
        {"stats", kMain, [](IWaveReadout* r) { return dynamic_cast<TWaveReadoutStats*>(r) != nullptr; }},
        {"stats", TReadoutHost::Analysis,
         [](IWaveReadout* r) { return dynamic_cast<TWaveReadoutStats*>(r) != nullptr; }},
        {"stats", kPitch, [](IWaveReadout* r) { return dynamic_cast<TWaveReadoutStatsHz*>(r) != nullptr; }},
        {"RMS_dB", kMain, [](IWaveReadout* r) { return dynamic_cast<TWaveReadoutRMSdB*>(r) != nullptr; }},
        {"RMS_dB", TReadoutHost::Analysis, none},
        {"RMS_dB", kPitch, none},
        {"rms_db", kMain, none},
        {"Stats", kMain, none},
        {"endpoints ", kMain, none},
        {"", kMain, none},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string("'") + row.Name + "' in host " + std::to_string(static_cast<int>(row.Host)));
        TRef<IWaveReadout> readout = NewReadoutByName(row.Name, row.Host, 0);
        EXPECT_TRUE(row.IsExpected(readout.Get()));
    }
}

// Checks that a long channel is worked through in small steps, so that one poll stays short. Three
// limits are watched: the advance of the initial index, the largest request made to the pipe and
// the number of polls.
TEST(ReadoutPollTest, FillsANeverDrawnChannelAtMostOneBlockPerPoll)
{
    const TChannel channel{100000};
    for (const char* name : {"stats", "RMS_dB", "endpoints"}) {
        SCOPED_TRACE(name);
        // A new wave for each readout: an image filled by the previous one would leave nothing to
        // fetch and make the poll count meaningless.
        TTestWave test(Values(channel.Count, channel.Range, Sine), channel);
        TRef<IWaveReadout> readout = NewReadoutByName(name, kMain, 1);
        test.Wave->SetCursor1(5);
        // The last sample but one, and sample 5 at the start, because "endpoints" treats cursors
        // at the very ends as not placed.
        test.Wave->SetCursor2(channel.Count - 2);
        readout->Start(test.Wave.Get());
        // The index getters belong to TWaveReadout, not to the interface the factory returns.
        auto* ranged = dynamic_cast<TWaveReadout*>(readout.Get());
        ASSERT_NE(ranged, nullptr);
        char text[256];
        int polls = 0;
        // The body runs only after an unfinished poll, so polls leaves out the finishing one. That
        // is why the lower bound below subtracts 1.
        for (std::int32_t before = ranged->GetInitialIndex();
             polls < kPollGuard && !readout->GetText(test.Wave.Get(), text, sizeof text); ++polls) {
            // The accumulating readouts run their initial index along the stretch.
            EXPECT_LE(ranged->GetInitialIndex() - before, kReadoutBlock);
            // Moved on after each check, so the bound applies to a single poll and not to the
            // total advance.
            before = ranged->GetInitialIndex();
        }
        EXPECT_LT(polls, kPollGuard);
        // Every sample up to the final cursor had to be asked for, a block at a time.
        EXPECT_GE(polls, (channel.Count - 2) / kReadoutBlock - 1);
        EXPECT_LE(test.Pipe->MaxRequest, kReadoutBlock);
        // The final cursor is on index Count - 2, so at least Count - 1 samples must be in the
        // image by now.
        EXPECT_GE(test.Wave->GetImage()->GetFilled(), channel.Count - 1);
    }
}

// The sample under the initial cursor has long been there, yet no half-finished text is given:
// GetText stays false until the sample under the final cursor arrives, and the samples after it
// are not waited for.
TEST(ReadoutPollTest, EndpointsWaitOnlyForTheFinalSample)
{
    TTestWave test(Values(kMic.Count, kMic.Range, AtTenAndFifty), kMic);
    TRef<IWaveReadout> readout = NewReadoutByName("endpoints", kMain, 1);
    test.Wave->SetCursor1(10);
    test.Wave->SetCursor2(50);
    test.Pipe->Limit = 50; // samples 0..49 recorded: the final cursor's sample is not there
    readout->Start(test.Wave.Get());
    char text[256];
    EXPECT_FALSE(readout->GetText(test.Wave.Get(), text, sizeof text));
    // Adds sample 50 alone. One more poll must then both fetch it and finish, with 49 samples
    // still to come.
    test.Pipe->Limit = 51;
    EXPECT_TRUE(readout->GetText(test.Wave.Get(), text, sizeof text));
    EXPECT_STREQ(text, "Ch 1 Mic:\tInitl\t0.125\tFinal\t-0.250\tDif\t-0.375\tVolts");
}

TEST(ReadoutPollTest, ACompleteChannelReadsZerosPastItsSamples)
{
    // The pipe ends at 30 of 100 announced samples: nothing more will come, so the readout
    // finishes with zeros instead of waiting.
    TTestWave test(Values(30, kMic.Range, One), kMic);
    TRef<IWaveReadout> readout = NewReadoutByName("endpoints", kMain, 1);
    test.Wave->SetCursor1(10);
    test.Wave->SetCursor2(50);
    readout->Start(test.Wave.Get());
    // Sample 50 lies past the 30 delivered and reads as 0, so the difference is 0 - 1 = -1.000.
    EXPECT_EQ(Poll(*readout, test.Wave.Get()), "Ch 1 Mic:\tInitl\t1.000\tFinal\t0.000\tDif\t-1.000\tVolts");
}

// First row: 100 ones in 1,000,000 samples give RMS sqrt(0.0001) = 0.010 and 20 log10(4 x 0.010 /
// 20) = -54.0 dB. The stretch 0..kLast holds 2^31 samples, one more than a 32-bit signed count can
// hold. The poll limit at the end fails any readout that walks through the outside zeros block by
// block.
TEST(ReadoutPollTest, CursorsFarOutsideTheDataCountTheirZerosInAPoll)
{
    // 100 samples of 1 (or a pitch trace voiced in samples 100..199 of 400): the zeros outside
    // still count, as for any complete channel, but a poll takes all of them at once.
    constexpr std::int32_t kLast = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kFirst = std::numeric_limits<std::int32_t>::min();
    struct TRow {
        const char* Readout;
        TReadoutHost Host;
        TChannel Channel;
        float (*Value)(std::int32_t i, double range);
        std::int32_t Cursor1, Cursor2;
        const char* Expected;
    };
    const TRow rows[] = {
        {"RMS_dB", kMain, kMic, One, 0, 999999, "Ch 1 Mic:\tRMS\t0.010\tVolts\t-54.0\tdB"},
        {"RMS_dB", kMain, kMic, One, kFirst, kLast, "Ch 1 Mic:\tRMS\t0.000\tVolts\t-87.3\tdB"},
        {"stats", kMain, kMic, One, -1000000, 99,
         "Ch 1 Mic:\tMean\t0.000\tMin\t0.000\tMax\t1.000\r\n\tStd\t0.010\tVolts"},
        {"stats", kMain, kMic, One, 0, kLast,
         "Ch 1 Mic:\tMean\t0.000\tMin\t0.000\tMax\t1.000\r\n\tStd\t0.000\tVolts"},
        {"stats", kPitch, kF0, VoicedMiddle, 0, kLast,
         "F0:\tMean\t100.0\tMin\t100.0\tMax\t100.0\r\n\tStd\t0.0\tHz\t   0.0\t% Active"},
        {"stats", kMain, kMic, One, 500, kLast,
         "Ch 1 Mic:\tMean\t0.000\tMin\t0.000\tMax\t0.000\r\n\tStd\t0.000\tVolts"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(row.Readout) + " " + std::to_string(row.Cursor1) + ".." +
                     std::to_string(row.Cursor2));
        TTestWave test(Values(row.Channel.Count, row.Channel.Range, row.Value), row.Channel);
        // The number 1 puts "Ch 1" in the main plot's header; the pitch row expects "F0:" without
        // a number.
        TRef<IWaveReadout> readout = NewReadoutByName(row.Readout, row.Host, row.Host == kMain ? 1 : 0);
        test.Wave->SetCursor1(row.Cursor1);
        test.Wave->SetCursor2(row.Cursor2);
        readout->Start(test.Wave.Get());
        int polls = 0;
        EXPECT_EQ(Poll(*readout, test.Wave.Get(), &polls), row.Expected);
        // A block of data, the zeros after it, and those before the first sample.
        EXPECT_LE(polls, 3);
    }
}

TEST(ReadoutCursorTest, LinkedChannelTruncatesTheConvertedCursors)
{
    struct TRow {
        double FollowedMs;
        double OwnMs;
        std::int32_t Cursor1, Cursor2;
        std::int32_t Initial, Final;
    };
    const TRow rows[] = {
        {1.0, 0.5, 10, 25, 20, 50},   // twice the samples
        {0.125, 0.375, 10, 29, 3, 9}, // a third: 3.33 and 9.67 truncate
        {0.125, 0.375, -10, 29, -3, 9},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(FormatReal(row.FollowedMs, 0, 3) + " ms followed by " + FormatReal(row.OwnMs, 0, 3));
        TTestWave followed(Values(1000, 20.0, Zero), {1000, 20.0, "a", nullptr, row.FollowedMs});
        TTestWave own(Values(1000, 20.0, Zero), {1000, 20.0, "b", nullptr, row.OwnMs});
        // The cursors are set on the followed wave alone and after linking, so the readout of the
        // other wave can get them only through the link.
        own.Wave->Link(followed.Wave.Get());
        followed.Wave->SetCursor1(row.Cursor1);
        followed.Wave->SetCursor2(row.Cursor2);
        TRef<TWaveReadoutStats> readout = New<TWaveReadoutStats>(1);
        readout->Start(own.Wave.Get());
        // Read straight after Start, before any poll, because an accumulating readout moves its
        // initial index as it goes.
        EXPECT_EQ(readout->GetInitialIndex(), row.Initial);
        EXPECT_EQ(readout->GetFinalIndex(), row.Final);
    }
}

// The size passed to GetText includes the terminating zero: 8 leaves room for seven characters. A
// cut text still counts as finished, and a finished readout can be asked again without a new
// Start.
TEST(ReadoutBufferTest, CutsTheTextToTheCallersBuffer)
{
    TTestWave test(Values(kMic.Count, kMic.Range, AtTenAndFifty), kMic);
    TRef<IWaveReadout> readout = NewReadoutByName("endpoints", kMain, 1);
    test.Wave->SetCursor1(10);
    test.Wave->SetCursor2(50);
    readout->Start(test.Wave.Get());
    char text[16];
    // The filler makes a write past the given size visible: the real array has 16 bytes, so
    // text[8] can be checked although only 8 are offered.
    std::fill(std::begin(text), std::end(text), 'x');
    ASSERT_TRUE(readout->GetText(test.Wave.Get(), text, 8));
    EXPECT_STREQ(text, "Ch 1 Mi");
    EXPECT_EQ(text[8], 'x');
    ASSERT_TRUE(readout->GetText(test.Wave.Get(), text, 1));
    EXPECT_STREQ(text, "");
    text[0] = 'x';
    // With size 0 there is no room even for the terminator, so the buffer must stay untouched.
    ASSERT_TRUE(readout->GetText(test.Wave.Get(), text, 0));
    EXPECT_EQ(text[0], 'x');
    EXPECT_TRUE(readout->GetText(test.Wave.Get(), nullptr, 256));
}

// A null wave is accepted by both Start and GetText. The readout reports itself finished at once,
// so a polling caller does not wait for ever.
TEST(ReadoutBufferTest, NoWaveGivesAnEmptyFinishedText)
{
    TRef<IWaveReadout> readout = NewReadoutByName("stats", kMain, 1);
    readout->Start(nullptr);
    char text[8] = "xxxxxxx";
    EXPECT_TRUE(readout->GetText(nullptr, text, sizeof text));
    EXPECT_STREQ(text, "");
}

/// The fields of a readout text (split at tabs and line ends).
std::vector<std::string> Fields(const std::string& text)
{
    // Starts with one empty field, which the characters are appended to. A carriage return is
    // dropped, so "\r\n\tStd" after a number gives an empty field and then "Std".
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == '\t' || c == '\n') {
            fields.emplace_back();
            continue;
        }
        if (c != '\r')
            fields.back() += c;
    }
    return fields;
}

/// The number after label in a readout text; NaN when absent.
double FieldAfter(const std::string& text, const std::string& label)
{
    const std::vector<std::string> fields = Fields(text);
    // Written as i + 1 < size so that the label always has a field after it. A label followed by
    // something other than a number is passed over and the search goes on.
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
        double value = 0.0;
        if (fields[i] == label && ParseDouble(fields[i + 1], value))
            return value;
    }
    // NaN compares false with everything, so a missing field fails the caller's EXPECT_NEAR
    // instead of passing as 0.
    return std::nan("");
}

/// The number before label ("dB"); NaN when absent.
double FieldBefore(const std::string& text, const std::string& label)
{
    const std::vector<std::string> fields = Fields(text);
    // Starts at 1 because the first field has none before it.
    for (std::size_t i = 1; i < fields.size(); ++i) {
        double value = 0.0;
        if (fields[i] == label && ParseDouble(fields[i - 1], value))
            return value;
    }
    return std::nan("");
}

std::string ReadFixture(const std::string& name)
{
    // Binary mode keeps the bytes of the WAV file unchanged on Windows. A file that cannot be
    // opened gives an empty string, which the callers' later assertions catch.
    std::ifstream in(std::string(VK27_TIMEDOMAIN_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reference figures for the samples First..Last, both included. They are on full scale 1 apart
// from SoxRmsDb, which is in dB.
struct TToolRow {
    std::int32_t First = 0, Last = 0;
    double SoxDc = 0, SoxMin = 0, SoxMax = 0, SoxRmsDb = 0, SoxRms = 0, PraatRms = 0;
};

// Reads one row per line: two sample indices and six figures, separated by single spaces. Empty
// lines and lines beginning with # are skipped.
std::vector<TToolRow> ToolRows()
{
    std::vector<TToolRow> rows;
    const std::string text = ReadFixture("speech_16k_tools.txt");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // Steps past the line end. For a last line without one, start becomes size + 1 and the
        // loop ends.
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> words(1);
        for (char c : line)
            if (c == ' ')
                words.emplace_back();
            else
                words.back() += c;
        TToolRow row;
        // In the column order of the fixture, so that word i + 2 goes to numbers[i].
        double* numbers[] = {&row.SoxDc, &row.SoxMin, &row.SoxMax, &row.SoxRmsDb, &row.SoxRms, &row.PraatRms};
        bool ok = words.size() == 8 && ParseInt(words[0], row.First) && ParseInt(words[1], row.Last);
        for (std::size_t i = 0; ok && i < 6; ++i)
            ok = ParseDouble(words[i + 2], *numbers[i]);
        // A malformed line is reported and left out; the caller's check for four rows then fails
        // too.
        EXPECT_TRUE(ok) << line;
        if (ok)
            rows.push_back(row);
    }
    return rows;
}

// The recording is read through the real reader and set; range 20 Pa is full scale, so a
// level on full scale 1 (sox, praat) times 20 is the readout's value in Pa.
TEST(ReadoutToolsTest, AgreesWithSoxAndPraatOnARecording)
{
    // The reader is given the addresses of files and templates, so both are declared before it and
    // outlive it.
    TMemoryOpener files;
    THeaderTemplates templates;
    files.Add("speech_16k.wav", ReadFixture("speech_16k.wav"));
    TRef<TWaveFileReader> reader = New<TWaveFileReader>(TWaveReadEnv{&files, &templates});
    TMultiChPorts ports;
    ports.Reader = reader.Get();
    TRef<TMultiCh> set = New<TMultiCh>(ports);
    ASSERT_TRUE(set->OpenWave("speech_16k.wav"));
    IWaveObj* wave = set->GetChannel(1);
    ASSERT_NE(wave, nullptr);
    const double range = 20.0;
    // 20 log10(4 rms / range) against 20 log10(rms / range): 20 log10 4 dB apart.
    const double levelOffsetDb = 20.0 * std::log10(4.0);
    const std::vector<TToolRow> rows = ToolRows();
    // Without this check an empty table would skip the loop and the test would pass without
    // comparing anything.
    ASSERT_EQ(rows.size(), 4u);
    for (const TToolRow& row : rows) {
        SCOPED_TRACE("samples " + FormatInt(row.First) + ".." + FormatInt(row.Last));
        wave->SetCursor1(row.First);
        wave->SetCursor2(row.Last);
        TRef<IWaveReadout> rms = NewReadoutByName("RMS_dB", kMain, 1);
        rms->Start(wave);
        const std::string rmsText = Poll(*rms, wave);
        TRef<IWaveReadout> stats = NewReadoutByName("stats", kMain, 1);
        stats->Start(wave);
        const std::string statsText = Poll(*stats, wave);

        // Tolerances: half a unit of the readout's last decimal (3 for range 20, 1 for dB)
        // plus the rounding of the tools' figures (6 decimals on full scale, 2 for sox's dB).
        const double valueTol = 0.0005 + 20.0 * 0.5e-6 + 1e-9;
        EXPECT_NEAR(FieldAfter(rmsText, "RMS"), row.SoxRms * range, valueTol);
        EXPECT_NEAR(FieldAfter(rmsText, "RMS"), row.PraatRms * range, valueTol);
        // 0.05 is half of the readout's last dB digit and 0.005 half of sox's, so the comparison
        // allows for rounding and nothing more.
        EXPECT_NEAR(FieldBefore(rmsText, "dB"), row.SoxRmsDb + levelOffsetDb, 0.05 + 0.005 + 1e-9);
        // The constant itself, from the RMS value (relative error below 1e-3: under 0.01 dB).
        const double shownRms = FieldAfter(rmsText, "RMS");
        EXPECT_NEAR(20.0 * std::log10(4.0 * shownRms / range) - row.SoxRmsDb, 12.041, 0.01 + 0.005);

        EXPECT_NEAR(FieldAfter(statsText, "Mean"), row.SoxDc * range, valueTol);
        EXPECT_NEAR(FieldAfter(statsText, "Min"), row.SoxMin * range, valueTol);
        EXPECT_NEAR(FieldAfter(statsText, "Max"), row.SoxMax * range, valueTol);
        // sox gives no deviation; over the whole population it is sqrt(rms^2 - mean^2). Made of
        // two rounded figures, it may be off by a little more than each (1e-4 covers it).
        const double deviation = std::sqrt(row.SoxRms * row.SoxRms - row.SoxDc * row.SoxDc) * range;
        // The readout's deviation divides by the number of samples, not by one less, which is what
        // makes it equal to sqrt(rms^2 - mean^2).
        EXPECT_NEAR(FieldAfter(statsText, "Std"), deviation, valueTol + 1e-4);
    }
}

} // namespace
} // namespace vk27
