// The epoch finder: its predictor against a direct solve, its set-up at the usual rates, what it
// finds in tones, silence and noise, and that hostile rates and ceilings give zero or bounded F0.
#include "timedomain/EpchFind.h"

#include "tests/timedomain/EpochTestSource.h"
#include "timedomain/EpchFindFactory.h"
#include "timedomain/EpochLpc.h"
#include "timedomain/F0Pipes.h"
#include "wave/WaveObj.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace vk27 {
namespace {

struct TEpoch {
    std::int32_t Start, Length;
    double F0;
    std::int32_t SegStart, SegLength;
};

/// Every epoch of a finder over values; the loop is bounded so that a finder that stops
/// advancing fails the test instead of hanging it.
std::vector<TEpoch> FindAll(IEpochFinder& finder, std::vector<float> values, double dtMs,
                            std::int32_t block = 4096)
{
    TRef<TMemorySource> source = New<TMemorySource>(values, dtMs, 20.0, block);
    finder.Connect(source.Get());
    std::vector<TEpoch> epochs;
    const std::size_t limit = values.size() + 10;
    for (std::size_t calls = 0; !finder.AtEnd() && calls < 4 * limit; ++calls) {
        TEpoch e{};
        if (finder.FindNext(&e.Start, &e.Length, &e.F0, &e.SegStart, &e.SegLength))
            epochs.push_back(e);
    }
    EXPECT_TRUE(finder.AtEnd());
    EXPECT_LE(epochs.size(), limit);
    return epochs;
}

// --- the predictor

/// The same regularised system summed directly and solved by a plain Cholesky factorisation.
std::vector<double> CholeskySolve(const double* x, int n, int p, double dtMs)
{
    std::vector<double> nu(p + 1);
    double r0 = 0.0;
    for (int i = 0; i < n; ++i)
        r0 += x[i] * x[i];
    EpochNoiseTerm(r0, dtMs, p, nu.data());
    const auto phi = [&](int i, int k) {
        double sum = nu[std::abs(i - k)];
        for (int m = 0; m < n; ++m)
            sum += x[m - i] * x[m - k];
        return sum;
    };
    std::vector<std::vector<double>> l(p, std::vector<double>(p));
    std::vector<double> y(p), coefs(p + 1);
    for (int c = 0; c < p; ++c) {
        double d = phi(c + 1, c + 1);
        for (int j = 0; j < c; ++j)
            d -= l[c][j] * l[c][j];
        l[c][c] = std::sqrt(d);
        for (int r = c + 1; r < p; ++r) {
            double v = phi(r + 1, c + 1);
            for (int j = 0; j < c; ++j)
                v -= l[r][j] * l[c][j];
            l[r][c] = v / l[c][c];
        }
        double v = -phi(c + 1, 0);
        for (int j = 0; j < c; ++j)
            v -= l[c][j] * y[j];
        y[c] = v / l[c][c];
    }
    coefs[0] = 1.0;
    for (int c = p - 1; c >= 0; --c) {
        double v = y[c];
        for (int r = c + 1; r < p; ++r)
            v -= l[r][c] * coefs[r + 1];
        coefs[c + 1] = v / l[c][c];
    }
    return coefs;
}

TEST(EpochPredictor, SchurEqualsACholeskySolveOfTheSameSystem)
{
    std::mt19937 random(27);
    std::normal_distribution<double> normal;
    TEpochLpcWork work;
    for (int p : {1, 2, 3, 5, 8, 12, 16, 20, 24, 28, 32}) {
        for (double dtMs : {0.125, 0.1, 1.0 / 12.0, 0.25}) {
            SCOPED_TRACE("order " + std::to_string(p) + " dt " + std::to_string(dtMs));
            const int n = 3 * p + 40;
            std::vector<double> x(p + n);
            for (double& v : x)
                v = normal(random);
            std::vector<double> ours(p + 1);
            EXPECT_EQ(SolveEpochPredictor(x.data() + p, n, p, dtMs, ours.data(), work), p);
            const std::vector<double> direct = CholeskySolve(x.data() + p, n, p, dtMs);
            for (int k = 0; k <= p; ++k)
                EXPECT_NEAR(ours[k], direct[k], 1e-9 * (1.0 + std::fabs(direct[k]))) << "a_" << k;
        }
    }
}

TEST(EpochPredictor, NoiseBandsPastNyquistAreLeftOut)
{
    std::vector<double> nu(9), full(9);
    // 4 kHz analysis rate: both bands lie past 2 kHz, only the white 1 % stays.
    EpochNoiseTerm(100.0, 0.25, 8, nu.data());
    EXPECT_DOUBLE_EQ(nu[0], 1.0);
    for (int k = 1; k <= 8; ++k)
        EXPECT_DOUBLE_EQ(nu[k], 0.0);
    // 8 kHz: both bands are inside; the full expression applies.
    EpochNoiseTerm(100.0, 0.125, 8, nu.data());
    EXPECT_NEAR(nu[0], 1.0 + 10.0 * 0.5 + 90.0 * 0.25, 1e-12);
    EXPECT_NEAR(nu[1],
                -10.0 * std::sin(std::numbers::pi / 2) / std::numbers::pi -
                    90.0 * std::sin(0.75 * std::numbers::pi) / std::numbers::pi,
                1e-12);
    // 6 kHz: the 3 kHz band sits on Nyquist, where it contributes nothing either way.
    EpochNoiseTerm(100.0, 1.0 / 6.0, 8, nu.data());
    EXPECT_NEAR(nu[0], 1.0 + 10.0 * (1.0 - 4.0 / 6.0), 1e-12);
    EXPECT_NEAR(nu[2], -10.0 * std::sin(8.0 * std::numbers::pi / 6.0) / (2 * std::numbers::pi), 1e-12);

    // At 5 kHz the full term makes the system indefinite; left out, the solve stays finite.
    std::mt19937 random(5);
    std::normal_distribution<double> normal;
    std::vector<double> x(10 + 100), coefs(11);
    for (double& v : x)
        v = normal(random);
    TEpochLpcWork work;
    EXPECT_EQ(SolveEpochPredictor(x.data() + 10, 100, 10, 0.2, coefs.data(), work), 10);
    for (double c : coefs)
        EXPECT_TRUE(std::isfinite(c));
}

TEST(EpochPredictor, SilenceStopsAtOnce)
{
    std::vector<double> x(8 + 50, 0.0), coefs(9, 7.0);
    TEpochLpcWork work;
    EXPECT_EQ(SolveEpochPredictor(x.data() + 8, 50, 8, 0.125, coefs.data(), work), 0);
    EXPECT_EQ(coefs[0], 1.0);
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(coefs[k], 0.0);
}

// --- set-up

struct TSetupCase {
    const char* Name;
    double RateHz;
    TEpochSetup Expected; // hand-computed for the ceiling 2000 Hz (F0Top 1900, floor 40)
};

// Decimation, T, MinLag, MaxLag, RefLen, CoefCount, FrameLen, Hop, Skip.
const TSetupCase kSetupCases[] = {
    {"r8k", 8000, {1, 0.125, 2, 200, 40, 13, 264, 64, 2}},
    {"r10k", 10000, {1, 0.1, 3, 250, 50, 15, 330, 80, 2}},
    {"r16k", 16000, {2, 0.125, 2, 200, 40, 13, 264, 64, 3}},
    {"r44k1", 44100, {4, 4000.0 / 44100.0, 3, 276, 55, 16, 364, 88, 9}},
    {"r48k", 48000, {4, 1.0 / 12.0, 3, 300, 60, 17, 396, 96, 10}},
    {"r96k", 96000, {4, 1.0 / 24.0, 6, 600, 120, 29, 792, 192, 20}},
};

class EpochSetupTest : public testing::TestWithParam<TSetupCase> {};

TEST_P(EpochSetupTest, MatchesTheRules)
{
    const TSetupCase& c = GetParam();
    TRef<TEpochACF> finder = New<TEpochACF>(2000.0);
    TRef<TMemorySource> source = New<TMemorySource>(std::vector<float>(100), 1000.0 / c.RateHz);
    finder->Connect(source.Get());
    const TEpochSetup& s = finder->Setup();
    EXPECT_EQ(s.Decimation, c.Expected.Decimation);
    EXPECT_NEAR(s.DtMs, c.Expected.DtMs, 1e-12);
    EXPECT_EQ(s.MinLag, c.Expected.MinLag);
    EXPECT_EQ(s.MaxLag, c.Expected.MaxLag);
    EXPECT_EQ(s.RefLen, c.Expected.RefLen);
    EXPECT_EQ(s.CoefCount, c.Expected.CoefCount);
    EXPECT_EQ(s.FrameLen, c.Expected.FrameLen);
    EXPECT_EQ(s.Hop, c.Expected.Hop);
    EXPECT_EQ(s.Skip, c.Expected.Skip);
    EXPECT_DOUBLE_EQ(s.LevelFloor, 24.0 - 6.0 * 15);
    EXPECT_DOUBLE_EQ(s.Scale, 0.2);
    EXPECT_TRUE(s.Valid);

    TRef<IWaveDescriptorC> d;
    finder->GetDescriptor(d.Out());
    char units[8], name[8];
    d->GetUnits(units, sizeof units);
    d->GetChannelName(name, sizeof name);
    double range = 0, offset = 0, dt = 0;
    d->GetRange(&range);
    d->GetOffset(&offset);
    d->GetSamplePeriod(&dt);
    EXPECT_STREQ(units, "Hz");
    EXPECT_STREQ(name, "F0");
    EXPECT_EQ(range, 2000.0);
    EXPECT_EQ(offset, -1000.0);
    EXPECT_EQ(d->GetLog2Range(), 16);
    EXPECT_NEAR(dt, c.Expected.DtMs, 1e-12);
    EXPECT_EQ(d->GetCount(), 100 / c.Expected.Decimation);
}

INSTANTIATE_TEST_SUITE_P(Rates, EpochSetupTest, testing::ValuesIn(kSetupCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(EpochParameters, RefMsIsKeptInRangeAndNonPositiveValuesAreIgnored)
{
    TRef<TEpochACF> finder = New<TEpochACF>(500.0);
    const double low[] = {0.0, -1.0, 0.0, 0.0, 0.0, 1.0};
    finder->SetParameters(low, 6);
    EXPECT_EQ(finder->GetRefMs(), 2.0);
    EXPECT_EQ(finder->GetZcrCeiling(), 4200.0);
    const double high[] = {5000.0, 0, 0, 0, 0, 20.0};
    finder->SetParameters(high, 6);
    EXPECT_EQ(finder->GetRefMs(), 16.0);
    EXPECT_EQ(finder->GetExtraMs(), 16.0);
    EXPECT_EQ(finder->GetZcrCeiling(), 5000.0);
}

// --- what it finds

TEST(EpochFinder, SilenceGivesNoF0AndSegmentsFollowTheFrames)
{
    TRef<TEpochACF> finder = New<TEpochACF>(500.0);
    const std::vector<TEpoch> epochs = FindAll(*finder, std::vector<float>(10000, 0.0f), 0.1);
    ASSERT_FALSE(epochs.empty());
    std::int32_t segEnd = 0;
    for (const TEpoch& e : epochs) {
        EXPECT_EQ(e.F0, 0.0);
        EXPECT_EQ(e.Length, 0);
        EXPECT_EQ(e.SegStart, segEnd); // each gap segment begins where the last one ended
        segEnd = e.SegStart + e.SegLength;
    }
    // Unvoiced frames move by a quarter of the first hop (80 / 4 at 10 kHz).
    EXPECT_EQ(epochs[2].SegStart + epochs[2].SegLength - epochs[1].SegStart - epochs[1].SegLength, 20);
}

struct TToneCase {
    const char* Name;
    double RateHz;
    double F0Hz;
};

// Periods longer than the hop (100 Hz at 10 kHz: 100 samples against at most 80), a fractional
// period after decimation by 4 (73.5 samples), one close to the hop (36.4 against 36), a low tone
// whose smoother starts up slowly, and one shorter than the hop.
const TToneCase kToneCases[] = {
    {"f100_at_10k", 10000, 100}, {"f150_at_44k1", 44100, 150}, {"f220_at_16k", 16000, 220},
    {"f60_at_10k", 10000, 60},   {"f400_at_16k", 16000, 400},
};

class EpochToneTest : public testing::TestWithParam<TToneCase> {};

TEST_P(EpochToneTest, SineGivesItsOwnF0)
{
    const TToneCase& c = GetParam();
    TRef<TEpochACF> finder = New<TEpochACF>(500.0);
    const std::vector<TEpoch> epochs = FindAll(*finder, Sine(c.RateHz, c.F0Hz, 1.0, 5.0), 1000.0 / c.RateHz);
    int voiced = 0;
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        if (epochs[i].F0 == 0.0 || ++voiced == 1) // the first comes from the search
            continue;
        // The parabola and what is left of the smoother's start-up keep a tone within 0.2 Hz;
        // a peak of the correlation divided by one block's energy alone lies 2 to 3 Hz off.
        EXPECT_NEAR(epochs[i].F0, c.F0Hz, 0.3) << "epoch " << i;
    }
    EXPECT_GT(voiced, 0.8 * c.F0Hz); // about one epoch per period once tracking has started
}

INSTANTIATE_TEST_SUITE_P(Tones, EpochToneTest, testing::ValuesIn(kToneCases),
                         [](const auto& row) { return std::string(row.param.Name); });

struct TPulseCase {
    const char* Name;
    double RateHz;
    double F0Hz;
    std::int32_t Decimation;
    bool Forced = false; ///< given by SetDecimation instead of the automatic choice
};

const TPulseCase kPulseCases[] = {
    {"f100_at_10k", 10000, 100, 1},
    {"f125_at_16k", 16000, 125, 2},
    {"f123_at_44k1", 44100, 123, 4},
    {"f220_at_48k", 48000, 220, 4},
    {"f125_at_16k_decimated_by_4", 16000, 125, 4, true},
    {"f123_at_44k1_decimated_by_2", 44100, 123, 2, true},
};

class EpochPulseTest : public testing::TestWithParam<TPulseCase> {};

TEST_P(EpochPulseTest, EpochsJoinAndGiveThePulseRate)
{
    const TPulseCase& c = GetParam();
    TRef<TEpochACF> finder = New<TEpochACF>(500.0);
    if (c.Forced)
        finder->SetDecimation(c.Decimation);
    const std::vector<TEpoch> epochs =
        FindAll(*finder, Pulses(c.RateHz, c.F0Hz, 1.0, 5.0), 1000.0 / c.RateHz, 1500);
    EXPECT_EQ(finder->Setup().Decimation, c.Decimation);
    // A period is a whole number of analysis samples, so single epochs may be one sample off.
    const double periodSamples = c.RateHz / c.Decimation / c.F0Hz;
    const double tolerance = c.F0Hz / (periodSamples - 1.0) + 0.05;
    int voiced = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        const TEpoch& e = epochs[i];
        EXPECT_EQ(e.Start % c.Decimation, 0);
        EXPECT_EQ(e.Length % c.Decimation, 0);
        if (e.F0 == 0.0)
            continue;
        ++voiced;
        sum += e.F0;
        EXPECT_NEAR(e.F0, c.F0Hz, tolerance) << "epoch " << i;
        if (i > 0 && epochs[i - 1].F0 > 0.0) {
            // Tracked epochs join end to end and last one period.
            EXPECT_EQ(e.Start, epochs[i - 1].Start + epochs[i - 1].Length) << "epoch " << i;
            EXPECT_NEAR(e.Length, c.RateHz / c.F0Hz, 1.5 * c.Decimation) << "epoch " << i;
        }
    }
    const int periods = static_cast<int>(c.F0Hz);
    EXPECT_GT(voiced, periods * 9 / 10);
    EXPECT_LE(voiced, periods);
    EXPECT_NEAR(sum / voiced, c.F0Hz, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Rates, EpochPulseTest, testing::ValuesIn(kPulseCases),
                         [](const auto& row) { return std::string(row.param.Name); });

/// Records what the finder shows of each frame and the marks it hands over.
class TRecordingPlot final : public TTracePlot, public EEpochMarks {
public:
    void ShowSignal(const float*, std::int32_t last, std::int32_t frameStart, double dtMs) override
    {
        Frames.push_back(frameStart);
        Last = last;
        DtMs = dtMs;
    }
    void ShowResidual(const float* e, std::int32_t last, std::int32_t epoch, std::int32_t, std::int32_t,
                      std::int32_t, double) override
    {
        ++Residuals;
        EXPECT_EQ(last, Last);
        EXPECT_TRUE(std::isfinite(e[0]) && std::isfinite(e[last]));
        EXPECT_LE(epoch, last);
    }
    void ShowCorrelation(const double* g, std::int32_t count, std::int32_t lag, double dtMs,
                         double firstLagMs, std::int32_t count2, const double* q) override
    {
        Lags.push_back(lag);
        EXPECT_EQ(count, count2);
        EXPECT_GT(count, 0);
        EXPECT_TRUE(std::isfinite(g[count - 1]) && q[count - 1] > 0.0);
        FirstLagMs = firstLagMs;
        EXPECT_EQ(dtMs, DtMs);
    }
    void MarksReady(const double* timesMs, std::int32_t count) override
    {
        ++Handed;
        Marks.assign(timesMs, timesMs + count);
    }

    std::vector<std::int32_t> Frames;
    std::vector<std::int32_t> Lags;
    std::vector<double> Marks;
    std::int32_t Last = 0;
    double DtMs = 0.0;
    double FirstLagMs = 0.0;
    int Residuals = 0;
    int Handed = 0;
};

TEST(EpochFinder, TracePlotSeesEveryFrameAndMarksComeOnceAtTheEnd)
{
    TRef<TEpochACF> finder = New<TEpochACF>(500.0);
    TRecordingPlot plot;
    finder->SetTracePlot(&plot);
    finder->SetMarkLink(&plot);
    const std::vector<TEpoch> epochs = FindAll(*finder, Pulses(16000, 125, 1.0, 5.0), 1000.0 / 16000.0);
    const TEpochSetup& set = finder->Setup();
    // One signal per analysed frame, at the frame's input sample, which only moves on.
    ASSERT_EQ(plot.Frames.size(), epochs.size());
    EXPECT_EQ(plot.Last, set.FrameLen - 1);
    EXPECT_EQ(plot.DtMs, set.DtMs);
    for (std::size_t i = 1; i < plot.Frames.size(); ++i)
        EXPECT_GT(plot.Frames[i], plot.Frames[i - 1]);
    // Pulses are voiced throughout: a residual for every frame, a correlation for every frame
    // that reached one, and the chosen lag is the period (64 analysis samples at 8 kHz).
    EXPECT_EQ(plot.Residuals, static_cast<int>(epochs.size()));
    ASSERT_GT(plot.Lags.size(), 100u);
    EXPECT_DOUBLE_EQ(plot.FirstLagMs, set.MinLag * set.DtMs);
    int atPeriod = 0;
    for (const std::int32_t lag : plot.Lags)
        atPeriod += std::abs(lag - 64) <= 1 ? 1 : 0;
    EXPECT_GT(atPeriod, 0.9 * static_cast<double>(plot.Lags.size()));
    // The marks: one per frame with a correlation, at the frame's time, handed over once.
    EXPECT_EQ(plot.Handed, 1);
    ASSERT_EQ(plot.Marks.size(), plot.Lags.size());
    for (std::size_t i = 1; i < plot.Marks.size(); ++i)
        EXPECT_GT(plot.Marks[i], plot.Marks[i - 1]);
    EXPECT_LT(plot.Marks.back(), 1000.0);
}

TEST(EpochFinder, SilenceShowsSignalsOnlyAndHandsOverNoMarks)
{
    TRef<TEpochACF> finder = New<TEpochACF>(500.0);
    TRecordingPlot plot;
    finder->SetTracePlot(&plot);
    finder->SetMarkLink(&plot);
    const std::vector<TEpoch> epochs = FindAll(*finder, std::vector<float>(8000, 0.0f), 0.1);
    EXPECT_EQ(plot.Frames.size(), epochs.size());
    EXPECT_EQ(plot.Residuals, 0);
    EXPECT_TRUE(plot.Lags.empty());
    EXPECT_EQ(plot.Handed, 1);
    EXPECT_TRUE(plot.Marks.empty());
}

TEST(EpochFinder, At44kHzEpochsComeInMultiplesOf4)
{
    TRef<TEpochACF> finder = New<TEpochACF>(500.0);
    const std::vector<TEpoch> epochs = FindAll(*finder, Sine(44100, 150, 0.5, 5.0), 1000.0 / 44100.0, 1000);
    int voiced = 0;
    for (const TEpoch& e : epochs) {
        EXPECT_EQ(e.Start % 4, 0);
        EXPECT_EQ(e.Length % 4, 0);
        voiced += e.F0 > 0.0 ? 1 : 0;
    }
    EXPECT_GT(voiced, 50);
}

TEST(EpochFinder, LoudNoiseIsUnvoiced)
{
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 5.0f);
    std::vector<float> noise(20000);
    for (float& v : noise)
        v = normal(random);
    TRef<TEpochACF> finder = New<TEpochACF>(500.0);
    // At 48 kHz white noise crosses zero at some 12 kHz, far above the 4.2 kHz ceiling.
    for (const TEpoch& e : FindAll(*finder, noise, 1000.0 / 48000.0))
        EXPECT_EQ(e.F0, 0.0);
}

TEST(EpochF0, ChannelLengthIsTheSourceLengthDivTheDecimation)
{
    TRef<TEpochACF> finder = New<TEpochACF>(500.0);
    TRef<TEpochF0> pipe = New<TEpochF0>(finder.Get());
    std::vector<float> values = Pulses(16000, 125, 0.5, 5.0);
    values.resize(8001);
    TRef<TMemorySource> source = New<TMemorySource>(values, 1000.0 / 16000.0);
    pipe->Connect(source.Get(), 0);
    TRef<TWaveObj> wave = New<TWaveObj>();
    wave->SetSource(pipe.Get(), 0, true);
    IWaveImg* image = wave->GetImage();
    EXPECT_EQ(image->GetCount(), 4000);
    // The image asks in steps; the pipe has more while the finder has its source.
    for (int i = 0; i < 100 && !finder->AtEnd(); ++i)
        image->Fill(4000);
    EXPECT_TRUE(finder->AtEnd());
    // The last partial frame gives no epochs: the trace stops short of the end.
    EXPECT_LT(image->GetFilled(), 4000);
    EXPECT_GT(image->GetFilled(), 3000);
    EXPECT_NEAR(image->GetSamplePeriod(), 0.125, 1e-12);
    int voiced = 0;
    for (std::int32_t i = 0; i < image->GetFilled(); ++i) {
        const float v = image->GetValue(i);
        if (v != 0.0f) {
            ++voiced;
            EXPECT_NEAR(v, 125.0, 2.1) << i; // one analysis sample of a 64-sample period
        }
    }
    EXPECT_GT(voiced, 2500);
}

// --- hostile set-ups

struct THostileCase {
    const char* Name;
    double RateHz;
    double CeilingHz;
    bool Valid;
};

const THostileCase kHostileCases[] = {
    {"rate_1Hz", 1.0, 500.0, false},         // MinLag rounds to 0
    {"rate_4kHz", 4000.0, 500.0, true},      // valid, but both noise bands lie past Nyquist
    {"rate_384kHz", 384000.0, 500.0, false}, // frame bound below the longest period
    {"ceiling_10Hz", 10000.0, 10.0, false},  // shortest period above the longest
    {"ceiling_0", 10000.0, 0.0, false},
    {"rate_3kHz", 3000.0, 2000.0, true}, // valid, the shortest period one sample
};

class EpochHostileTest : public testing::TestWithParam<THostileCase> {};

TEST_P(EpochHostileTest, GivesZeroOrBoundedF0AndEnds)
{
    const THostileCase& c = GetParam();
    TRef<TEpochACF> finder = New<TEpochACF>(c.CeilingHz);
    // A pulse train: every fifth of a second at the slow rates, 100 Hz at the others.
    const double rate = c.RateHz;
    const std::size_t count = static_cast<std::size_t>(std::max(rate * 0.5, 40.0));
    std::vector<float> values(count);
    const std::size_t period = std::max<std::size_t>(static_cast<std::size_t>(rate / 100.0), 2);
    for (std::size_t i = 0; i < count; i += period)
        values[i] = 5.0f;
    const std::vector<TEpoch> epochs = FindAll(*finder, values, 1000.0 / rate, 997);
    EXPECT_EQ(finder->Setup().Valid, c.Valid);
    const std::int32_t out = static_cast<std::int32_t>(count) / finder->Setup().Decimation;
    for (const TEpoch& e : epochs) {
        EXPECT_TRUE(std::isfinite(e.F0));
        EXPECT_GE(e.F0, 0.0);
        EXPECT_LE(e.F0, std::max(c.CeilingHz, 0.0));
        EXPECT_GE(e.Start, 0);
        EXPECT_GE(e.Length, 0);
        EXPECT_LE(e.SegStart + e.SegLength, out);
    }
    if (!finder->Setup().Valid) {
        ASSERT_EQ(epochs.size(), 1u); // at once: one unvoiced segment over the whole channel
        EXPECT_EQ(epochs[0].F0, 0.0);
        EXPECT_EQ(epochs[0].SegStart, 0);
        EXPECT_EQ(epochs[0].SegLength, out);
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, EpochHostileTest, testing::ValuesIn(kHostileCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// --- external finders

/// A finder that reports what a faulty module might: negative lengths, starts that go back or
/// past the input, segments past the channel, NaN.
class THostileFinder : public IEpochFinder {
public:
    void GetDescriptor(IWaveDescriptorC** descriptor) override
    {
        TWaveDescriptorC* d = New<TWaveDescriptorC>();
        d->SetCount(1 << 30);
        d->SetSamplePeriod(-1.0);
        d->AddRef();
        *descriptor = d;
    }
    void Connect(IWaveSourceC* source) override { Connected = source != nullptr; }
    bool FindNext(std::int32_t* start, std::int32_t* length, double* f0, std::int32_t* segStart,
                  std::int32_t* segLength) override
    {
        static const TEpoch kOut[] = {{500, 100, 100.0, 0, 100},
                                      {200, -50, NAN, -10, 5},
                                      {5000, 100, -3.0, 900, 1 << 30},
                                      {INT32_MAX, INT32_MAX, INFINITY, INT32_MAX, 7}};
        if (Next >= 4)
            return false;
        const TEpoch& e = kOut[Next++];
        *start = e.Start;
        *length = e.Length;
        *f0 = e.F0;
        *segStart = e.SegStart;
        *segLength = e.SegLength;
        return true;
    }
    bool AtEnd() override { return Next >= 4; }

    bool Connected = false;
    int Next = 0;
};

class TFakeLoader : public IEpochFinderLoader {
public:
    IEpochFinder* CreateExternal() override
    {
        ++Calls;
        if (Finder == nullptr)
            return nullptr;
        Finder->AddRef();
        return Finder;
    }
    IEpochFinder* Finder = nullptr;
    int Calls = 0;
};

TEST(ExternalEpochFinder, OutputIsClampedBeforeItSizesAnything)
{
    TRef<THostileFinder> inner = New<THostileFinder>();
    TFakeLoader loader;
    loader.Finder = inner.Get();
    TRef<IEpochFinder> finder = CreateEpochFinder(500.0, &loader);
    TRef<TMemorySource> source = New<TMemorySource>(std::vector<float>(1000), 0.1);
    finder->Connect(source.Get());
    EXPECT_TRUE(inner->Connected);
    TRef<IWaveDescriptorC> d;
    finder->GetDescriptor(d.Out());
    EXPECT_EQ(d->GetCount(), 1000);
    double dt = 0;
    d->GetSamplePeriod(&dt);
    EXPECT_EQ(dt, 0.1);
    const TEpoch expected[] = {
        {500, 100, 100.0, 0, 100}, {500, 0, 0.0, 0, 5}, {1000, 0, 0.0, 900, 100}, {1000, 0, 0.0, 1000, 0}};
    for (const TEpoch& x : expected) {
        TEpoch e{};
        ASSERT_TRUE(finder->FindNext(&e.Start, &e.Length, &e.F0, &e.SegStart, &e.SegLength));
        EXPECT_EQ(e.Start, x.Start);
        EXPECT_EQ(e.Length, x.Length);
        EXPECT_EQ(e.F0, x.F0);
        EXPECT_EQ(e.SegStart, x.SegStart);
        EXPECT_EQ(e.SegLength, x.SegLength);
    }
    EXPECT_TRUE(finder->AtEnd());
}

TEST(ExternalEpochFinder, AbsentComponentGivesTheBuiltInFinder)
{
    TFakeLoader loader;
    TRef<IEpochFinder> finder = CreateEpochFinder(500.0, &loader);
    EXPECT_EQ(loader.Calls, 1);
    ASSERT_TRUE(finder);
    EXPECT_NE(dynamic_cast<TEpochACF*>(finder.Get()), nullptr);
    EXPECT_NE(dynamic_cast<TEpochACF*>(CreateEpochFinder(500.0, nullptr).Get()), nullptr);
}

} // namespace
} // namespace vk27
