// The spectrogram engine: derived settings, frames and their spectra on the row grid against the
// exact transform, phase alignment, the column schedule, the grey map, and frames that must wait.
#include "spectral/TFSpec.h"

#include "tests/wave/WaveTestUtil.h"
#include "wave/WaveImg.h"
#include "wave/WavePipe.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace vk27 {
namespace {

using test::Describe;
using test::TVectorPipe;

constexpr double k44k1Ms = 1000.0 / 44100.0;

/// An image of values with range 1 (full scale +-1) and the given sample period.
TRef<TWaveImg> ImageOf(const std::vector<float>& values, double periodMs)
{
    TRef<TWaveDescriptorC> d = Describe(static_cast<std::int32_t>(values.size()), 1.0, 0.0, periodMs);
    TRef<TVectorPipe> pipe = New<TVectorPipe>(values, d.Get());
    return TWaveImg::Create(pipe.Get(), nullptr, 0);
}

std::vector<float> Tone(std::size_t count, double cyclesPerSample, double amplitude, double phase = 0.0)
{
    std::vector<float> x(count);
    for (std::size_t n = 0; n < count; ++n)
        x[n] = static_cast<float>(amplitude * std::cos(2.0 * std::numbers::pi * cyclesPerSample * n + phase));
    return x;
}

/// A voiced-like sound: harmonics of f0 falling 6 dB an octave, with a little noise.
std::vector<float> Voiced(std::size_t count, double f0Hz, double periodMs)
{
    std::vector<float> x(count, 0.0f);
    const double fs = 1000.0 / periodMs;
    std::uint32_t seed = 12345;
    for (std::size_t n = 0; n < count; ++n) {
        double v = 0.0;
        for (int k = 1; k * f0Hz < fs / 2; ++k)
            v += 0.1 / k * std::sin(2.0 * std::numbers::pi * k * f0Hz * n / fs + 0.7 * k * k);
        seed = seed * 1664525u + 1013904223u;
        v += 0.002 * ((seed >> 8) / 16777216.0 - 0.5);
        x[n] = static_cast<float>(v);
    }
    return x;
}

// ---- derived settings ----

struct TParamCase {
    const char* Name;
    TSpecSettings Settings;
    std::int32_t HalfLen;
    int FrameExp;
    int ScheduleExp;
    std::int32_t RowCount;
    double RowsPerKHz;
    std::int32_t AverageCount;
    double LastWeight;
    std::int32_t Hop;
};

const TParamCase kParamCases[] = {
    // 10 kHz, defaults: c = round(1000 / 30) = 33, the window fits 256 points.
    {"default_10k", {300.0, 0.1, 10, 512, 10.0}, 33, 8, 8, 512, 102.4, 1, 10.0 / 33, 1},
    // 44.1 kHz: c = 147, 2c + 1 = 295 points: the transform is 512, not the 256 that would fold it.
    {"default_44k1", {300.0, k44k1Ms, 10, 512, 10.0}, 147, 9, 8, 512, 1024 * k44k1Ms, 1, 10.0 / 147, 1},
    {"default_48k", {300.0, 1.0 / 48.0, 10, 512, 10.0}, 160, 9, 8, 512, 1024 / 48.0, 1, 10.0 / 160, 1},
    // 16 kHz, 45 Hz: c = 356; 2 * 2^(F+1) >= 3c at F = 10, which also holds 713 points.
    {"narrow_16k_hop2", {45.0, 0.0625, 10, 300, 100.0}, 356, 10, 10, 300, 64.0, 1, 100.0 / 356, 2},
    {"narrow_16k_hop4", {45.0, 0.0625, 12, 2000, 50.0}, 356, 10, 10, 1024, 256.0, 1, 50.0 / 356, 4},
    // F = 9 limits the hop to 2: c = 200 at 16 kHz, 80 Hz; 200 div 20 = 10.
    {"hop_limited_f9", {80.0, 0.0625, 10, 512, 20.0}, 200, 9, 9, 512, 64.0, 1, 20.0 / 200, 2},
    {"wide_band_c1", {100000.0, 0.1, 10, 512, 1.0}, 1, 8, 8, 512, 102.4, 1, 1.0, 1},
    // round(S) = 0 keeps the first hop of 4, which becomes 2.
    {"narrow_band_c1023", {1.0, 0.1, 10, 512, 0.4}, 1023, 11, 10, 512, 102.4, 1, 0.4 / 1023, 2},
    {"average_limited", {300.0, 0.1, 10, 512, 20000.0}, 33, 8, 8, 512, 102.4, 10, 1.0, 1},
    {"average_three", {300.0, 0.1, 10, 512, 100.0}, 33, 8, 8, 512, 102.4, 3, -2.0 + 100.0 / 33, 1},
    // E = 8 at 44.1 kHz: the rows are every second bin of the 512-point transform.
    {"e8_44k1", {300.0, k44k1Ms, 8, 512, 10.0}, 147, 9, 8, 128, 256 * k44k1Ms, 1, 10.0 / 147, 1},
    {"e12_rows_limited", {300.0, 0.1, 12, 4000, 10.0}, 33, 8, 8, 1024, 409.6, 1, 10.0 / 33, 1},
    {"no_height_no_rows", {300.0, 0.1, 10, 0, 10.0}, 33, 8, 8, 0, 102.4, 1, 10.0 / 33, 1},
};

class DeriveParamsTest : public testing::TestWithParam<TParamCase> {};

TEST_P(DeriveParamsTest, GivesTheTableValues)
{
    const TParamCase& c = GetParam();
    const std::optional<TSpecParams> p = DeriveSpecParams(c.Settings);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->HalfLen, c.HalfLen);
    EXPECT_EQ(p->FrameExp, c.FrameExp);
    EXPECT_GE(std::int32_t{1} << p->FrameExp, std::min(2 * p->HalfLen + 1, 2048));
    EXPECT_EQ(p->ScheduleExp, c.ScheduleExp);
    EXPECT_EQ(p->RowCount, c.RowCount);
    EXPECT_NEAR(p->RowsPerKHz, c.RowsPerKHz, 1e-9);
    EXPECT_EQ(p->AverageCount, c.AverageCount);
    EXPECT_NEAR(p->LastWeight, c.LastWeight, 1e-12);
    EXPECT_EQ(p->Hop, c.Hop);
}

INSTANTIATE_TEST_SUITE_P(Spec, DeriveParamsTest, testing::ValuesIn(kParamCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(DeriveParamsTest, RefusesSettingsItCannotUse)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TSpecSettings bad[] = {
        {0.0, 0.1, 10, 512, 1.0},  {-300.0, 0.1, 10, 512, 1.0}, {nan, 0.1, 10, 512, 1.0},
        {inf, 0.1, 10, 512, 1.0},  {300.0, 0.0, 10, 512, 1.0},  {300.0, nan, 10, 512, 1.0},
        {300.0, 0.1, 7, 512, 1.0}, {300.0, 0.1, 13, 512, 1.0},  {300.0, 0.1, 10, 512, nan},
    };
    for (const TSpecSettings& s : bad) {
        SCOPED_TRACE(testing::Message()
                     << s.BandwidthHz << " Hz, " << s.SamplePeriodMs << " ms, E " << s.DisplayExp);
        EXPECT_FALSE(DeriveSpecParams(s).has_value());
    }
}

// ---- frame spectra against the exact transform ----

/// |2 * sum_k (x[t+k] - alpha x[t+k-1]) w[k] e^(-2 pi i r k / D)|^2 in double.
double ExactPower(const std::vector<float>& x, const std::vector<float>& w, std::int32_t c, std::int32_t t,
                  float alpha, double rowCyclesPerSample)
{
    auto at = [&](std::int64_t n) { return n >= 0 && n < static_cast<std::int64_t>(x.size()) ? x[n] : 0.0f; };
    std::complex<double> sum = 0.0;
    for (std::int32_t k = -c; k <= c; ++k) {
        const double v = (at(t + k) - alpha * at(t + k - 1)) * static_cast<double>(w[k + c]);
        sum += v * std::polar(1.0, -2.0 * std::numbers::pi * rowCyclesPerSample * k);
    }
    return 4.0 * std::norm(sum);
}

struct TErrors {
    double P95Db = 0.0;
    double MaxDb = 0.0;
};

/// Level errors of the rows that the grey map shows (between floor and top) of several frames.
TErrors RowErrors(double periodMs, int frameExp)
{
    TSpecSettings settings{300.0, periodMs, 10, 512, 10.0};
    const TSpecParams p = *DeriveSpecParams(settings);
    const std::vector<float> x = Voiced(20000, 130.0, periodMs);
    TRef<TWaveImg> image = ImageOf(x, periodMs);
    // The image holds 16-bit values: compare with what it holds.
    std::vector<float> held(x.size());
    image->Fill(static_cast<std::int32_t>(x.size()));
    image->ReadValues(held.data(), 0, static_cast<std::int32_t>(x.size()));
    TTFSpec spec;
    EXPECT_TRUE(spec.SetWindow(p.HalfLen, 1.0, -72.0));
    const std::vector<float> w(spec.WindowValues().begin(), spec.WindowValues().end());
    std::vector<double> errors;
    for (std::int32_t t = 3000; t < 17000; t += 1777) {
        EXPECT_TRUE(spec.LoadFrame(*image, t, 1.0f, frameExp));
        TComplexF* column = spec.ColumnBuffer(0);
        spec.FrameSpectrum(column, p.RowCount, frameExp, 10);
        for (std::int32_t r = 0; r < p.RowCount; ++r) {
            const double exact = ExactPower(held, w, p.HalfLen, t, 1.0f, r / 1024.0);
            const double level = 3.0 * std::log2(exact); // 0 is black, -48 white (floor -72, range 48)
            if (level < -48.0 || level > 0.0)
                continue;
            const double got = static_cast<double>(column[r].Re) * column[r].Re +
                               static_cast<double>(column[r].Im) * column[r].Im;
            errors.push_back(std::fabs(10.0 * std::log10(got / exact)));
        }
    }
    EXPECT_GT(errors.size(), 500u);
    std::sort(errors.begin(), errors.end());
    return {errors[errors.size() * 95 / 100], errors.back()};
}

TEST(FrameSpectrumTest, RowsMatchTheExactSpectrumAt44k1And10k)
{
    for (const double periodMs : {k44k1Ms, 0.1}) {
        SCOPED_TRACE(testing::Message() << periodMs << " ms");
        const int frameExp = DeriveSpecParams({300.0, periodMs, 10, 512, 10.0})->FrameExp;
        const TErrors e = RowErrors(periodMs, frameExp);
        // Rows on the bins are exact; the four-tap interpolator between the bins of a window that
        // fits leaves a fraction of a dB on the slopes of a harmonic.
        EXPECT_LT(e.P95Db, 0.5);
        EXPECT_LT(e.MaxDb, 1.0);
    }
    // The 256-point transform that the window of 295 points does not fit samples a spectrum too
    // fine for its bins, and the interpolation between them misses by dB (13 dB at worst here).
    const TErrors folded = RowErrors(k44k1Ms, 8);
    EXPECT_GT(folded.P95Db, 1.0);
    EXPECT_GT(folded.MaxDb, 5.0);
}

TEST(FrameSpectrumTest, WritesEveryRowItReportsWhateverTheBuffersHeld)
{
    const std::vector<float> x = Voiced(8000, 200.0, 0.1);
    TRef<TWaveImg> image = ImageOf(x, 0.1);
    TTFSpec spec;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const int e : {8, 9, 10, 11, 12}) {
        for (const int f : {8, 9, 10, 11}) {
            for (const std::int32_t rows : {1, 3, 127, 128, 511, 512, 1024}) {
                SCOPED_TRACE(testing::Message() << "E " << e << " F " << f << " rows " << rows);
                ASSERT_TRUE(spec.SetWindow((1 << f) / 2 - 1, 1.0, -72.0));
                TComplexF* column = spec.ColumnBuffer(1);
                std::fill(column - kColumnGuard, column + kColumnEntries, TComplexF{nan, nan});
                ASSERT_TRUE(spec.LoadFrame(*image, 4000, 1.0f, f));
                spec.FrameSpectrum(column, rows, f, e);
                spec.AlignPhase(column, 4000, e, rows);
                const std::int32_t shown = std::min(rows, 1 << (e - 1));
                bool finite = true;
                for (std::int32_t r = 0; r < shown; ++r)
                    finite = finite && std::isfinite(column[r].Re) && std::isfinite(column[r].Im);
                EXPECT_TRUE(finite);
                std::vector<std::int32_t> grey(static_cast<std::size_t>(shown));
                spec.ColumnToGray(column, shown, grey.data(), 102.4);
                EXPECT_TRUE(std::all_of(grey.begin(), grey.end(),
                                        [](std::int32_t g) { return g >= 64 && g <= 191; }));
            }
        }
    }
}

// ---- phase alignment ----

TEST(AlignPhaseTest, SteadyToneHasOnePhaseInEveryFrame)
{
    constexpr int kExp = 10;
    constexpr std::int32_t kRow = 48; // a row on the bin grid of the 256-point frame
    const std::vector<float> x = Tone(30000, kRow / 1024.0, 0.5, 0.9);
    TRef<TWaveImg> image = ImageOf(x, 0.1);
    TTFSpec spec;
    ASSERT_TRUE(spec.SetWindow(33, 1.0, -72.0));
    std::optional<double> first;
    for (const std::int32_t t : {200, 201, 1003, 1024 + 200, 7777, 20000}) {
        SCOPED_TRACE(t);
        TComplexF* column = spec.ColumnBuffer(0);
        ASSERT_TRUE(spec.LoadFrame(*image, t, 0.0f, 8));
        spec.FrameSpectrum(column, 512, 8, kExp);
        spec.AlignPhase(column, t, kExp, 512);
        const double phase = std::arg(std::complex<double>(column[kRow].Re, column[kRow].Im));
        if (!first)
            first = phase;
        EXPECT_NEAR(std::remainder(phase - *first, 2.0 * std::numbers::pi), 0.0, 0.01);
    }
    EXPECT_NEAR(*first, 0.9, 0.01); // referred to sample 0: the tone's own phase
}

TEST(AlignPhaseTest, NegativeCentreIsTakenModuloTheRowGrid)
{
    TTFSpec spec;
    TComplexF* a = spec.ColumnBuffer(0);
    TComplexF* b = spec.ColumnBuffer(1);
    std::fill(a, a + 512, TComplexF{1.0f, 0.5f});
    std::fill(b, b + 512, TComplexF{1.0f, 0.5f});
    spec.AlignPhase(a, -37, 10, 512);
    spec.AlignPhase(b, 1024 - 37, 10, 512);
    for (std::int32_t r = 0; r < 512; ++r) {
        ASSERT_FLOAT_EQ(a[r].Re, b[r].Re) << r;
        ASSERT_FLOAT_EQ(a[r].Im, b[r].Im) << r;
    }
}

// ---- grey map ----

TEST(GreyTest, SilenceIsWhiteWithTheKilohertzMarks)
{
    TRef<TWaveImg> image = ImageOf(std::vector<float>(5000, 0.0f), 0.1);
    TTFSpec spec;
    ASSERT_TRUE(spec.SetWindow(33, 1.0, -72.0));
    std::vector<float> power(512);
    std::vector<std::int32_t> grey(512);
    ASSERT_TRUE(spec.AverageColumn(*image, 2500, 1.0, 1.0f, 8, 10, 512, power.data(), 3));
    spec.PowerToGray(power.data(), 512, grey.data(), 102.4);
    for (std::int32_t r = 0; r < 512; ++r) {
        const bool mark = r == 102 || r == 205 || r == 307 || r == 410;
        EXPECT_EQ(grey[static_cast<std::size_t>(r)], mark ? 175 : 191) << r;
    }
}

TEST(GreyTest, MarksRaiseDarkRowsAndLowerLightOnes)
{
    TTFSpec spec;
    // Power 2^-8 is grey 128 exactly, 2^-7 is 120, NaN, negatives and 0 are white.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float power[] = {0.00390625f, 0.0078125f, nan, -1.0f, 0.0f, inf, 1e-40f, 0.00390625f};
    std::vector<std::int32_t> grey(8);
    spec.PowerToGray(power, 8, grey.data(), 0.0); // no marks
    EXPECT_EQ(grey, (std::vector<std::int32_t>{128, 120, 191, 191, 191, 64, 191, 128}));
    spec.PowerToGray(power, 8, grey.data(), 1.0); // every row from 1 on is a kilohertz
    EXPECT_EQ(grey, (std::vector<std::int32_t>{128, 136, 175, 175, 175, 80, 175, 112}));
    // A spacing below a row marks each row once however many kilohertz fall on it.
    spec.PowerToGray(power, 8, grey.data(), 0.3);
    EXPECT_EQ(grey, (std::vector<std::int32_t>{112, 136, 175, 175, 175, 80, 175, 112}));
}

TEST(GreyTest, MarksOfAnExtremeRateCostNoMoreThanTheRowsDrawn)
{
    // A header's rate of 1e14 Hz puts the kilohertz marks 1e-8 rows apart: every row is marked
    // once. Counted mark by mark that took minutes; the alarm turns such a hang into a failure.
    EXPECT_EXIT(
        {
            alarm(20);
            TTFSpec spec;
            std::vector<float> power(kMaxRowCount, 0.0f);
            std::vector<std::int32_t> grey(kMaxRowCount);
            spec.PowerToGray(power.data(), kMaxRowCount, grey.data(), 1024.0 * 1e-11);
            const bool allMarked =
                std::all_of(grey.begin(), grey.end(), [](std::int32_t g) { return g == kGreyWhite - 16; });
            std::_Exit(allMarked ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(GreyTest, KeepsLevelsAndWindowWhenASettingIsUnusable)
{
    TTFSpec spec;
    EXPECT_FALSE(spec.SetLevels(7));
    EXPECT_EQ(spec.LevelsPerOctave(), 8);
    ASSERT_TRUE(spec.SetWindow(33, 1.0, -72.0));
    EXPECT_FALSE(spec.SetWindow(40, 1.0, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(spec.HalfLen(), 33);
    // Half lengths are raised to 1 and limited to 1023; a range of 0 scales as 1.
    ASSERT_TRUE(spec.SetWindow(0, 0.0, -72.0));
    EXPECT_EQ(spec.HalfLen(), 1);
    const float atOne = spec.WindowValues()[1];
    ASSERT_TRUE(spec.SetWindow(1, 1.0, -72.0));
    EXPECT_EQ(spec.WindowValues()[1], atOne);
    ASSERT_TRUE(spec.SetWindow(5000, 1.0, -72.0));
    EXPECT_EQ(spec.HalfLen(), 1023);
    EXPECT_EQ(spec.WindowValues().size(), 2047u);
}

struct TLevelCase {
    const char* Name;
    int Levels;
    double FloorLevel;
    double Level; // 3 log2 of the tone row's power before the floor shift
    std::int32_t Grey;
};

// Floor -48 with 8 levels: white at -48, black at 0; 8 levels a doubling of power, 3 level units.
const TLevelCase kLevelCases[] = {
    {"at_floor", 8, -48.0, -48.0, 191},
    {"above_floor", 8, -48.0, -45.0, 184},
    {"below_top", 8, -48.0, -3.0, 72},
    {"at_top", 8, -48.0, 0.0, 64},
    {"past_top", 8, -48.0, 6.0, 64},
    {"six_levels", 6, -64.0, -30.0, 64 + 6 * 10},
    {"twelve_levels", 12, -40.0, -15.0, 64 + 12 * 7 / 3},
};

class GreyLevelTest : public testing::TestWithParam<TLevelCase> {};

TEST_P(GreyLevelTest, ToneRowHasTheGreyOfItsLevel)
{
    const TLevelCase& c = GetParam();
    constexpr std::int32_t kRow = 48;
    // A full-scale tone's row has power 8 (level 9): the window scale puts the peak at sqrt(8).
    const double amplitude = std::sqrt(std::exp2(c.Level / 3.0) / 8.0);
    TRef<TWaveImg> image = ImageOf(Tone(4000, kRow / 1024.0, amplitude), 0.1);
    TTFSpec spec;
    ASSERT_TRUE(spec.SetLevels(c.Levels));
    ASSERT_TRUE(spec.SetWindow(33, 1.0, c.FloorLevel));
    std::vector<float> power(512);
    std::vector<std::int32_t> grey(512);
    ASSERT_TRUE(spec.AverageColumn(*image, 2000, 1.0, 0.0f, 8, 10, 512, power.data(), 1));
    spec.PowerToGray(power.data(), 512, grey.data(), 0.0);
    // One level: the window's sum falls a little short of 0.54 (2c + 1), and levels are whole.
    EXPECT_NEAR(grey[kRow], c.Grey, 1);
}

INSTANTIATE_TEST_SUITE_P(Spec, GreyLevelTest, testing::ValuesIn(kLevelCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// ---- averaging ----

TEST(AverageColumnTest, WeightsSumToOne)
{
    TRef<TWaveImg> image = ImageOf(Tone(8000, 48 / 1024.0, 0.1), 0.1);
    TTFSpec spec;
    ASSERT_TRUE(spec.SetWindow(33, 1.0, -72.0));
    std::vector<float> one(512), three(512), oneOther(512);
    ASSERT_TRUE(spec.AverageColumn(*image, 3000, 1.0, 0.0f, 8, 10, 512, one.data(), 1));
    // With one frame the last weight does not count.
    ASSERT_TRUE(spec.AverageColumn(*image, 3000, 0.2, 0.0f, 8, 10, 512, oneOther.data(), 1));
    EXPECT_EQ(one, oneOther);
    // A steady tone has the same power in every frame: any weights summing to 1 keep it.
    ASSERT_TRUE(spec.AverageColumn(*image, 3000, 0.5, 0.0f, 8, 10, 512, three.data(), 3));
    EXPECT_NEAR(three[48] / one[48], 1.0, 0.01);
}

// ---- the column schedule ----

class TCollect final : public ESpecColumnSink {
public:
    void Column(std::int32_t x, const std::int32_t* grey, std::int32_t rows) override
    {
        Xs.push_back(x);
        Columns.emplace_back(grey, grey + rows);
    }
    std::vector<std::int32_t> Xs;
    std::vector<std::vector<std::int32_t>> Columns;
};

TEST(RunColumnsTest, InterpolatedColumnsOfASteadyToneMatchItsFrames)
{
    // 16 kHz, 45 Hz bandwidth: c = 356; S = 100 gives hop 2, S = 50 at E = 12 hop 4.
    const std::vector<float> x = Tone(200000, 200 / 4096.0, 0.25);
    TRef<TWaveImg> image = ImageOf(x, 0.0625);
    for (const auto& [e, samples, hop] : {std::tuple{10, 100.0, 2}, std::tuple{12, 50.0, 4}}) {
        SCOPED_TRACE(testing::Message() << "hop " << hop);
        const TSpecParams p = *DeriveSpecParams({45.0, 0.0625, e, 1024, samples});
        ASSERT_EQ(p.Hop, hop);
        TTFSpec spec;
        ASSERT_TRUE(spec.SetWindow(p.HalfLen, 1.0, -72.0));
        TCollect sink;
        const TSpecRun run{1000.0, 61, 0.0f};
        ASSERT_EQ(RunColumns(spec, *image, p, e, run, sink), 61);
        ASSERT_EQ(sink.Xs.size(), 61u);
        const std::int32_t row = e == 12 ? 200 : 50;
        for (std::int32_t i = 0; i < 61; ++i) {
            EXPECT_EQ(sink.Xs[static_cast<std::size_t>(i)], i);
            // Aligned phases interpolate to the same level; without them neighbours would cancel.
            EXPECT_NEAR(sink.Columns[static_cast<std::size_t>(i)][row], sink.Columns[0][row], 1) << i;
        }

        // A frame column is exactly the frame at its sample.
        TTFSpec direct;
        ASSERT_TRUE(direct.SetWindow(p.HalfLen, 1.0, -72.0));
        std::vector<std::int32_t> grey(static_cast<std::size_t>(p.RowCount));
        for (const std::int32_t col : {0, 1, 2, 2 * hop, 8 * hop}) {
            const std::int32_t t = static_cast<std::int32_t>(std::nearbyint(1000.0 + col * samples));
            ASSERT_TRUE(direct.LoadFrame(*image, t, 0.0f, p.FrameExp));
            direct.FrameSpectrum(direct.ColumnBuffer(0), p.RowCount, p.FrameExp, e);
            direct.AlignPhase(direct.ColumnBuffer(0), t, e, p.RowCount);
            direct.ColumnToGray(direct.ColumnBuffer(0), p.RowCount, grey.data(), p.RowsPerKHz);
            EXPECT_EQ(sink.Columns[static_cast<std::size_t>(col)], grey) << col;
        }
    }
}

TEST(RunColumnsTest, NoRowsNoColumns)
{
    TRef<TWaveImg> image = ImageOf(std::vector<float>(1000, 0.1f), 0.1);
    const TSpecParams p = *DeriveSpecParams({300.0, 0.1, 10, 0, 10.0});
    TTFSpec spec;
    TCollect sink;
    EXPECT_EQ(RunColumns(spec, *image, p, 10, TSpecRun{0.0, 50, 1.0f}, sink), 0);
    EXPECT_TRUE(sink.Xs.empty());
}

// ---- frames from a channel being recorded ----

TEST(LoadFrameTest, WaitsForSamplesARecordingHasNotDeliveredYet)
{
    TRef<TPushPipe> pipe = New<TPushPipe>();
    pipe->SetDescriptor(Describe(10000, 1.0, 0.0, 0.1).Get());
    TRef<TWaveImg> image = TWaveImg::Create(pipe.Get(), nullptr, 0);
    const std::vector<float> block = Tone(3000, 0.05, 0.5);
    ASSERT_EQ(pipe->Push(image.Get(), block.data(), 3000, 1, kFormatFloat32), 0);

    TTFSpec spec;
    ASSERT_TRUE(spec.SetWindow(33, 1.0, -72.0));
    EXPECT_TRUE(spec.LoadFrame(*image, 1000, 1.0f, 8));
    EXPECT_TRUE(spec.LoadFrame(*image, 2966, 1.0f, 8)); // its last sample is 2999
    EXPECT_FALSE(spec.LoadFrame(*image, 2967, 1.0f, 8));
    std::vector<float> power(512);
    EXPECT_FALSE(spec.AverageColumn(*image, 2950, 1.0, 1.0f, 8, 10, 512, power.data(), 3));
    const TSpecParams p = *DeriveSpecParams({300.0, 0.1, 10, 512, 10.0});
    TCollect sink;
    EXPECT_EQ(RunColumns(spec, *image, p, 10, TSpecRun{2500.0, 100, 1.0f}, sink), 47);

    ASSERT_EQ(pipe->Push(image.Get(), block.data(), 3000, 1, kFormatFloat32), 0);
    EXPECT_TRUE(spec.LoadFrame(*image, 2967, 1.0f, 8));
}

TEST(LoadFrameTest, SamplesOutsideTheChannelAreZero)
{
    TRef<TWaveImg> image = ImageOf(std::vector<float>(100, 0.5f), 0.1);
    TTFSpec spec;
    ASSERT_TRUE(spec.SetWindow(33, 1.0, -72.0));
    const std::int32_t centres[] = {std::numeric_limits<std::int32_t>::min(), -34, 0, 99, 134,
                                    std::numeric_limits<std::int32_t>::max()};
    for (const std::int32_t t : centres) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(spec.LoadFrame(*image, t, 0.0f, 8));
        const std::span<const float> frame = spec.Frame();
        const std::span<const float> w = spec.WindowValues();
        // Index k mod 256 holds window k times the sample at t + k.
        for (std::int32_t k = -33; k <= 33; ++k) {
            const std::int64_t n = std::int64_t{t} + k;
            const float expected = n >= 0 && n < 100 ? 0.5f * w[static_cast<std::size_t>(k + 33)] : 0.0f;
            ASSERT_FLOAT_EQ(frame[static_cast<std::size_t>(k & 255)], expected) << k;
        }
    }
}

} // namespace
} // namespace vk27
