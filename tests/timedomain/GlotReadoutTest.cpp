// The glottal readout: its decimals and units rules, pulse and syllable modes, and waiting for
// the run to reach the range.
#include "timedomain/GlotReadout.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

/// Pulses of period ms from firstMs on, count of them, each with the same measures.
void AddTrain(TGlotList& list, double firstMs, double periodMs, int count)
{
    for (int i = 0; i < count; ++i) {
        TGlotPulse p;
        p.PulseStart = firstMs + i * periodMs;
        p.PulsePeriod = periodMs;
        p.OpenQuotient = 0.5f;
        p.ClosedFlow = 0.375f;
        p.MeanFlow = 1.0f;
        p.PeakFlow = 2.0f;
        p.MaxDeclination = 0.75f;
        list.Add(p);
    }
}

TGlotReadoutScope Scope(double fromMs, double toMs, double range, bool mic = false)
{
    TGlotReadoutScope scope;
    scope.InitialMs = fromMs;
    scope.FinalMs = toMs;
    scope.DtMs = 0.125;
    scope.Decimals = GlotDecimals(range);
    scope.Units = "l/s";
    scope.Mic = mic;
    return scope;
}

TEST(GlotReadout, DecimalsFollowTheRange)
{
    const std::pair<double, int> cases[] = {{20.0, 3}, {-20.0, 3}, {1000.0, 1}, {100000.0, 0},
                                            {0.5, 3},  {10.0, 3},  {100.0, 2},  {0.0, 3}};
    for (const auto& [range, decimals] : cases)
        EXPECT_EQ(GlotDecimals(range), decimals) << range;
}

TEST(GlotReadout, PulseModeTextsByRangeAndSource)
{
    TGlotList list;
    AddTrain(list, 0.0, 10.0, 20);
    list.MarkFinished();
    struct TCase {
        double Range;
        bool Mic;
        const char* Text;
    };
    const TCase cases[] = {
        {20.0, false,
         "Ug:\tn=\t5\tppd\t10.000\tOQ\t0.500\r\n\tCG\t0.375\tavg\t1.000\tpeak\t2.000\r\n\tmFD-s\t750.0\tl/s"},
        {1000.0, false,
         "Ug:\tn=\t5\tppd\t10.000\tOQ\t0.500\r\n\tCG\t0.4\tavg\t1.0\tpeak\t2.0\r\n\tmFD-ms\t0.8\tl/s"},
        {20.0, true,
         "Ug:\tn=\t5\tppd\t10.000\tOQ\t0.500\r\n\tavg-CG\t0.625\tpeak-CG\t1.625\r\n\tmFD-s\t750.0\tl/s"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string text;
        std::vector<std::int32_t> marks;
        // The pulses starting at 50 ... 90 ms end by 100 ms; the one at 100 does not.
        ASSERT_TRUE(
            GlotReadoutText(list, Scope(45.0, 100.0, c.Range, c.Mic), EGlotReadoutMode::Pulses, text, marks));
        EXPECT_EQ(text, c.Text);
        ASSERT_EQ(marks.size(), 10u);
        EXPECT_EQ(marks[0], 440); // closure of the pulse at 50 ms: 55 ms / 0.125
        EXPECT_EQ(marks[1], 479); // its last sample
    }
}

TEST(GlotReadout, NoPulseGivesTheBareName)
{
    TGlotList list;
    list.MarkFinished();
    std::string text;
    std::vector<std::int32_t> marks;
    ASSERT_TRUE(GlotReadoutText(list, Scope(0.0, 100.0, 20.0), EGlotReadoutMode::Pulses, text, marks));
    EXPECT_EQ(text, "Ug:");
    EXPECT_TRUE(marks.empty());
}

TEST(GlotReadout, WaitsUntilTheRunHasPassedTheRange)
{
    TGlotList list;
    AddTrain(list, 0.0, 10.0, 10); // up to 90 ms so far
    std::string text;
    std::vector<std::int32_t> marks;
    EXPECT_FALSE(GlotReadoutText(list, Scope(0.0, 100.0, 20.0), EGlotReadoutMode::Pulses, text, marks));
    AddTrain(list, 100.0, 10.0, 2);
    EXPECT_TRUE(GlotReadoutText(list, Scope(0.0, 100.0, 20.0), EGlotReadoutMode::Pulses, text, marks));
    // A syllable may go on past the cursor: it waits for a gap's worth beyond it.
    EXPECT_FALSE(GlotReadoutText(list, Scope(0.0, 100.0, 20.0), EGlotReadoutMode::Syllables, text, marks));
    list.MarkFinished();
    EXPECT_TRUE(GlotReadoutText(list, Scope(0.0, 100.0, 20.0), EGlotReadoutMode::Syllables, text, marks));
}

TEST(GlotReadout, SyllablesCountOnlyTheirSteadyMiddles)
{
    TGlotList list;
    AddTrain(list, 0.0, 10.0, 21);    // 0 ... 200 ms: lasts 200 ms, too short
    AddTrain(list, 400.0, 10.0, 31);  // 400 ... 700 ms: its middle 450 ... 650
    AddTrain(list, 1000.0, 10.0, 41); // 1000 ... 1400 ms: begins after the final cursor
    list.MarkFinished();
    std::string text;
    std::vector<std::int32_t> marks;
    ASSERT_TRUE(GlotReadoutText(list, Scope(0.0, 900.0, 20.0), EGlotReadoutMode::Syllables, text, marks));
    // Pulses starting 450 ... 640 ms end by 650 ms: 20 of them.
    EXPECT_EQ(text.substr(0, 10), "Ug:\tn=\t20\t");
    ASSERT_EQ(marks.size(), 40u);
    EXPECT_EQ(marks.front(), 3640); // 455 ms
}

} // namespace
} // namespace vk27
