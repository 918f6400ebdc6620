#include "shell/cli/CliWave.h"
#include "tests/wave/WaveTestUtil.h"
#include "timedomain/CorrTrk.h"
#include "timedomain/JitTab.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

const std::string kFixtures = std::string(VK27_TIMEDOMAIN_FIXTURES) + "/jitter/";

/// A band-limited pulse train: harmonics of f0 below 3 kHz falling as 1/k, peak about peak.
std::vector<float> PulseTrain(double f0, double dtMs, double seconds, double peak = 10000.0)
{
    const auto n = static_cast<std::size_t>(seconds * 1000.0 / dtMs);
    const auto harmonics = static_cast<int>(3000.0 / f0);
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double phase = 2.0 * std::numbers::pi * f0 * static_cast<double>(i) * dtMs / 1000.0;
        double v = 0.0;
        for (int k = 1; k <= harmonics; ++k)
            v += std::sin(k * phase) / k;
        x[i] = static_cast<float>(std::nearbyint(0.5 * peak * v));
    }
    return x;
}

/// An image of raw samples at dtMs per sample (raw steps equal calibrated units).
TRef<TWaveImg> ImageAt(const std::vector<float>& values, double dtMs)
{
    TRef<TWaveDescriptorC> d = test::Describe(static_cast<std::int32_t>(values.size()), 32768.0, 0.0, dtMs);
    TRef<test::TVectorPipe> pipe = New<test::TVectorPipe>(values, d.Get());
    return TWaveImg::Create(pipe.Get(), nullptr, 0);
}

struct TMeasured {
    bool Ok = false;
    TJitValues Values{};
};

/// One token over 100 .. 900 ms of a fixture, as vk27-cli jitter measures it.
TMeasured MeasureFixture(const std::string& name, bool prediction)
{
    std::ostringstream err;
    int code = 0;
    TRef<TMultiCh> set = OpenCliWave("jitter", kFixtures + name, 1, DefaultWaveReadEnv(), err, code);
    TMeasured measured;
    if (!set)
        return measured;
    IWaveImg* image = set->GetChannel(1)->GetImage();
    const double dt = image->GetSamplePeriod();
    TJitTabulate table;
    measured.Ok = MeasureJitter(image, static_cast<std::int32_t>(100.0 / dt),
                                static_cast<std::int32_t>(900.0 / dt), 0, prediction, table);
    measured.Values = table.Current();
    return measured;
}

double At(const TJitValues& v, EJitMeasure m)
{
    return v[static_cast<std::size_t>(m)];
}

class TrackerTest : public ::testing::TestWithParam<bool> {};

// Designed values as make_jitter_fixtures.py reports them in designs.txt.
TEST_P(TrackerTest, PeriodicTrainHasNoJitterNorShimmer)
{
    const TMeasured m = MeasureFixture("periodic.wav", GetParam());
    ASSERT_TRUE(m.Ok);
    EXPECT_NEAR(At(m.Values, EJitMeasure::F0), 123.4, 0.05);
    EXPECT_LT(At(m.Values, EJitMeasure::PctJit), 0.02);
    EXPECT_LT(At(m.Values, EJitMeasure::PctShm), 0.02);
    EXPECT_GT(At(m.Values, EJitMeasure::Snr), 35.0); // 16-bit rounding is all the noise there is
}

TEST_P(TrackerTest, DesignedJitterIsRecoveredAndRanked)
{
    struct TCase {
        const char* File;
        double Designed;
    };
    const TCase cases[] = {{"jitter_0p5.wav", 0.516}, {"jitter_1p0.wav", 0.989}, {"jitter_2p0.wav", 1.986}};
    double previous = 0.0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const TMeasured m = MeasureFixture(c.File, GetParam());
        ASSERT_TRUE(m.Ok);
        const double jitter = At(m.Values, EJitMeasure::PctJit);
        EXPECT_NEAR(jitter, c.Designed, 0.3 * c.Designed);
        EXPECT_GT(jitter, previous);
        previous = jitter;
        EXPECT_NEAR(At(m.Values, EJitMeasure::F0), 123.4, 0.5);
    }
}

TEST_P(TrackerTest, ShimmerRanksAndStaysApartFromJitter)
{
    const TMeasured low = MeasureFixture("shimmer_2p0.wav", GetParam());
    const TMeasured high = MeasureFixture("shimmer_5p0.wav", GetParam());
    ASSERT_TRUE(low.Ok && high.Ok);
    // The segment-wise amplitude ratio smooths the cycle-wise factors: about 0.6 of them.
    EXPECT_GT(At(low.Values, EJitMeasure::PctShm), 0.5 * 1.945);
    EXPECT_GT(At(high.Values, EJitMeasure::PctShm), 2.0 * At(low.Values, EJitMeasure::PctShm));
    EXPECT_LT(At(high.Values, EJitMeasure::PctShm), 5.303);
    EXPECT_LT(At(high.Values, EJitMeasure::PctJit), 0.1);
}

TEST_P(TrackerTest, SnrWithinThreeDbOfDesignAboveTenDb)
{
    double previous = 0.0;
    for (const int snr : {10, 15, 20, 25, 30, 35}) {
        SCOPED_TRACE(snr);
        const TMeasured m = MeasureFixture("snr_" + std::to_string(snr) + ".wav", GetParam());
        ASSERT_TRUE(m.Ok);
        EXPECT_NEAR(At(m.Values, EJitMeasure::Snr), snr, 3.0);
        EXPECT_GT(At(m.Values, EJitMeasure::Snr), previous);
        previous = At(m.Values, EJitMeasure::Snr);
    }
}

// Two periods of 50 Hz (40 ms) are the least either tracker starts on.
TEST_P(TrackerTest, StretchUnderFortyMsGivesNoResult)
{
    const double dt = 0.0625;
    const std::vector<float> x = PulseTrain(200.0, dt, 0.2);
    TRef<TWaveImg> image = ImageAt(x, dt);
    TJitTabulate table;
    EXPECT_FALSE(MeasureJitter(image.Get(), 0, static_cast<std::int32_t>(39.0 / dt), 0, GetParam(), table));
    EXPECT_TRUE(MeasureJitter(image.Get(), 0, static_cast<std::int32_t>(80.0 / dt), 0, GetParam(), table));
    EXPECT_NEAR(At(table.Current(), EJitMeasure::F0), 200.0, 0.5);
}

// A long stretch slides the buffer many times: the incremental sums must not drift, and the
// shifted indexes must stay inside the buffer (the sanitizer build checks the latter).
TEST_P(TrackerTest, TwelveSecondsAt48kHzStayOnPitch)
{
    const double dt = 1.0 / 48.0;
    const std::vector<float> x = PulseTrain(161.3, dt, 12.0);
    TRef<TWaveImg> image = ImageAt(x, dt);
    TJitTabulate table;
    ASSERT_TRUE(MeasureJitter(image.Get(), 0, static_cast<std::int32_t>(x.size()) - 1, 4, GetParam(), table));
    EXPECT_EQ(table.TokensFinished(), 4);
    for (const TJitValues& v : {table.Minimum(), table.Maximum()}) {
        EXPECT_NEAR(At(v, EJitMeasure::F0), 161.3, 0.05);
        EXPECT_LT(At(v, EJitMeasure::PctJit), 0.02);
        EXPECT_GT(At(v, EJitMeasure::Snr), 35.0);
    }
}

TEST_P(TrackerTest, SilenceOrNoPeakFailsInit)
{
    std::unique_ptr<TCorrTrk> tracker = NewCorrTrk(GetParam());
    const std::vector<std::int16_t> silence(4000, 0);
    EXPECT_FALSE(tracker->Init(silence, kJitLowestF0, kJitHighestF0, 0.0625));
    const std::vector<std::int16_t> some(4000, 100);
    EXPECT_FALSE(tracker->Init(some, kJitLowestF0, kJitHighestF0, std::nan("")));
    EXPECT_FALSE(tracker->Init(some, kJitLowestF0, kJitHighestF0, 0.0));
    TCorrStep step;
    std::int32_t trk = 0, err = 0;
    EXPECT_EQ(tracker->NextStep(step, trk, err), 0);
}

INSTANTIATE_TEST_SUITE_P(Jitter, TrackerTest, ::testing::Values(false, true),
                         [](const auto& row) { return row.param ? "Prediction" : "Correlation"; });

// The first step fills the period buffer from its start: its advance is the whole analysed
// lead-in, so that time runs from the first sample.
TEST(CorrTrk, FirstStepAdvancesFromTheBufferStart)
{
    const double dt = 0.0625;
    const std::vector<float> x = PulseTrain(125.0, dt, 0.25);
    const std::vector<std::int16_t> raw(x.begin(), x.end());
    TCorrTrkC tracker;
    ASSERT_TRUE(tracker.Init(raw, kJitLowestF0, kJitHighestF0, dt));
    TCorrStep step;
    std::int32_t trk = 0, err = 0;
    // P = 128 samples, d = 12: the first segment ends at 2P + d.
    EXPECT_EQ(tracker.NextStep(step, trk, err), 2 * 128 + 12);
    EXPECT_NEAR(step.PeriodMs, 8.0, 0.01);
    EXPECT_EQ(step.PreviousMs, 0.0);
    EXPECT_EQ(tracker.NextStep(step, trk, err), 8); // then 0.5 ms a step
    std::int32_t total = 2 * 128 + 12 + 8, k = 0;
    while ((k = tracker.NextStep(step, trk, err)) > 0)
        total += k;
    // The analysis goes on while a whole step of samples is left.
    EXPECT_LE(total, static_cast<std::int32_t>(raw.size()) - 8);
    EXPECT_GT(total, static_cast<std::int32_t>(raw.size()) - 16);
    EXPECT_NEAR(step.PreviousMs, 8.0, 0.01);
}

TEST(CorrTrk, NoiselessSignalReportsTheSnrCeiling)
{
    // An exact repetition of a 100-sample cycle: the match leaves no residual at all.
    std::vector<std::int16_t> raw(3200);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::int16_t>(i % 100 < 10 ? 8000 - 700 * static_cast<int>(i % 100) : 0);
    TCorrTrkC tracker;
    ASSERT_TRUE(tracker.Init(raw, kJitLowestF0, kJitHighestF0, 0.1));
    TJitTabulate table;
    table.Start(0, 0.0, 320.0);
    TCorrStep step;
    std::int32_t trk = 0, err = 0;
    for (std::int32_t k; (k = tracker.NextStep(step, trk, err)) > 0;) {
        EXPECT_GE(step.NoisePower, 0.0);
        table.Step(0.1 * k, step, trk, err);
    }
    table.Finish();
    EXPECT_EQ(At(table.Current(), EJitMeasure::Snr), kSnrCeilingDb);
    EXPECT_EQ(JitterRow(table.Current()), "100.0\t10.000\t0.000\t0.00\t0.00\t120.0");
}

TEST(JitTabulate, FiveTokensOverOneSecondAreCappedAt100Ms)
{
    TJitTabulate table;
    table.Start(5, 0.0, 1000.0);
    std::int32_t trk = 0, err = 0;
    table.Step(0.5, TCorrStep{8.0, 0.0, 0.0, 1.0, 0.0}, trk, err);
    // The first step with a previous period starts the tokens.
    table.Step(0.5, TCorrStep{8.0, 8.0, 0.0, 1.0, 0.0}, trk, err);
    EXPECT_DOUBLE_EQ(table.TokenStart(), 1.0);
    EXPECT_DOUBLE_EQ(table.TokenLength(), 100.0);
    EXPECT_DOUBLE_EQ(table.TokenGap(), (999.0 - 500.0) / 4.0); // the rest spread over 4 gaps
    EXPECT_DOUBLE_EQ(table.TokenEnd(), 101.0);

    // Two tokens over 50 ms share it evenly, with no gap.
    table.Start(2, 0.0, 50.5);
    table.Step(0.5, TCorrStep{8.0, 8.0, 0.0, 1.0, 0.0}, trk, err);
    EXPECT_DOUBLE_EQ(table.TokenLength(), 25.0);
    EXPECT_DOUBLE_EQ(table.TokenGap(), 0.0);
}

/// Runs steps every 0.5 ms up to endMs: period 8 ms, with the signal and noise powers given per
/// time by powers.
template <class TPowers>
TJitTabulate Tabulate(std::int32_t tokens, double endMs, TPowers powers)
{
    TJitTabulate table;
    table.Start(tokens, 0.0, endMs);
    std::int32_t trk = 0, err = 0;
    double previous = 0.0;
    for (double t = 0.5; t < endMs; t += 0.5) {
        double s = 0.0, n = 0.0, e = 0.0, p = 8.0;
        powers(t, p, e, s, n);
        ++trk;
        table.Step(0.5, TCorrStep{p, previous, n, s, e}, trk, err);
        previous = p;
    }
    table.Finish();
    return table;
}

TEST(JitTabulate, OneTokenRowAndItsClipboardText)
{
    // Period 8 ms throughout, the amplitude 1 % up, noise 1 % of the signal.
    const TJitTabulate table = Tabulate(0, 200.0, [](double, double&, double& e, double& s, double& n) {
        e = 0.01;
        s = 1.0;
        n = 0.01;
    });
    EXPECT_FALSE(table.HasSummary());
    const std::vector<char> block = JitterClipboardBlock(table, "take 1.wav", 12.5, 200.0);
    // trk counts the steps since the token began (the tabulation reset it there).
    const std::string expected = "take 1.wav\r\n"
                                 "Initl\t12.500\tFinal\t200.000\tms\r\n"
                                 "F0\tppd\tjit\t%jit\t%shm\tsnr\ttrk\terr\r\n"
                                 "125.0\t8.000\t0.000\t0.00\t1.00\t20.0\t397\t0\r\n";
    ASSERT_EQ(block.size(), expected.size() + 1);
    EXPECT_EQ(std::string(block.data(), block.size() - 1), expected);
    EXPECT_EQ(block.back(), '\0');
    EXPECT_EQ(JitterLogLines(table, "take 1.wav", 12.5, 200.0),
              std::vector<std::string>{
                  "125.0\t8.000\t0.000\t0.00\t1.00\t20.0\t397\t0\t12.500\t200.000\ttake 1.wav"});
}

TEST(JitTabulate, TokensGiveAvgMinMaxStdRows)
{
    // Two tokens of 100 ms, 99.5 ms apart: 8 ms and SNR 10 dB in the first, 10 ms and 30 dB in
    // the second.
    const TJitTabulate table = Tabulate(2, 300.5, [](double t, double& p, double&, double& s, double& n) {
        s = 1.0;
        n = t < 150.0 ? 0.1 : 0.001;
        p = t < 150.0 ? 8.0 : 10.0;
    });
    ASSERT_TRUE(table.HasSummary());
    EXPECT_EQ(table.TokensFinished(), 2);
    const std::vector<std::string> expected{
        "a.wav",
        "Initl\t0.000\tFinal\t300.500\tms",
        "F0\tppd\tjit\t%jit\t%shm\tsnr\ttrk\terr",
        "112.5\t9.000\t0.000\t0.00\t0.00\t20.0\t\t\tAvg",
        "100.0\t8.000\t0.000\t0.00\t0.00\t10.0\t199\t0\tMin",
        "125.0\t10.000\t0.000\t0.00\t0.00\t30.0\t199\t0\tMax",
        "17.7\t1.414\t0.000\t0.00\t0.00\t14.1\t\t\tStD",
    };
    EXPECT_EQ(JitterClipboardLines(table, "a.wav", 0.0, 300.5), expected);
    const std::vector<std::string> log{
        "112.5\t9.000\t0.000\t0.00\t0.00\t20.0\t\t\tAvg\t0.000\t300.500\ta.wav",
        "100.0\t8.000\t0.000\t0.00\t0.00\t10.0\t199\t0\tMin\t0.000\t300.500\ta.wav",
        "125.0\t10.000\t0.000\t0.00\t0.00\t30.0\t199\t0\tMax\t0.000\t300.500\ta.wav",
        "17.7\t1.414\t0.000\t0.00\t0.00\t14.1\t\t\tStD\t0.000\t300.500\ta.wav",
    };
    EXPECT_EQ(JitterLogLines(table, "a.wav", 0.0, 300.5), log);
}

TEST(JitTabulate, TokenWithoutStepsCountsInTheAverage)
{
    // Three tokens, but the steps end before the third begins: it is finished empty.
    TJitTabulate table;
    table.Start(3, 0.0, 600.0);
    std::int32_t trk = 0, err = 0;
    double previous = 0.0;
    for (double t = 0.5; t < 400.0; t += 0.5) {
        table.Step(0.5, TCorrStep{10.0, previous, 0.0, 1.0, 0.0}, trk, err);
        previous = 10.0;
    }
    table.Finish();
    EXPECT_EQ(table.TokensFinished(), 3);
    EXPECT_NEAR(table.Average()[static_cast<std::size_t>(EJitMeasure::Ppd)], 2.0 * 10.0 / 3.0, 1e-9);
    EXPECT_EQ(table.Minimum()[static_cast<std::size_t>(EJitMeasure::Ppd)],
              10.0); // the empty one adds nothing
}

TEST(JitTabulate, TokenFieldChecks)
{
    struct TCase {
        const char* Text;
        bool Ok;
        std::int32_t Tokens;
        const char* Message;
    };
    const TCase cases[] = {
        {"", true, 0, ""},
        {"  ", true, 0, ""},
        {"0", true, 0, ""},
        {"2", true, 2, ""},
        {" 12 ", true, 12, ""},
        {"1", false, 0, "non-zero value must be 2 or greater"},
        {"-3", false, 0, "non-zero value must be 2 or greater"},
        {"2.5", false, 0, "invalid integer field"},
        {"five", false, 0, "invalid integer field"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        std::int32_t tokens = -99;
        std::string message;
        EXPECT_EQ(ParseTokens(c.Text, tokens, message), c.Ok);
        EXPECT_EQ(message, c.Message);
        if (c.Ok) {
            EXPECT_EQ(tokens, c.Tokens);
        }
    }
}

} // namespace
} // namespace vk27
