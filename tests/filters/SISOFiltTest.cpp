// The framework: pass-through, ownership of the source, the in-place read and the non-causal
// buffer's alignment, length and end.
#include "filters/SISOFilt.h"

#include "filters/BtWth.h"
#include "filters/RothPreFilt.h"
#include "filters/Sine.h"
#include "tests/filters/TestSource.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace vk27 {
namespace {

// Exercises the filter framework with small filters fed from vector sources. A filter adopts the
// reference handed to Connect, is designed for that source's sample interval, and pulls samples
// from it when read. The tests follow this path for plain, in-place and non-causal filters,
// including no source, an empty source, short reads and a change of source. The later tests run
// complete filters through the same path and compare them with closed forms or with the kernels
// called directly.
constexpr double kDtMs = 0.1;

// Starts at 1 so that no sample looks like zero padding, and each value tells its own position.
// The values stay small enough for exact 32-bit comparison: the largest probe output is near 2
// million, below 2^24.
std::vector<float> Ramp(std::size_t count)
{
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = static_cast<float>(i + 1);
    return x;
}

/// Output i = 100 x[i - 3] + x[i + 2], zeros outside: shows which buffer samples line up.
class TProbe : public SISONonCausal {
public:
    void Design(double) override
    {
        // Each output needs three samples before it and two after it, so buffer[i] is x[i - 3] and
        // buffer[i + 5] is x[i + 2].
        HistoryCount = 3;
        TailCount = 2;
    }
    void Process(const float* buffer, std::int32_t last, float* destination, std::int32_t outLast) override
    {
        // Both limits are inclusive indices: ten outputs (outLast 9) need 15 buffer samples (last
        // 14).
        EXPECT_EQ(last, outLast + HistoryCount + TailCount);
        for (std::int32_t i = 0; i <= outLast; ++i)
            destination[i] = 100.0f * buffer[i] + buffer[i + 5];
    }
};

TEST(SISOFiltTest, BareFilterPassesSamplesAndDescriptorThrough)
{
    TRef<SISOFilter> filter(New<SISOFilter>());
    // Gives at most 37 samples where 100 are asked for, so short reads must not be taken for the
    // end.
    auto* source = New<TVectorSource>(Ramp(1000), kDtMs, 37);
    source->Units = "Pa";
    ConnectTo(filter.Get(), source);
    TRef<IWaveDescriptorC> descriptor;
    filter->GetDescriptor(descriptor.Out());
    ASSERT_TRUE(descriptor);
    double dtMs = 0.0;
    descriptor->GetSamplePeriod(&dtMs);
    char units[16] = {};
    descriptor->GetUnits(units, 16);
    EXPECT_EQ(dtMs, kDtMs);
    EXPECT_STREQ(units, "Pa");
    EXPECT_EQ(ReadAll(filter.Get(), 100), Ramp(1000));
    EXPECT_TRUE(filter->AtEnd());
}

TEST(SISOFiltTest, OwnsItsSource)
{
    // The sources write to these logs from their destructors, so the logs have to outlive the
    // filter that owns the sources.
    TSourceLog first, second;
    TRef<SISOFilter> filter(New<SISOFilter>());
    // The filter ends up with the only reference, so Destroyed shows the moment it lets go.
    ConnectTo(filter.Get(), New<TVectorSource>(Ramp(10), kDtMs, 10, &first));
    filter->SetHold(1);
    EXPECT_EQ(first.Hold, 1);

    // Reconnecting closes and releases the old source.
    ConnectTo(filter.Get(), New<TVectorSource>(Ramp(10), kDtMs, 10, &second));
    EXPECT_TRUE(first.Closed);
    EXPECT_TRUE(first.Destroyed);
    EXPECT_FALSE(second.Destroyed);

    // So does connecting to nothing; and then there is nothing to read.
    filter->Connect(nullptr, 0);
    EXPECT_TRUE(second.Closed);
    EXPECT_TRUE(second.Destroyed);
    EXPECT_TRUE(filter->AtEnd());

    TSourceLog third;
    ConnectTo(filter.Get(), New<TVectorSource>(Ramp(10), kDtMs, 10, &third));
    // This must close the source as well as release it. It also destroys the source while third
    // still exists, since third is declared after filter and would go first at the end of the
    // scope.
    filter.Reset();
    EXPECT_TRUE(third.Closed);
    EXPECT_TRUE(third.Destroyed);
}

struct TUnconnectedCase {
    const char* Name;
    IWaveFilterC* (*Make)();
};

const TUnconnectedCase kUnconnected[] = {
    {"bare", []() -> IWaveFilterC* { return New<SISOFilter>(); }},
    {"in_place", []() -> IWaveFilterC* { return New<SineFilter>(100.0, 1.0, 0.0); }},
    {"non_causal", []() -> IWaveFilterC* { return New<TProbe>(); }},
};

class UnconnectedTest : public testing::TestWithParam<TUnconnectedCase> {};

TEST_P(UnconnectedTest, DeliversNothingAndIsAtEnd)
{
    TRef<IWaveFilterC> filter(GetParam().Make());
    // The sevens reveal any write to the buffer. The tone filter matters most here, as it could
    // produce a signal without any input.
    std::vector<float> buffer(64, 7.0f);
    std::int32_t got = -1;
    filter->Read(buffer.data(), 64, &got);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(buffer, std::vector<float>(64, 7.0f));
    EXPECT_TRUE(filter->AtEnd());
    TRef<IWaveDescriptorC> descriptor;
    filter->GetDescriptor(descriptor.Out());
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->GetCount(), kDefaultCount);
}

INSTANTIATE_TEST_SUITE_P(Filters, UnconnectedTest, testing::ValuesIn(kUnconnected),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(SISOFiltTest, InPlaceLeavesTheDestinationAloneWhenNothingComes)
{
    // At 0 Hz, magnitude 1 and phase 0 the tone is a constant 1, so a sample processed by mistake
    // would turn from 7 into 8.
    TRef<SineFilter> filter(New<SineFilter>(0.0, 1.0, 0.0));
    ConnectTo(filter.Get(), New<TVectorSource>(std::vector<float>{}, kDtMs));
    std::vector<float> buffer(16, 7.0f);
    std::int32_t got = -1;
    filter->Read(buffer.data(), 16, &got);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(buffer, std::vector<float>(16, 7.0f));
}

TEST(SISOFiltTest, NonCausalOutputIsAlignedAndExactlyAsLongAsTheInput)
{
    // 1 and 4 samples are shorter than the window of 3 + 1 + 2, so history and tail padding meet
    // in one output run; 20000 is more than the largest read.
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{20000}}) {
        const std::vector<float> x = Ramp(count);
        // For four samples 1, 2, 3, 4 this gives 3, 4, 0, 100: the first two see only the tail
        // side, the third neither side, the last only the history.
        std::vector<float> expected(count);
        for (std::size_t i = 0; i < count; ++i)
            expected[i] = 100.0f * (i >= 3 ? x[i - 3] : 0.0f) + (i + 2 < count ? x[i + 2] : 0.0f);
        for (std::int32_t readSize : {1, 7, 1000, 8192}) {
            for (std::int32_t sourceMax : {1, 3, 5000}) {
                SCOPED_TRACE(testing::Message()
                             << count << " samples, reads of " << readSize << ", source gives " << sourceMax);
                TRef<TProbe> filter(New<TProbe>());
                ConnectTo(filter.Get(), New<TVectorSource>(x, kDtMs, sourceMax));
                EXPECT_EQ(ReadAll(filter.Get(), readSize), expected);
                // Once at the end, nothing more: no further zeros turned into samples.
                std::vector<float> more(readSize, 7.0f);
                std::int32_t got = -1;
                filter->Read(more.data(), readSize, &got);
                EXPECT_EQ(got, 0);
                EXPECT_TRUE(filter->AtEnd());
            }
        }
    }
}

TEST(SISOFiltTest, NonCausalReconnectStartsOver)
{
    TRef<TProbe> filter(New<TProbe>());
    ConnectTo(filter.Get(), New<TVectorSource>(Ramp(50), kDtMs));
    std::vector<float> partial(10);
    std::int32_t got = 0;
    // Stops after 10 of 50 samples, so the filter still holds history from the first source. Were
    // it kept, it would add hundreds to the first three outputs after the reconnect.
    filter->Read(partial.data(), 10, &got);
    ConnectTo(filter.Get(), New<TVectorSource>(Ramp(50), kDtMs));
    const std::vector<float> again = ReadAll(filter.Get(), 13);
    ASSERT_EQ(again.size(), 50u);
    EXPECT_EQ(again[0], 3.0f);     // x[2]: history is zeros again
    EXPECT_EQ(again[49], 4700.0f); // 100 x[46]
}

/// Gain in dB of filter on a tone at the given sample interval, from the RMS of the second
/// half (whole periods: toneHz divides the rate).
double ToneGainDb(IWaveFilterC* filter, double toneHz, double dtMs)
{
    const std::size_t count = 40000;
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = static_cast<float>(std::cos(2.0 * std::numbers::pi * toneHz * i * dtMs / 1000.0));
    ConnectTo(filter, New<TVectorSource>(x, dtMs, 4096));
    const std::vector<float> y = ReadAll(filter, 4096);
    double sum = 0.0;
    // Skips the first half, where the filter is still settling. The division by count / 2 below
    // relies on y being as long as x.
    for (std::size_t i = count / 2; i < y.size(); ++i)
        sum += static_cast<double>(y[i]) * y[i];
    // A unit cosine has a mean square of 1/2, hence the factor 2: an unchanged tone sums to 10000
    // over 20000 samples and gives 0 dB.
    return 20.0 * std::log10(std::sqrt(2.0 * sum / (count / 2)));
}

TEST(SISOFiltTest, ButterWorthIsDesignedForTheConnectedInterval)
{
    TRef<TButterWorth> filter(New<TButterWorth>(20, 500.0f));
    // An order of 20 is held to 8 sections, and the order of 0 below still gets one.
    EXPECT_EQ(filter->GetSectionCount(), 8);
    for (double dtMs : {0.1, 0.05}) {
        SCOPED_TRACE(dtMs);
        // At the cutoff the power is halved, 10 log10(1/2) = -3.0103 dB, whatever the order. The
        // same filter is reconnected at 0.05 ms; coefficients kept from 0.1 ms would put the
        // corner at 1000 Hz and fail.
        EXPECT_NEAR(ToneGainDb(filter.Get(), 500.0, dtMs), -3.0103, 0.002);
    }
    TRef<TButterWorth> none(New<TButterWorth>(0, 500.0f));
    EXPECT_EQ(none->GetSectionCount(), 1);
}

TEST(SISOFiltTest, SineToneFollowsTheConnectedIntervalAcrossReads)
{
    TRef<SineFilter> filter(New<SineFilter>(250.0, 0.5, 90.0));
    // The tone's period is 40 samples and 333 is no multiple of it, so a phase restarted at each
    // source read would show.
    ConnectTo(filter.Get(), New<TVectorSource>(std::vector<float>(3000, 1.0f), kDtMs, 333));
    const std::vector<float> y = ReadAll(filter.Get(), 1000);
    ASSERT_EQ(y.size(), 3000u);
    for (std::size_t n = 0; n < y.size(); ++n)
        ASSERT_NEAR(y[n],
                    1.0 + 0.5 * std::cos(2.0 * std::numbers::pi * 250.0 * n * kDtMs / 1000.0 +
                                         0.5 * std::numbers::pi),
                    1e-6)
            << n;
}

TEST(SISOFiltTest, RothPreFilterIsHighPassThenLowPassAndOmitsStagesAtOrBelowZero)
{
    std::vector<float> x(500);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(std::sin(0.05 * i) + (i % 7 == 0 ? 1.0 : 0.0));
    struct TCase {
        const char* Name;
        double LowTauMs;
        double HighTauMs;
    };
    const TCase cases[] = {
        {"both", 0.3, 5.0}, {"low only", 0.3, 0.0}, {"high only", -1.0, 5.0}, {"none", 0.0, 0.0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<float> expected = x;
        THPF1 high(c.HighTauMs);
        TLPF1 low(c.LowTauMs);
        high.Design(kDtMs);
        low.Design(kDtMs);
        // Linear stages could be swapped in exact arithmetic, but the results are compared bit for
        // bit in 32 bits, so the reference has to keep the filter's order.
        high.Process(expected.data(), 499, 0);
        low.Process(expected.data(), 499, 0);
        // The constructor takes the low-pass constant first, although the high-pass runs first.
        TRef<TRothPreFilt> filter(New<TRothPreFilt>(c.LowTauMs, c.HighTauMs));
        ConnectTo(filter.Get(), New<TVectorSource>(x, kDtMs, 64));
        EXPECT_EQ(ReadAll(filter.Get(), 100), expected);
    }
}

} // namespace
} // namespace vk27
