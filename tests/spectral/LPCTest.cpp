/*
 * Checks linear prediction from samples to averaged coefficients. The covariance solver is
 * compared with reference solutions and with a synthetic filter whose coefficients are known; the
 * frame analyser is then checked against that solver and on very short, silent and empty frames.
 * Predictors are converted to log area ratios and back, and the running sums average frames in
 * that form. Conversions work in place on arrays of order + 1 elements, with element 0 set aside
 * for c0. The frame record at the end stores coefficients without c0, so its indices are one
 * lower.
 */
#include "spectral/LPC.h"

#include "spectral/FFBFrame.h"
#include "spectral/LarAverage.h"
#include "tests/spectral/SpectralTestUtil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace vk27 {
namespace {

TEST(CovarianceLpc, MatchesNumpysDirectSolve)
{
    const std::string text = test::ReadFixture("lpc_numpy.txt");
    const auto lines = test::Lines(text);
    // One work object serves all cases, so values left over from one order must not affect the
    // next.
    TLpcWork work;
    int cases = 0;
    // A case takes three lines: the header, the samples and the expected coefficients. Lines that
    // are not headers are skipped, including the two data lines after each one.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        std::string_view tag;
        if (!lines[i].starts_with("case "))
            continue;
        // With "case " cut off, the case name becomes the tag and five numbers follow, starting
        // with the frame length and the order.
        const std::string_view head = lines[i].substr(5);
        SCOPED_TRACE(std::string(head.substr(0, head.find(' '))));
        std::string_view name;
        const std::vector<double> params = test::Numbers(head, name);
        ASSERT_EQ(params.size(), 5u);
        const int n = static_cast<int>(params[0]), p = static_cast<int>(params[1]);
        const std::vector<double> y = test::Numbers(lines[i + 1], tag);
        const std::vector<double> expected = test::Numbers(lines[i + 2], tag);
        // The n frame samples are preceded by p samples of history, which the prediction of the
        // first ones needs.
        ASSERT_EQ(y.size(), static_cast<std::size_t>(n + p));
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(p + 1));
        std::vector<double> coefs(p + 1);
        // A negative start value makes the checks below fail if the residual is never written.
        double residual = -1.0;
        ASSERT_TRUE(CovarianceLpc(work, y, n, p, params[2], static_cast<int>(params[3]),
                                  static_cast<int>(params[4]), coefs, residual));
        for (int j = 0; j <= p; ++j)
            EXPECT_NEAR(coefs[j], expected[j], 1e-9) << j;
        EXPECT_GT(residual, 0.0);
        EXPECT_LT(residual, 1.0);
        ++cases;
    }
    EXPECT_EQ(cases, 3);
}

TEST(CovarianceLpc, RecoversASyntheticAllPoleFilter)
{
    // Four poles (radius 0.95 at 0.1 and 0.3 of the sampling rate) driven by noise.
    const double r = 0.95, w1 = 2 * M_PI * 0.1, w2 = 2 * M_PI * 0.3;
    const double b1[3] = {1, -2 * r * std::cos(w1), r * r}, b2[3] = {1, -2 * r * std::cos(w2), r * r};
    double truth[5] = {};
    // Multiplies the two quadratics by convolving their coefficients: truth[0] is 1 and truth[4]
    // is r^4 = 0.8145.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            truth[i + j] += b1[i] * b2[j];
    const int p = 4, n = 4000;
    std::vector<double> noise = test::Lcg(5, n + p + 100), y(n + p);
    std::vector<double> state(n + p + 100, 0.0);
    // Runs the all-pole recursion, the noise minus the weighted past outputs. Outputs before index
    // 0 count as zero.
    for (std::size_t k = 0; k < state.size(); ++k) {
        double v = noise[k];
        for (int j = 1; j <= 4; ++j)
            v -= k >= static_cast<std::size_t>(j) ? truth[j] * state[k - j] : 0.0;
        state[k] = v;
    }
    // Drops the first 100 outputs, where the zero start still shows: 0.95^100 is about 0.006.
    std::copy(state.begin() + 100, state.end(), y.begin());
    TLpcWork work(8);
    std::vector<double> coefs(p + 1);
    double residual = 0.0;
    // The two indices are 1500 and 3500 here. AnalyseFrame is compared below with a solve that
    // uses the same formula.
    ASSERT_TRUE(CovarianceLpc(work, y, n, p, 1.0, 3 * n / 8, 3 * n / 8 + n / 2, coefs, residual));
    // The 0.1 % ridge pulls the estimate a little towards 0; noise of 4000 samples adds ~2 %.
    for (int j = 1; j <= p; ++j)
        EXPECT_NEAR(coefs[j], truth[j], 0.05) << j;
}

TEST(CovarianceLpc, RejectsBadArguments)
{
    TLpcWork work(10);
    // 40 samples are just enough for n = 30 with order 10. The 7.0 marks coefficients that no call
    // has written.
    std::vector<double> y(40, 0.5), coefs(12, 7.0);
    double residual = 0.0;
    EXPECT_FALSE(CovarianceLpc(work, y, 30, 11, 1.0, 0, 10, coefs, residual)) << "order above the work";
    EXPECT_FALSE(CovarianceLpc(work, y, 35, 10, 1.0, 0, 10, coefs, residual)) << "y too short";
    // Samples run from 0 to 29, so i1 = 30 is already one too far.
    EXPECT_FALSE(CovarianceLpc(work, y, 30, 10, 1.0, 5, 30, coefs, residual)) << "i1 past the frame";
    EXPECT_FALSE(CovarianceLpc(work, y, 30, 10, 1.0, 6, 5, coefs, residual)) << "i0 after i1";
    EXPECT_FALSE(CovarianceLpc(work, y, 0, 10, 1.0, 0, 0, coefs, residual)) << "empty frame";
    // A refused call must leave the caller's coefficients untouched.
    EXPECT_EQ(coefs[1], 7.0);
}

// The frame edge cases: each row is a buffer and an order; the predictor must come out as listed.
struct TFrameCase {
    const char* Name;
    int N;
    int Order;
    double Amplitude;     // of the test signal, 0 = silence
    bool ExpectPredictor; // false: c0 = 1 and zeros
    float LevelDb;        // expected level, NaN: any finite level
};

class AnalyseFrameTest : public testing::TestWithParam<TFrameCase> {};

TEST_P(AnalyseFrameTest, GivesTheListedPredictor)
{
    const TFrameCase& row = GetParam();
    // The frame starts at index Order + 2; the samples before it are history for differencing and
    // prediction.
    std::vector<float> buffer(row.N + row.Order + 2);
    const std::vector<double> noise = test::Lcg(11, buffer.size());
    // The noise matters because a pure sine can be predicted from two coefficients alone.
    // Amplitude 0 silences both parts.
    for (std::size_t k = 0; k < buffer.size(); ++k)
        buffer[k] = static_cast<float>(row.Amplitude * (std::sin(0.3 * k) + 0.1 * noise[k]));
    TLpcAnalyser analyser(16);
    // Filled with 9 so that an element the analyser forgets to clear counts as a nonzero
    // predictor.
    std::vector<double> coefs(row.Order + 1, 9.0);
    TFrameLpc out;
    ASSERT_TRUE(analyser.AnalyseFrame(buffer, row.N, row.Order, 1.0, 2.0, 4.0, coefs, out));
    EXPECT_EQ(coefs[0], 1.0);
    bool any = false;
    for (int j = 1; j <= row.Order; ++j) {
        EXPECT_TRUE(std::isfinite(coefs[j]));
        any = any || coefs[j] != 0.0;
    }
    EXPECT_EQ(any, row.ExpectPredictor);
    // NaN compares unequal to everything, itself included, so the marker has to be tested with
    // isnan.
    if (std::isnan(row.LevelDb))
        EXPECT_GT(out.LevelDb, -100.f);
    else
        EXPECT_EQ(out.LevelDb, row.LevelDb);
}

// Must stay above the table: objects in one source file are initialised in the order they are
// defined.
const float kAnyLevel = std::nanf("");
// Level and predictor are separate results: order 0 and a single sample still get a level but no
// predictor. Two samples are the shortest frame listed with a predictor, and a frame with no
// samples or only silence reports -100 dB.
const TFrameCase kFrameCases[] = {
    {"order_0_gives_c0_only", 200, 0, 1.0, false, kAnyLevel},
    {"one_sample_is_not_analysed", 1, 12, 1.0, false, kAnyLevel},
    {"empty_frame_has_no_level", 0, 12, 1.0, false, -100.f},
    {"silence_gives_zero_predictor", 200, 12, 0.0, false, -100.f},
    {"two_samples_are_analysed", 2, 4, 1.0, true, kAnyLevel},
    {"voiced_frame", 200, 14, 0.5, true, kAnyLevel},
};

INSTANTIATE_TEST_SUITE_P(Edges, AnalyseFrameTest, testing::ValuesIn(kFrameCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(AnalyseFrame, LevelAndWideningFollowTheFrame)
{
    // A full-scale square wave of +-0.25 with level factor 4: rms 0.25, 20 log10(1) = 0 dB.
    const int n = 64, p = 2;
    std::vector<float> buffer(n + p + 2);
    // Four samples of each sign in turn. Each square is 0.0625, so the rms is 0.25 wherever the
    // frame starts.
    for (std::size_t k = 0; k < buffer.size(); ++k)
        buffer[k] = (k / 4) % 2 ? 0.25f : -0.25f;
    TLpcAnalyser analyser(4);
    std::vector<double> coefs(p + 1);
    TFrameLpc out;
    ASSERT_TRUE(analyser.AnalyseFrame(buffer, n, p, 0.0, 1.0, 4.0, coefs, out));
    EXPECT_DOUBLE_EQ(out.Rms, 0.25);
    EXPECT_NEAR(out.LevelDb, 0.0f, 1e-6f);

    // The widening is cj * 0.996^j on top of the plain solve of the differenced signal.
    std::vector<double> y(n + p);
    // Repeats the analyser's differencing by hand. Frame sample k is buffer[k + p + 2], so for p =
    // 2 the first history value y[0] is buffer[2] - buffer[1].
    for (int k = -p; k < n; ++k)
        y[k + p] = static_cast<double>(buffer[k + p + 2]) - buffer[k + p + 1];
    TLpcWork work(4);
    std::vector<double> plain(p + 1);
    double residual = 0.0;
    // For n = 64 the two indices are 24 and 56.
    ASSERT_TRUE(CovarianceLpc(work, y, n, p, 1.0, 3 * n / 8, 3 * n / 8 + n / 2, plain, residual));
    EXPECT_NEAR(coefs[1], plain[1] * 0.996, 1e-12);
    EXPECT_NEAR(coefs[2], plain[2] * 0.996 * 0.996, 1e-12);
    EXPECT_FALSE(analyser.AnalyseFrame(buffer, n, 5, 0.0, 1.0, 4.0, coefs, out)) << "order above the work";
}

template <typename T>
class LarTest : public testing::Test {
};
using LarTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(LarTest, LarTypes);

TYPED_TEST(LarTest, RoundTripRestoresThePredictor)
{
    // A stable predictor from reflection coefficients of both signs, up to +-0.95.
    const double reflection[6] = {0.95, -0.7, 0.4, -0.2, 0.6, -0.95};
    std::vector<TypeParam> lar(7, TypeParam(0));
    // A reflection coefficient k becomes log2((1 + k) / (1 - k)), so 0.95 gives log2(39), about
    // 5.29.
    for (int i = 1; i <= 6; ++i)
        lar[i] = static_cast<TypeParam>(std::log2((1 + reflection[i - 1]) / (1 - reflection[i - 1])));
    std::vector<TypeParam> c = lar;
    ASSERT_TRUE(LarToLpc(std::span<TypeParam>(c), 6));
    EXPECT_EQ(c[0], TypeParam(1));
    // The last predictor coefficient equals the last reflection coefficient, which checks the
    // forward conversion by itself before the round trip.
    EXPECT_NEAR(c[6], reflection[5], 1e-6);
    std::vector<TypeParam> back = c;
    ASSERT_TRUE(LpcToLar(std::span<TypeParam>(back), 6));
    EXPECT_EQ(back[0], TypeParam(0));
    // float: the six steps leave a few 1e-6 in the reflection coefficients, and the ratio's slope
    // 2 / (ln 2 (1 - k^2)) is about 30 at |k| = 0.95.
    const double tolerance = sizeof(TypeParam) == 4 ? 1e-3 : 1e-10;
    for (int i = 1; i <= 6; ++i)
        EXPECT_NEAR(back[i], lar[i], tolerance) << i;
}

TYPED_TEST(LarTest, RejectsAReflectionBeyondTheLimit)
{
    // c = (1, k): a single reflection coefficient that is the last element itself.
    for (const double k : {0.9995, -0.9995, 1.5}) {
        std::vector<TypeParam> c = {TypeParam(1), static_cast<TypeParam>(k)};
        EXPECT_FALSE(LpcToLar(std::span<TypeParam>(c), 1)) << k;
    }
    // Comparisons with NaN are false, so a limit check that only asks whether the value is too
    // large would let it through.
    std::vector<TypeParam> nan = {TypeParam(1), std::numeric_limits<TypeParam>::quiet_NaN()};
    EXPECT_FALSE(LpcToLar(std::span<TypeParam>(nan), 1));
    std::vector<TypeParam> ok = {TypeParam(1), TypeParam(0.999)};
    EXPECT_TRUE(LpcToLar(std::span<TypeParam>(ok), 1));
    // 2^5000 overflows both types, and a quotient of two infinities would be NaN; the reflection
    // coefficient has to settle at 1.
    std::vector<TypeParam> huge = {TypeParam(0), TypeParam(5000)};
    ASSERT_TRUE(LarToLpc(std::span<TypeParam>(huge), 1));
    EXPECT_EQ(huge[1], TypeParam(1));
}

// Builds an order 2 predictor from two reflection coefficients. Both must lie strictly between -1
// and 1, or the logarithm has no finite value.
std::vector<double> PredictorOf(double k1, double k2)
{
    std::vector<double> c = {0.0, std::log2((1 + k1) / (1 - k1)), std::log2((1 + k2) / (1 - k2))};
    // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
    // one.
    EXPECT_TRUE(LarToLpc(std::span<double>(c), 2));
    return c;
}

TEST(LarSums, AverageIsTheMeanOfTheRatios)
{
    TLarSums sums(2);
    EXPECT_TRUE(sums.AddFrame(PredictorOf(0.5, -0.3)));
    EXPECT_TRUE(sums.AddFrame(PredictorOf(0.1, 0.3)));
    std::vector<double> bad = {1.0, 0.0, 1.2}; // reflection 1.2: counted, not averaged
    EXPECT_FALSE(sums.AddFrame(bad));
    EXPECT_EQ(sums.GetTotalCount(), 3);
    EXPECT_EQ(sums.GetValidCount(), 2);
    TFFBFrame record(2, 2);
    ASSERT_TRUE(sums.AverageCoefs(record));
    // The expected mean is taken over the ratios, not the coefficients. The first is (1.585 +
    // 0.290) / 2 = 0.937, and the second is 0 because -0.3 and 0.3 cancel.
    const std::vector<double> mean = [] {
        std::vector<double> c = {0.0, (std::log2(1.5 / 0.5) + std::log2(1.1 / 0.9)) / 2, 0.0};
        EXPECT_TRUE(LarToLpc(std::span<double>(c), 2));
        return c;
    }();
    EXPECT_EQ(record.CoefCount, 2);
    // The record leaves out c0, so Values[0] is compared with mean[1].
    EXPECT_NEAR(record.Values[0], mean[1], 1e-6);
    EXPECT_NEAR(record.Values[1], mean[2], 1e-6);

    // This frame never entered the sums, so removing it must not lower the valid count.
    sums.RemoveFrame(bad);
    EXPECT_EQ(sums.GetValidCount(), 2);
    TFFBFrame small(1, 2);
    EXPECT_FALSE(sums.AverageCoefs(small)) << "record cannot hold the order";
    EXPECT_EQ(small.CoefCount, 0);
}

TEST(LarSums, ManyAddsAndRemovesLeaveNoResidue)
{
    // A smoothing run over a long file adds and removes each frame once. Ratios near 0 in the
    // kept frame and large ones passing through: float sums would keep ~1e-6 of the passers-by.
    TLarSums sums(2);
    const std::vector<double> kept = PredictorOf(0.001, -0.002);
    ASSERT_TRUE(sums.AddFrame(kept));
    for (int i = 0; i < 20000; ++i) {
        // Over the run k1 falls from 0.98 to 0.78 and k2 rises from -0.97 to -0.91. Both stay
        // inside the accepted limit, so each frame enters the sums and is taken out again.
        const std::vector<double> passing = PredictorOf(0.98 - 1e-5 * i, -0.97 + 3e-6 * i);
        ASSERT_TRUE(sums.AddFrame(passing));
        sums.RemoveFrame(passing);
    }
    std::vector<double> mean(3);
    ASSERT_TRUE(sums.AverageCoefs(mean));
    EXPECT_NEAR(mean[1], kept[1], 1e-10);
    EXPECT_NEAR(mean[2], kept[2], 1e-10);
}

TEST(LarSums, OrderIsClampedAndRemovingTheLastFrameClears)
{
    TLarSums sums(0);
    EXPECT_EQ(sums.GetOrder(), 1);
    EXPECT_TRUE(sums.SetOrder(300));
    EXPECT_EQ(sums.GetOrder(), kMaxLpcOrder);
    // 257 is clamped to the order already set; false reports that nothing changed.
    EXPECT_FALSE(sums.SetOrder(257));
    EXPECT_TRUE(sums.SetOrder(2));
    ASSERT_TRUE(sums.AddFrame(PredictorOf(0.2, 0.1)));
    // A different predictor from the one added: plain subtraction would leave a residue in the
    // sums.
    sums.RemoveFrame(PredictorOf(0.7, 0.1)); // the last frame: the sums are cleared, not subtracted
    EXPECT_EQ(sums.GetTotalCount(), 0);
    std::vector<double> mean(3);
    EXPECT_FALSE(sums.AverageCoefs(mean));
    EXPECT_EQ(ClampLpcOrder(-5), 1);
    EXPECT_EQ(ClampLpcOrder(48), 48);
}

TEST(FFBFrame, CapacityBoundsEveryWrite)
{
    TFFBFrame record(300, 14);
    EXPECT_EQ(record.Capacity(), kMaxLpcOrder);
    EXPECT_EQ(record.LevelDb, -100.f);
    EXPECT_EQ(record.LpcOrder, 14);
    TFFBFrame small(3, 4);
    const std::vector<double> coefs = {1, 0.1, 0.2, 0.3, 0.4};
    // Four coefficients do not fit in three places. The call is refused as a whole and stores no
    // shortened set.
    EXPECT_FALSE(small.SetCoefs(coefs, 4));
    EXPECT_EQ(small.CoefCount, 0);
    ASSERT_TRUE(small.SetCoefs(coefs, 3));
    EXPECT_EQ(small.Coefs().size(), 3u);
    // The leading 1 is not stored, so index 2 holds coefs[3].
    EXPECT_FLOAT_EQ(small.Coefs()[2], 0.3f);
}

} // namespace
} // namespace vk27
