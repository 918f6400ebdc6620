// The running RMS: the kernel against a direct sum, the levels of constants and sines, the
// trace's description, the window limit and the stores of a trace that passes its range.
#include "timedomain/RMS.h"

#include "tests/filters/TestSource.h"
#include "tests/wave/WaveTestUtil.h"
#include "wave/WaveObj.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace vk27 {
namespace {

/// The window weights of offsets -b..b as the definition gives them, in long double.
std::vector<long double> Weights(std::int32_t b, bool windowed)
{
    const std::int32_t n = 2 * b + 1;
    std::vector<long double> w(static_cast<std::size_t>(n), 1.0L / n);
    if (!windowed)
        return w;
    const long double g = 1.0L / (0.3974L * n - 0.391L);
    for (std::int32_t k = -b; k <= b; ++k) {
        const long double phase = 2.0L * std::numbers::pi_v<long double> * k / (n - 1);
        w[static_cast<std::size_t>(k + b)] =
            g * (0.3974L + 0.4968L * std::cos(phase) + 0.1058L * std::cos(2.0L * phase));
    }
    return w;
}

/// y[i] summed directly over the window; samples outside the signal are 0.
double DirectMeanSquare(const std::vector<float>& x, std::int64_t i, const std::vector<long double>& w)
{
    const auto b = static_cast<std::int64_t>(w.size() / 2);
    long double y = 0.0L;
    for (std::int64_t k = -b; k <= b; ++k) {
        const std::int64_t at = i + k;
        if (at < 0 || at >= static_cast<std::int64_t>(x.size()))
            continue;
        const long double v = x[static_cast<std::size_t>(at)];
        y += w[static_cast<std::size_t>(k + b)] * v * v;
    }
    return static_cast<double>(y);
}

/// The kernel over the whole signal in one call: b + 1 zeros of history, b zeros after.
std::vector<double> KernelMeanSquares(const std::vector<float>& x, std::int32_t b, bool windowed)
{
    std::vector<float> in(x.size() + 2 * static_cast<std::size_t>(b) + 1, 0.0f);
    std::copy(x.begin(), x.end(), in.begin() + b + 1);
    std::vector<double> out(x.size());
    TRmsKernel kernel;
    kernel.Design(b, windowed);
    kernel.MeanSquares(in.data(), static_cast<std::int32_t>(in.size()) - 1,
                       static_cast<std::int32_t>(x.size()) - 1, out.data());
    return out;
}

/// The filter's trace of values read in chunks from a source cut short at every read.
std::vector<float> Trace(TRMS& rms, std::vector<float> values, double dtMs, double range = 20.0)
{
    TRef<TVectorSource> source(New<TVectorSource>(std::move(values), dtMs, 777));
    source->Range = range;
    ConnectTo(&rms, source.Get());
    return ReadAll(&rms, 1000);
}

struct TKernelCase {
    const char* Name;
    std::int32_t B;
    bool Windowed;
};

class RMSKernel : public testing::TestWithParam<TKernelCase> {};

// Ten million samples: the rounding of the running sum and the rotations piles up over the
// whole signal, so this is where it would show. 1e-9 is far above what double rounding of a
// few operations per sample gives and far below any error of the method itself.
TEST_P(RMSKernel, AgreesWithTheDirectSumOverTenMillionSamples)
{
    const TKernelCase& c = GetParam();
    constexpr std::int64_t kCount = 10'000'000;
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(kCount);
    for (float& v : x)
        v = uniform(random);
    const std::vector<double> y = KernelMeanSquares(x, c.B, c.Windowed);

    // Both ends, where the window reaches the zeros outside, and a spread of points between.
    std::vector<std::int64_t> points;
    for (std::int64_t i = 0; i < 2 * c.B + 3; ++i) {
        points.push_back(i);
        points.push_back(kCount - 1 - i);
    }
    for (std::int64_t i = 0; i < kCount; i += 99991)
        points.push_back(i);
    const std::vector<long double> w = Weights(c.B, c.Windowed);
    double worst = 0.0;
    for (std::int64_t i : points) {
        const double direct = DirectMeanSquare(x, i, w);
        worst = std::max(worst, std::abs(y[static_cast<std::size_t>(i)] - direct) / direct);
    }
    EXPECT_LE(worst, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Windows, RMSKernel,
                         testing::Values(TKernelCase{"rect_b1", 1, false}, TKernelCase{"rect_b10", 10, false},
                                         TKernelCase{"rect_b3071", 3071, false},
                                         TKernelCase{"hamming_b1", 1, true},
                                         TKernelCase{"hamming_b10", 10, true},
                                         TKernelCase{"hamming_b3071", 3071, true}),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(RMS, ChunkedReadsGiveTheLevelsOfOneCall)
{
    // The filter carries the sums from one read to the next: the trace must be the kernel's
    // over the whole signal, bit for bit.
    std::mt19937 random(7);
    std::normal_distribution<float> normal(0.0f, 3.0f);
    std::vector<float> x(50000);
    for (float& v : x)
        v = normal(random);
    for (bool hamming : {false, true}) {
        SCOPED_TRACE(hamming ? "hamming" : "rectangular");
        TRef<TRMS> rms(New<TRMS>(false, 0.0f, hamming, 25.0));
        const std::vector<float> trace = Trace(*rms, x, 0.1);
        ASSERT_EQ(trace.size(), x.size());
        EXPECT_EQ(rms->GetHalfWidth(), 125);
        const std::vector<double> y = KernelMeanSquares(x, 125, hamming);
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(trace[i], rms->Level(y[i])) << i;
    }
}

TEST(RMS, ConstantGivesItsAmplitudeAndLevelAwayFromTheEnds)
{
    constexpr float kA = 1.5f;
    constexpr double kRange = 20.0;
    const double expectedDb = 20.0 * std::log10(4.0 * kA / kRange);
    for (bool hamming : {false, true}) {
        SCOPED_TRACE(hamming ? "hamming" : "rectangular");
        TRef<TRMS> linear(New<TRMS>(false, 0.0f, hamming, 2.0));
        const std::vector<float> trace = Trace(*linear, std::vector<float>(1000, kA), 0.1, kRange);
        ASSERT_EQ(trace.size(), 1000u);
        const std::size_t b = static_cast<std::size_t>(linear->GetHalfWidth());
        EXPECT_EQ(b, 10u);
        for (std::size_t i = b; i + b < trace.size(); ++i)
            ASSERT_NEAR(trace[i], kA, 1e-5) << i;
        // The first and last b outputs see the zeros outside the signal.
        EXPECT_LT(trace[0], trace[b] - 0.1f);
        EXPECT_LT(trace.back(), trace[b] - 0.1f);

        TRef<TRMS> db(New<TRMS>(true, 0.0f, hamming, 2.0));
        const std::vector<float> levels = Trace(*db, std::vector<float>(1000, kA), 0.1, kRange);
        EXPECT_NEAR(levels[500], expectedDb, 1e-5);
    }
    // The reference is added to every level; silence has no level.
    TRef<TRMS> calibrated(New<TRMS>(true, 94.0f, false, 2.0));
    EXPECT_NEAR(Trace(*calibrated, std::vector<float>(100, kA), 0.1, kRange)[50], expectedDb + 94.0, 1e-4);
    TRef<TRMS> silent(New<TRMS>(true, 94.0f, false, 2.0));
    EXPECT_EQ(Trace(*silent, std::vector<float>(100, 0.0f), 0.1)[50], -100.0f);
    TRef<TRMS> silentLinear(New<TRMS>(false, 0.0f, false, 2.0));
    EXPECT_EQ(Trace(*silentLinear, std::vector<float>(100, 0.0f), 0.1)[50], 0.0f);
}

TEST(RMS, SineOfHalfTheRangeReadsThreeDecibels)
{
    // RMS = range / (2 sqrt 2): 20 log10(sqrt 2) = 3.0103 dB. The 40 ms window (N = 401 at
    // 10 kHz) spans exactly four periods, so the rectangular mean is exact but for rounding;
    // the cosine window leaves a ripple of its side lobes.
    constexpr double kRange = 8.0;
    constexpr double kFrequencyHz = 4.0 * 10000.0 / 401.0;
    std::vector<float> x(20000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(kRange / 2.0 * std::sin(2.0 * std::numbers::pi * kFrequencyHz * i * 1e-4));
    for (bool hamming : {false, true}) {
        TRef<TRMS> db(New<TRMS>(true, 0.0f, hamming, 40.0));
        const std::vector<float> levels = Trace(*db, x, 0.1, kRange);
        EXPECT_NEAR(levels[10000], 20.0 * std::log10(std::numbers::sqrt2), hamming ? 2e-3 : 2e-4);
    }
}

TEST(RMS, RangeZeroIsTakenAsOne)
{
    // 0.25 in a range of 1: 20 log10(4 x 0.25 / 1) = 0 dB, not an infinite level.
    TRef<TRMS> db(New<TRMS>(true, 0.0f, false, 2.0));
    EXPECT_NEAR(Trace(*db, std::vector<float>(100, 0.25f), 0.1, 0.0)[50], 0.0, 1e-5);
}

TEST(RMS, TraceDescriptionHasNoOffset)
{
    auto describe = [](bool dbMode, float dbRef) {
        TRef<TVectorSource> source(New<TVectorSource>(std::vector<float>(10, 1.0f), 0.1));
        TRef<TRMS> rms(New<TRMS>(dbMode, dbRef, false, 2.0));
        ConnectTo(rms.Get(), source.Get());
        TRef<IWaveDescriptorC> d;
        rms->GetDescriptor(d.Out());
        return TRef<TWaveDescriptorC>(CopyDescriptor(d.Get()));
    };
    const TRef<TWaveDescriptorC> linear = describe(false, 0.0f);
    EXPECT_EQ(linear->ChannelNameText(), "RMS");
    EXPECT_EQ(linear->UnitsText(), "Volts");
    EXPECT_EQ(linear->RangeValue(), 20.0);
    EXPECT_EQ(linear->OffsetValue(), 0.0);
    EXPECT_EQ(linear->GetCount(), 10);
    const TRef<TWaveDescriptorC> db = describe(true, 0.0f);
    EXPECT_EQ(db->ChannelNameText(), "dB");
    EXPECT_EQ(db->UnitsText(), "dB");
    EXPECT_EQ(db->RangeValue(), 200.0);
    EXPECT_EQ(db->GetLog2Range(), 15);
    EXPECT_EQ(describe(true, 3.0f)->ChannelNameText(), "dB cal");
}

TEST(RMS, TraceOfAnOffsetChannelKeepsItsLevelAndSaturates)
{
    // A pressure channel: range 20, offset -15, so values reach 35. Its RMS trace is stored
    // without the offset; what passes the range stays at the top instead of wrapping round.
    std::vector<float> values(2000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = i < 1000 ? 2.0f : 30.0f;
    TRef<test::TVectorPipe> pipe(
        New<test::TVectorPipe>(values, test::Describe(2000, 20.0, -15.0, 0.1).Get()));
    TRef<TWaveObj> source(New<TWaveObj>());
    source->SetSource(pipe.Get(), 0, true);
    TRef<TWaveObj> trace(New<TWaveObj>());
    TRef<TRMS> rms(New<TRMS>(false, 0.0f, false, 2.0));
    trace->ApplyFilter(rms.Get(), source.Get(), true);
    IWaveImg* image = trace->GetImage();
    image->Fill(2000);
    ASSERT_EQ(image->GetFilled(), 2000);
    EXPECT_EQ(image->GetOffset(), 0.0);
    EXPECT_NEAR(image->GetValue(500), 2.0f, 1e-3);
    std::int16_t raw = 0;
    image->ReadRaw(&raw, 1, 1500, 1);
    EXPECT_EQ(raw, 32767);
}

TEST(RMS, LongWindowsAreCutToTheLimit)
{
    // 6143 samples of 0.1 ms: 614.3 ms, b = 3071.
    EXPECT_DOUBLE_EQ(RmsWindowLimitMs(0.1), 614.3);
    // 6143 / 44.1 = 139.29705... ms, truncated to whole microseconds.
    EXPECT_DOUBLE_EQ(RmsWindowLimitMs(1.0 / 44.1), 139.297);
    EXPECT_DOUBLE_EQ(LimitRmsWindowMs(1000.0, 0.1), 614.3);
    EXPECT_DOUBLE_EQ(LimitRmsWindowMs(614.3, 0.1), 614.3);
    EXPECT_DOUBLE_EQ(LimitRmsWindowMs(20.0, 0.1), 20.0);
    EXPECT_EQ(RmsHalfWidth(1000.0, 0.1), 3071);
    EXPECT_EQ(RmsHalfWidth(20.0, 0.1), 100);
    // Shorter than two samples: one on each side.
    EXPECT_EQ(RmsHalfWidth(0.05, 0.1), 1);
    EXPECT_EQ(RmsHalfWidth(20.0, 0.0), 1);

    TRef<TRMS> rms(New<TRMS>(false, 0.0f, false, 1000.0));
    const std::vector<float> trace = Trace(*rms, std::vector<float>(8000, 1.0f), 0.1);
    EXPECT_EQ(trace.size(), 8000u);
    EXPECT_EQ(rms->GetHalfWidth(), 3071);
    EXPECT_DOUBLE_EQ(rms->GetWindowMs(), 614.3);
    EXPECT_NEAR(trace[4000], 1.0f, 1e-6);
}

} // namespace
} // namespace vk27
