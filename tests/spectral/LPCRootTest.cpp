/*
 * Turns predictor polynomials into roots and formants and compares the results with reference data
 * or with roots chosen beforehand. Polynomials are built from known roots or read from a fixture,
 * passed through the root finder, and checked in the frame record as pole pairs (frequency and
 * bandwidth in kHz), real roots and leftover coefficients. Other tests call single stages
 * directly: seeding, one Laguerre search, the conversion of quadratic factors, the choice of F1 to
 * F3, and the complex arithmetic. Degenerate input such as silence or order 0 must give finite,
 * empty results.
 */
#include "spectral/LPCRoot.h"

#include "tests/spectral/SpectralTestUtil.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <vector>

namespace vk27 {
namespace {

// Monic coefficients 1, c1 ... cd of the product of (z - root) over the roots.
std::vector<double> FromRoots(const std::vector<std::complex<double>>& roots)
{
    std::vector<std::complex<double>> c = {1.0};
    for (const auto& r : roots) {
        c.push_back(0.0);
        // Runs from the highest index down so that c[k - 1] is still the value from before this
        // root. Roots 0.5 and -0.3 take {1} to {1, -0.5} and then to {1, -0.2, -0.15}.
        for (std::size_t k = c.size() - 1; k >= 1; --k)
            c[k] -= r * c[k - 1];
    }
    std::vector<double> out;
    // Dropping the imaginary part is right only if each complex root comes with its conjugate,
    // which is why callers add them through Pair.
    for (const auto& v : c)
        out.push_back(v.real());
    return out;
}

std::vector<std::complex<double>> Pair(double radius, double angle)
{
    return {std::polar(radius, angle), std::polar(radius, -angle)};
}

TEST(LpcRoots, NarrowRootsMatchNumpy)
{
    const std::string text = test::ReadFixture("roots_numpy.txt");
    const auto lines = test::Lines(text);
    ASSERT_FALSE(lines.empty());
    std::string_view tag;
    // The first line holds the sample period. After it come pairs of lines: the order followed by
    // its p + 1 coefficients, then the narrow formants expected for them.
    const double periodMs = test::Numbers(lines[0], tag).at(0);
    TLpcRootFinder finder;
    int cases = 0;
    for (std::size_t i = 1; i + 1 < lines.size(); i += 2) {
        std::vector<double> poly = test::Numbers(lines[i], tag);
        ASSERT_EQ(tag, "poly");
        const int p = static_cast<int>(poly.front());
        poly.erase(poly.begin());
        SCOPED_TRACE(p);
        ASSERT_EQ(poly.size(), static_cast<std::size_t>(p + 1));
        const std::vector<double> narrow = test::Numbers(lines[i + 1], tag);
        TFFBFrame record(p, p);
        ASSERT_TRUE(finder.FormantsFromLpc(poly, p, periodMs, record));
        EXPECT_EQ(record.CoefCount, 0) << "every root found";
        // A pole entry stands for a conjugate pair, so it uses up two of the p roots.
        EXPECT_EQ(2 * record.PoleCount + record.RealCount, p);
        std::vector<float> ours;
        // Poles() alternates frequency and bandwidth, hence the step of 2. Only pairs below 5 kHz
        // and narrower than 0.5 kHz are kept, to match the reference list.
        for (std::size_t k = 0; k < record.Poles().size(); k += 2)
            if (record.Poles()[k] < 5.0f && record.Poles()[k + 1] < 0.5f) {
                ours.push_back(record.Poles()[k]);
                ours.push_back(record.Poles()[k + 1]);
            }
        ASSERT_EQ(ours.size(), narrow.size());
        for (std::size_t k = 0; k < ours.size(); ++k)
            EXPECT_NEAR(ours[k], narrow[k], 1e-4) << k;
        ++cases;
    }
    // Catches a fixture that is missing cases, which the loop alone would pass without a word.
    EXPECT_EQ(cases, 3);
}

TEST(LpcRoots, KnownRootsComeBack)
{
    const double periodMs = 0.1; // 10 kHz
    const double angles[4] = {0.3, 0.9, 1.7, 2.6};
    const double radii[4] = {0.97, 0.9, 0.95, 0.8};
    // Two real roots and four pairs make degree 10. They also need 4 * 2 + 2 = 10 values, which
    // fills the record exactly.
    std::vector<std::complex<double>> roots = {0.6, -0.45};
    for (int i = 0; i < 4; ++i)
        for (const auto& r : Pair(radii[i], angles[i]))
            roots.push_back(r);
    const std::vector<double> poly = FromRoots(roots);
    TLpcRootFinder finder;
    TFFBFrame record(10, 10);
    ASSERT_TRUE(finder.FormantsFromLpc(poly, 10, periodMs, record));
    ASSERT_EQ(record.PoleCount, 4);
    ASSERT_EQ(record.RealCount, 2);
    EXPECT_EQ(record.CoefCount, 0);
    for (int i = 0; i < 4; ++i) {
        // With the period in ms the result is in kHz: angle 0.3 gives 0.3 / (2 pi * 0.1) = 0.477,
        // and radius 0.97 gives a bandwidth of about 0.097. The angles are listed in ascending
        // order because the record sorts its poles by frequency.
        const double freq = angles[i] / (2 * std::numbers::pi * periodMs);
        const double bandwidth = -std::log(radii[i] * radii[i]) / (2 * std::numbers::pi * periodMs);
        EXPECT_NEAR(record.Poles()[2 * i], freq, 1e-5) << i;
        EXPECT_NEAR(record.Poles()[2 * i + 1], bandwidth, 1e-5) << i;
    }
    // Sorted in a copy, so the test does not depend on the order in which the real roots were
    // found.
    std::vector<float> reals(record.Reals().begin(), record.Reals().end());
    std::sort(reals.begin(), reals.end());
    EXPECT_NEAR(reals[0], -0.45, 1e-6);
    EXPECT_NEAR(reals[1], 0.6, 1e-6);
}

TEST(LpcRoots, TwoRealRootsInARowShareOneFactor)
{
    // Seeds next to the real roots: both are found first and stored as one quadratic.
    std::vector<std::complex<double>> roots = {0.5, -0.3, 0.1};
    for (const auto& r : Pair(0.9, 1.0))
        roots.push_back(r);
    TLpcRootFinder finder;
    ASSERT_TRUE(finder.Load(FromRoots(roots), 5));
    // A seed is the S and Q of z^2 + S z + Q. Both seeds here are perfect squares, (z - 0.45)^2
    // and (z + 0.25)^2, so each starts the search on the real axis.
    ASSERT_TRUE(finder.AddSeed({-0.9, 0.2025})); // starts at 0.45
    ASSERT_TRUE(finder.AddSeed({0.5, 0.0625}));  // starts at -0.25
    finder.FindRoots(0, 8);
    ASSERT_EQ(finder.Factors().size(), 1u);
    // Roots 0.5 and -0.3 give S = -(0.5 - 0.3) and Q = 0.5 * -0.3. Removing them from degree 5
    // leaves 3: the root 0.1 and the complex pair.
    EXPECT_NEAR(finder.Factors()[0].S, -0.2, 1e-12);
    EXPECT_NEAR(finder.Factors()[0].Q, -0.15, 1e-12);
    EXPECT_EQ(finder.Degree(), 3);
}

TEST(LpcRoots, LaguerreAcceptsAnExactRootAtOnce)
{
    // Silence leaves z^p: the step from a real seed lands exactly on 0, where p'/p would be 0/0.
    std::vector<double> silence(15, 0.0);
    silence[0] = 1.0;
    TCmplxD z{1.0, 0.0};
    // At z = 1, G = 14 and H = 196 - 182 = 14, so the square root term is 0 and the step is 14 /
    // 14 = 1. That is exact in floating point, so the result can be compared with 0 without a
    // tolerance.
    EXPECT_TRUE(LaguerreRoot(silence, 14, z, 8));
    EXPECT_EQ(z.Re, 0.0);
    EXPECT_EQ(z.Im, 0.0);

    // A seed sitting on a root: z^3 - 0.125 at 0.5.
    const std::vector<double> cube = {1.0, 0.0, 0.0, -0.125};
    // 0.5 cubed is exactly 0.125 in binary, so the polynomial is exactly 0 here and the start
    // value must come back unchanged.
    TCmplxD atRoot{0.5, 0.0};
    EXPECT_TRUE(LaguerreRoot(cube, 3, atRoot, 8));
    EXPECT_EQ(atRoot.Re, 0.5);
}

TEST(LpcRoots, ZeroDenominatorFailsThePass)
{
    // z^3 + 1 at 0: p = 1, p' = p'' = 0, so G = H = S = 0 and both candidates vanish.
    const std::vector<double> poly = {1.0, 0.0, 0.0, 1.0};
    TCmplxD z{0.0, 0.0};
    EXPECT_FALSE(LaguerreRoot(poly, 3, z, 8));
    // The failed pass must leave z at its start, with no NaN from the division by zero.
    EXPECT_EQ(z.Re, 0.0);
    EXPECT_EQ(z.Im, 0.0);
}

TEST(LpcRoots, SilentFrameGivesNoFormantsAndNoNaN)
{
    std::vector<double> silence(15, 0.0);
    silence[0] = 1.0;
    TLpcRootFinder finder;
    TFFBFrame record(14, 14);
    // Nonzero start values show that the zeros expected at the end were really written.
    record.F1 = record.F2 = record.F3 = 9.f;
    ASSERT_TRUE(finder.FormantsFromLpc(silence, 14, 0.1, record));
    ChooseFormants(record);
    // With no pole pairs the stored values begin with the real roots, so the loop below can read
    // Values from index 0.
    EXPECT_EQ(record.PoleCount, 0);
    EXPECT_LT(record.CoefCount, 14) << "the roots at 0 were found, not left as coefficients";
    // What is stored are roots and remainders of z^p: zero, or rounding residue next to it.
    for (int i = 0; i < record.RealCount + record.CoefCount; ++i)
        EXPECT_LT(std::fabs(record.Values[i]), 1e-6f) << i;
    EXPECT_EQ(record.F1, 0.f);
    EXPECT_EQ(record.F2, 0.f);
    EXPECT_EQ(record.F3, 0.f);
}

TEST(LpcRoots, OrderZeroGivesNothing)
{
    TLpcRootFinder finder;
    TFFBFrame record(0, 0);
    const std::vector<double> c0 = {1.0};
    // A constant has no roots. That counts as success with an empty result, even in a record of
    // capacity 0.
    ASSERT_TRUE(finder.FormantsFromLpc(c0, 0, 0.1, record));
    EXPECT_EQ(record.PoleCount + record.RealCount + record.CoefCount, 0);
    EXPECT_FALSE(finder.FormantsFromLpc(c0, 1, 0.1, record)) << "coefficients shorter than the order";
}

TEST(LpcRoots, Order256SpectrumFoldsTheLastCoefficientOntoTheFirst)
{
    // On the 256-point grid z^-256 = 1, so 1 + 2 b(z) - 1 + z^-256 ... : c_k = 2 b_k for k = 1 ... 10
    // and c_256 = 1 fold to 2 (1, b1, ..., b10): the same envelope as b, scaled.
    std::vector<double> b = {0.0, 1.2, -0.8, 0.5, 0.9, -0.4, 0.3, 0.7, -0.2, 0.6, 0.1};
    // Converts in place and sets b[0] to 1, which the folding relies on: c[0] + c[256] = 2 = 2
    // b[0].
    ASSERT_TRUE(LarToLpc(std::span<double>(b), 10));
    std::vector<double> c(257, 0.0);
    c[0] = 1.0;
    for (int k = 1; k <= 10; ++k)
        c[k] = 2.0 * b[k];
    c[256] = 1.0;
    TLpcRootFinder finder;
    const int count10 = finder.SeedsFromSpectrum(b, 10);
    // Copied because the finder is used again for the order 256 polynomial below.
    const std::vector<TQuadFactor> seeds10(finder.Seeds().begin(), finder.Seeds().end());
    ASSERT_GT(count10, 0);
    // Scaling the envelope by a constant does not move its peaks, so the seeds must agree. The
    // count is asserted first because the loop indexes both lists.
    ASSERT_EQ(finder.SeedsFromSpectrum(c, 256), count10);
    for (int i = 0; i < count10; ++i) {
        EXPECT_NEAR(finder.Seeds()[i].S, seeds10[i].S, 1e-9) << i;
        EXPECT_NEAR(finder.Seeds()[i].Q, seeds10[i].Q, 1e-9) << i;
    }
    TFFBFrame record(256, 256);
    EXPECT_TRUE(finder.FormantsFromLpc(c, 256, 0.1, record));
    EXPECT_LE(2 * record.PoleCount + record.RealCount + record.CoefCount, 256);
}

TEST(RootsToFormants, SplitsSortsAndChecksTheCapacity)
{
    const double periodMs = 0.1;
    // One radian is 1 / (2 pi * 0.1) = 1.59 kHz, so angle 0.5 is about 0.796 kHz.
    const double toKHz = 1.0 / (2 * std::numbers::pi * periodMs);
    // z^2 + s z + q with the roots at radius 0.9, angles 1.0 and 0.5, the second twice.
    const auto pair = [](double angle) { return TQuadFactor{-2 * 0.9 * std::cos(angle), 0.81}; };
    const std::vector<TQuadFactor> factors = {pair(1.0),   {-0.2, -0.15}, pair(0.5),
                                              {-0.4, 0.0}, {0.0, 0.0},    pair(0.5)};
    // The leading 1 is not stored; the degree 2 passed below covers the two values after it.
    const std::vector<double> remainder = {1.0, 0.25, -0.5};
    // Capacity 11 is an exact fit: three pairs take 6 values, then 3 real roots and 2
    // coefficients.
    TFFBFrame record(11, 12);
    ASSERT_TRUE(RootsToFormants(factors, remainder, 2, periodMs, record));
    EXPECT_EQ(record.PoleCount, 3);
    EXPECT_EQ(record.RealCount, 3); // 0.5 and -0.3 split again, 0.4; the root 0 is dropped
    EXPECT_EQ(record.CoefCount, 2);
    EXPECT_EQ(record.SamplePeriod, periodMs);
    // Poles are sorted by frequency, so the pair at angle 1.0 moves from first to last, and the
    // repeated pair is kept twice.
    EXPECT_NEAR(record.Poles()[0], 0.5 * toKHz, 1e-5);
    EXPECT_NEAR(record.Poles()[2], 0.5 * toKHz, 1e-5);
    EXPECT_NEAR(record.Poles()[4], 1.0 * toKHz, 1e-5);
    EXPECT_NEAR(record.Poles()[1], -std::log(0.81) * toKHz, 1e-5);
    // Real roots keep the order of their factors, the smaller root of a factor first. Sorting them
    // all would put 0.4 before 0.5.
    EXPECT_NEAR(record.Reals()[0], -0.3, 1e-7);
    EXPECT_NEAR(record.Reals()[1], 0.5, 1e-7);
    EXPECT_NEAR(record.Reals()[2], 0.4, 1e-7);
    EXPECT_FLOAT_EQ(record.Coefs()[0], 0.25f);
    EXPECT_FLOAT_EQ(record.Coefs()[1], -0.5f);

    // s = 0: the pair at +-i, a quarter of the sampling rate.
    const std::vector<TQuadFactor> quarter = {{0.0, 1.0}};
    // Degree 0 means the remainder is ignored. The angle pi / 2 gives 2.5 kHz, and radius 1 gives
    // bandwidth 0.
    ASSERT_TRUE(RootsToFormants(quarter, remainder, 0, periodMs, record));
    EXPECT_NEAR(record.Poles()[0], 2.5, 1e-6);
    EXPECT_EQ(record.Poles()[1], 0.0f);

    TFFBFrame small(10, 12);
    // A stale count, to show that a refused conversion empties the record.
    small.PoleCount = 1;
    EXPECT_FALSE(RootsToFormants(factors, remainder, 2, periodMs, small)) << "needs 11 values";
    EXPECT_EQ(small.PoleCount + small.RealCount + small.CoefCount, 0);
}

struct TChooseCase {
    const char* Name;
    std::vector<float> Pairs; // frequency, bandwidth in kHz, ascending
    float F1, F2, F3;
};

class ChooseFormantsTest : public testing::TestWithParam<TChooseCase> {};

TEST_P(ChooseFormantsTest, PicksTheListedFormants)
{
    const TChooseCase& row = GetParam();
    TFFBFrame record(static_cast<int>(row.Pairs.size()), 14);
    std::copy(row.Pairs.begin(), row.Pairs.end(), record.Values.begin());
    record.PoleCount = static_cast<std::int32_t>(row.Pairs.size() / 2);
    ChooseFormants(record);
    // The formants are copied from the list, not computed, so exact comparison holds.
    EXPECT_EQ(record.F1, row.F1);
    EXPECT_EQ(record.F2, row.F2);
    EXPECT_EQ(record.F3, row.F3);
}

// A formant of 0 means none was found, and a missing F1 does not prevent F2. In the second row the
// wide 0.9 kHz pair is refused and the 1.5 kHz pair goes to no formant, so F2 is 2.5 and nothing
// is left for F3.
const TChooseCase kChooseCases[] = {
    {"typical", {0.5f, 0.1f, 1.5f, 0.1f, 2.5f, 0.1f, 3.5f, 0.2f}, 0.5f, 1.5f, 2.5f},
    {"wide_first_consumes_the_next", {0.9f, 0.8f, 1.5f, 0.1f, 2.5f, 0.1f}, 0.f, 2.5f, 0.f},
    {"exactly_1_3_is_not_f1", {1.3f, 0.1f, 2.0f, 0.1f, 3.0f, 0.1f}, 0.f, 2.0f, 3.0f},
    {"wide_ones_are_passed", {0.3f, 0.9f, 0.7f, 0.2f, 1.0f, 0.7f, 2.0f, 0.1f, 3.0f, 0.1f}, 0.7f, 2.0f, 3.0f},
    {"too_few_pairs", {0.6f, 0.1f}, 0.6f, 0.f, 0.f},
    {"none", {}, 0.f, 0.f, 0.f},
};

INSTANTIATE_TEST_SUITE_P(Candidates, ChooseFormantsTest, testing::ValuesIn(kChooseCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(CmplxD, StaysFiniteAtTheExtremes)
{
    // Squaring 3e300 overflows and squaring 3e-300 underflows to 0, so the plain square root of a
    // sum of squares would fail both lines.
    EXPECT_DOUBLE_EQ(ComplexAbs({3e300, 4e300}), 5e300);
    EXPECT_DOUBLE_EQ(ComplexAbs({-3e-300, 4e-300}), 5e-300);
    // Multiplying by the conjugate without scaling would need 1e600 in both numerator and
    // denominator.
    const TCmplxD q = ComplexDiv({1e300, 1e300}, {1e300, 1e300});
    EXPECT_DOUBLE_EQ(q.Re, 1.0);
    EXPECT_DOUBLE_EQ(q.Im, 0.0);
    const TCmplxD q2 = ComplexDiv({1.0, 2.0}, {3.0, -4.0}); // (1 + 2i)(3 + 4i) / 25
    EXPECT_DOUBLE_EQ(q2.Re, -0.2);
    EXPECT_DOUBLE_EQ(q2.Im, 0.4);
    struct TRow {
        TCmplxD In, Out;
    };
    // The principal root is expected: its real part is not negative and its imaginary part takes
    // the sign of the input's, so -3 - 4i gives 1 - 2i.
    for (const TRow& row : {TRow{{3, 4}, {2, 1}}, TRow{{-3, -4}, {1, -2}}, TRow{{-4, 0}, {0, 2}},
                            TRow{{0, 2}, {1, 1}}, TRow{{0, 0}, {0, 0}}}) {
        const TCmplxD r = ComplexSqrt(row.In);
        EXPECT_NEAR(r.Re, row.Out.Re, 1e-15);
        EXPECT_NEAR(r.Im, row.Out.Im, 1e-15);
    }
    // The magnitude, 1.41e308, still fits a double, but adding the real part to it gives 2.41e308,
    // which does not.
    const TCmplxD big = ComplexSqrt({1e308, -1e308});
    EXPECT_TRUE(std::isfinite(big.Re) && std::isfinite(big.Im));
    EXPECT_GT(big.Re, 0.0);
    EXPECT_LT(big.Im, 0.0);
}

} // namespace
} // namespace vk27
